# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/outside/host
# Build directory: /work/wt/ornil2raster/build2/outside/host
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/outside/host/outside_host_tests[1]_include.cmake")

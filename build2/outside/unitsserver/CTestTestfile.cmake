# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/outside/unitsserver
# Build directory: /work/wt/ornil2raster/build2/outside/unitsserver
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/outside/unitsserver/outside_unitsserver_tests[1]_include.cmake")

# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/outside/kestrin
# Build directory: /work/wt/ornil2raster/build2/outside/kestrin
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/outside/kestrin/outside_kestrin_tests[1]_include.cmake")

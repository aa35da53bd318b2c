# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/outside/quetra
# Build directory: /work/wt/ornil2raster/build2/outside/quetra
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/outside/quetra/outside_quetra_tests[1]_include.cmake")

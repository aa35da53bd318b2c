# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/ornil2
# Build directory: /work/wt/ornil2raster/build2/ornil2
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/ornil2/ornil2_library_tests[1]_include.cmake")

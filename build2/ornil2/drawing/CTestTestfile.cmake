# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/ornil2/drawing
# Build directory: /work/wt/ornil2raster/build2/ornil2/drawing
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/ornil2/drawing/ornil2_drawing_tests[1]_include.cmake")

# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/materials/app
# Build directory: /work/wt/ornil2raster/build2/materials/app
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/materials/app/materials_app_tests[1]_include.cmake")

# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/materials/forms
# Build directory: /work/wt/ornil2raster/build2/materials/forms
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/materials/forms/materials_forms_tests[1]_include.cmake")

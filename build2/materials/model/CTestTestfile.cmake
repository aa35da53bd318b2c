# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/materials/model
# Build directory: /work/wt/ornil2raster/build2/materials/model
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/materials/model/materials_model_tests[1]_include.cmake")
add_test([=[materials_model_reference_fuzz]=] "/work/wt/ornil2raster/build2/materials/model/materials_model_reference_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/materials/model/fuzz/seeds")
set_tests_properties([=[materials_model_reference_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/materials/model/CMakeLists.txt;24;suite_fuzz;/work/wt/ornil2raster/materials/model/CMakeLists.txt;0;")

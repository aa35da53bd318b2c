# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/materials/properties
# Build directory: /work/wt/ornil2raster/build2/materials/properties
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/materials/properties/materials_properties_tests[1]_include.cmake")
include("/work/wt/ornil2raster/build2/materials/properties/materials_properties_db_tests[1]_include.cmake")
add_test([=[materials_properties_parsers_fuzz]=] "/work/wt/ornil2raster/build2/materials/properties/materials_properties_parsers_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/materials/properties/fuzz/seeds")
set_tests_properties([=[materials_properties_parsers_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/materials/properties/CMakeLists.txt;21;suite_fuzz;/work/wt/ornil2raster/materials/properties/CMakeLists.txt;0;")

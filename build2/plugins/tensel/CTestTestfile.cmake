# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/plugins/tensel
# Build directory: /work/wt/ornil2raster/build2/plugins/tensel
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/plugins/tensel/tensel_tests[1]_include.cmake")
add_test([=[tensel_input_data_fuzz]=] "/work/wt/ornil2raster/build2/plugins/tensel/tensel_input_data_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/plugins/tensel/fuzz/seeds")
set_tests_properties([=[tensel_input_data_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/plugins/tensel/CMakeLists.txt;33;suite_fuzz;/work/wt/ornil2raster/plugins/tensel/CMakeLists.txt;0;")

# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/ornil2/base
# Build directory: /work/wt/ornil2raster/build2/ornil2/base
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/ornil2/base/ornil2_base_tests[1]_include.cmake")
add_test([=[ornil2_base_calc_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/base/ornil2_base_calc_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/ornil2/base/fuzz/calc-seeds")
set_tests_properties([=[ornil2_base_calc_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/base/CMakeLists.txt;23;suite_fuzz;/work/wt/ornil2raster/ornil2/base/CMakeLists.txt;0;")
add_test([=[ornil2_base_dictionary_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/base/ornil2_base_dictionary_fuzz" "--runs=10000" "--seconds=10" "/work/wt/ornil2raster/ornil2/base/fuzz/dictionary-seeds")
set_tests_properties([=[ornil2_base_dictionary_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/base/CMakeLists.txt;25;suite_fuzz;/work/wt/ornil2raster/ornil2/base/CMakeLists.txt;0;")
add_test([=[ornil2_base_resources_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/base/ornil2_base_resources_fuzz" "--runs=10000" "--seconds=10" "/work/wt/ornil2raster/ornil2/base/fuzz/resource-seeds")
set_tests_properties([=[ornil2_base_resources_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/base/CMakeLists.txt;27;suite_fuzz;/work/wt/ornil2raster/ornil2/base/CMakeLists.txt;0;")
add_test([=[ornil2_base_graph_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/base/ornil2_base_graph_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/ornil2/base/fuzz/seeds")
set_tests_properties([=[ornil2_base_graph_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/base/CMakeLists.txt;30;suite_fuzz;/work/wt/ornil2raster/ornil2/base/CMakeLists.txt;0;")

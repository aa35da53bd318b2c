# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/ornil2/base/options
# Build directory: /work/wt/ornil2raster/build2/ornil2/base/options
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/ornil2/base/options/ornil2_options_tests[1]_include.cmake")
add_test([=[ornil2_options_ini_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/base/options/ornil2_options_ini_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/ornil2/base/options/fuzz/ini-seeds")
set_tests_properties([=[ornil2_options_ini_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/base/options/CMakeLists.txt;25;suite_fuzz;/work/wt/ornil2raster/ornil2/base/options/CMakeLists.txt;0;")
add_test([=[ornil2_options_registry_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/base/options/ornil2_options_registry_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/ornil2/base/options/fuzz/registry-seeds")
set_tests_properties([=[ornil2_options_registry_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/base/options/CMakeLists.txt;27;suite_fuzz;/work/wt/ornil2raster/ornil2/base/options/CMakeLists.txt;0;")
add_test([=[ornil2_options_xml_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/base/options/ornil2_options_xml_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/ornil2/base/options/fuzz/xml-seeds")
set_tests_properties([=[ornil2_options_xml_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/base/options/CMakeLists.txt;29;suite_fuzz;/work/wt/ornil2raster/ornil2/base/options/CMakeLists.txt;0;")
add_test([=[ornil2_options_catalog_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/base/options/ornil2_options_catalog_fuzz" "--runs=3000" "--seconds=10" "/work/wt/ornil2raster/ornil2/base/options/fuzz/catalog-seeds")
set_tests_properties([=[ornil2_options_catalog_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/base/options/CMakeLists.txt;33;suite_fuzz;/work/wt/ornil2raster/ornil2/base/options/CMakeLists.txt;0;")
add_test([=[ornil2_options_pen_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/base/options/ornil2_options_pen_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/ornil2/base/options/fuzz/pen-seeds")
set_tests_properties([=[ornil2_options_pen_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/base/options/CMakeLists.txt;35;suite_fuzz;/work/wt/ornil2raster/ornil2/base/options/CMakeLists.txt;0;")

# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/quillon/component
# Build directory: /work/wt/ornil2raster/build2/quillon/component
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/quillon/component/quillon_component_tests[1]_include.cmake")
add_test([=[quillon_component_texts_fuzz]=] "/work/wt/ornil2raster/build2/quillon/component/quillon_component_texts_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/quillon/component/fuzz/seeds")
set_tests_properties([=[quillon_component_texts_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/quillon/component/CMakeLists.txt;42;suite_fuzz;/work/wt/ornil2raster/quillon/component/CMakeLists.txt;0;")
add_test([=[quillon_typosize_fuzz]=] "/work/wt/ornil2raster/build2/quillon/component/quillon_typosize_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/quillon/component/fuzz/seeds-typosize")
set_tests_properties([=[quillon_typosize_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/quillon/component/CMakeLists.txt;44;suite_fuzz;/work/wt/ornil2raster/quillon/component/CMakeLists.txt;0;")
add_test([=[quillon_content_fuzz]=] "/work/wt/ornil2raster/build2/quillon/component/quillon_content_fuzz" "--runs=3000" "--seconds=10" "/work/wt/ornil2raster/quillon/component/fuzz/seeds-content")
set_tests_properties([=[quillon_content_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/quillon/component/CMakeLists.txt;47;suite_fuzz;/work/wt/ornil2raster/quillon/component/CMakeLists.txt;0;")

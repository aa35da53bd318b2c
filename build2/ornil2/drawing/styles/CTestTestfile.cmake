# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/ornil2/drawing/styles
# Build directory: /work/wt/ornil2raster/build2/ornil2/drawing/styles
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/ornil2/drawing/styles/ornil2_styles_tests[1]_include.cmake")
add_test([=[ornil2_styles_stream_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/drawing/styles/ornil2_styles_stream_fuzz" "--runs=20000" "--seconds=10")
set_tests_properties([=[ornil2_styles_stream_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/drawing/styles/CMakeLists.txt;15;suite_fuzz;/work/wt/ornil2raster/ornil2/drawing/styles/CMakeLists.txt;0;")
add_test([=[ornil2_styles_library_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/drawing/styles/ornil2_styles_library_fuzz" "--runs=1500" "--seconds=10")
set_tests_properties([=[ornil2_styles_library_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/drawing/styles/CMakeLists.txt;17;suite_fuzz;/work/wt/ornil2raster/ornil2/drawing/styles/CMakeLists.txt;0;")

# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/ornil2/drawing/gdi
# Build directory: /work/wt/ornil2raster/build2/ornil2/drawing/gdi
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/ornil2/drawing/gdi/ornil2_gdi_tests[1]_include.cmake")
add_test([=[ornil2_gdi_dib_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/drawing/gdi/ornil2_gdi_dib_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/ornil2/drawing/gdi/fuzz/dib-seeds")
set_tests_properties([=[ornil2_gdi_dib_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/drawing/gdi/CMakeLists.txt;20;suite_fuzz;/work/wt/ornil2raster/ornil2/drawing/gdi/CMakeLists.txt;0;")
add_test([=[ornil2_gdi_raster_stream_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/drawing/gdi/ornil2_gdi_raster_stream_fuzz" "--runs=3000" "--seconds=10")
set_tests_properties([=[ornil2_gdi_raster_stream_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/drawing/gdi/CMakeLists.txt;22;suite_fuzz;/work/wt/ornil2raster/ornil2/drawing/gdi/CMakeLists.txt;0;")

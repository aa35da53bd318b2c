# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/platform/bus
# Build directory: /work/wt/ornil2raster/build2/platform/bus
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/platform/bus/bus_tests[1]_include.cmake")
add_test([=[bus_wire_fuzz]=] "/work/wt/ornil2raster/build2/platform/bus/bus_wire_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/platform/bus/fuzz/seeds")
set_tests_properties([=[bus_wire_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/platform/bus/CMakeLists.txt;15;suite_fuzz;/work/wt/ornil2raster/platform/bus/CMakeLists.txt;0;")
add_test([=[bus_http_fuzz]=] "/work/wt/ornil2raster/build2/platform/bus/bus_http_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/platform/bus/fuzz/http-seeds" "/work/wt/ornil2raster/platform/bus/fuzz/seeds")
set_tests_properties([=[bus_http_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/platform/bus/CMakeLists.txt;16;suite_fuzz;/work/wt/ornil2raster/platform/bus/CMakeLists.txt;0;")

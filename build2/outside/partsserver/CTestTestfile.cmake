# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/outside/partsserver
# Build directory: /work/wt/ornil2raster/build2/outside/partsserver
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/outside/partsserver/outside_partsserver_tests[1]_include.cmake")
add_test([=[outside_partsserver_request_fuzz]=] "/work/wt/ornil2raster/build2/outside/partsserver/outside_partsserver_request_fuzz" "--runs=5000" "--seconds=10" "/work/wt/ornil2raster/outside/partsserver/fuzz/seeds")
set_tests_properties([=[outside_partsserver_request_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/outside/partsserver/CMakeLists.txt;34;suite_fuzz;/work/wt/ornil2raster/outside/partsserver/CMakeLists.txt;0;")

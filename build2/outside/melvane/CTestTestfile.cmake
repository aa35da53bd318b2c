# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/outside/melvane
# Build directory: /work/wt/ornil2raster/build2/outside/melvane
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/outside/melvane/outside_melvane_tests[1]_include.cmake")
add_test([=[outside_melvane_request_fuzz]=] "/work/wt/ornil2raster/build2/outside/melvane/outside_melvane_request_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/outside/melvane/fuzz/seeds")
set_tests_properties([=[outside_melvane_request_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/outside/melvane/CMakeLists.txt;22;suite_fuzz;/work/wt/ornil2raster/outside/melvane/CMakeLists.txt;0;")

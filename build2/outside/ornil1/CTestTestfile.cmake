# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/outside/ornil1
# Build directory: /work/wt/ornil2raster/build2/outside/ornil1
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/outside/ornil1/outside_ornil1_tests[1]_include.cmake")
add_test([=[outside_ornil1_catalog_fuzz]=] "/work/wt/ornil2raster/build2/outside/ornil1/outside_ornil1_catalog_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/outside/ornil1/fuzz/seeds")
set_tests_properties([=[outside_ornil1_catalog_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/outside/ornil1/CMakeLists.txt;12;suite_fuzz;/work/wt/ornil2raster/outside/ornil1/CMakeLists.txt;0;")

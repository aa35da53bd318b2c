# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/quillon/core
# Build directory: /work/wt/ornil2raster/build2/quillon/core
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/quillon/core/quillon_core_tests[1]_include.cmake")
add_test([=[quillon_core_files_fuzz]=] "/work/wt/ornil2raster/build2/quillon/core/quillon_core_files_fuzz" "--runs=5000" "--seconds=10" "/work/wt/ornil2raster/quillon/core/fuzz/seeds")
set_tests_properties([=[quillon_core_files_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/quillon/core/CMakeLists.txt;14;suite_fuzz;/work/wt/ornil2raster/quillon/core/CMakeLists.txt;0;")

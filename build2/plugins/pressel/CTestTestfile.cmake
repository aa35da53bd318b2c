# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/plugins/pressel
# Build directory: /work/wt/ornil2raster/build2/plugins/pressel
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/plugins/pressel/pressel_tests[1]_include.cmake")
add_test([=[pressel_material_answer_fuzz]=] "/work/wt/ornil2raster/build2/plugins/pressel/pressel_material_answer_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/plugins/pressel/fuzz/seeds")
set_tests_properties([=[pressel_material_answer_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/plugins/pressel/CMakeLists.txt;34;suite_fuzz;/work/wt/ornil2raster/plugins/pressel/CMakeLists.txt;0;")

# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/plugins/drivax
# Build directory: /work/wt/ornil2raster/build2/plugins/drivax
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/plugins/drivax/drivax_tests[1]_include.cmake")
add_test([=[drivax_datafile_fuzz]=] "/work/wt/ornil2raster/build2/plugins/drivax/drivax_datafile_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/plugins/drivax/fuzz/seeds")
set_tests_properties([=[drivax_datafile_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/plugins/drivax/CMakeLists.txt;47;suite_fuzz;/work/wt/ornil2raster/plugins/drivax/CMakeLists.txt;0;")

# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/plugins/common
# Build directory: /work/wt/ornil2raster/build2/plugins/common
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/plugins/common/plugins_common_tests[1]_include.cmake")
add_test([=[plugins_common_dbf_fuzz]=] "/work/wt/ornil2raster/build2/plugins/common/plugins_common_dbf_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/plugins/common/fuzz/seeds")
set_tests_properties([=[plugins_common_dbf_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/plugins/common/CMakeLists.txt;24;suite_fuzz;/work/wt/ornil2raster/plugins/common/CMakeLists.txt;0;")
add_test([=[plugins_common_report_fuzz]=] "/work/wt/ornil2raster/build2/plugins/common/plugins_common_report_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/plugins/common/fuzz/report-seeds")
set_tests_properties([=[plugins_common_report_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/plugins/common/CMakeLists.txt;26;suite_fuzz;/work/wt/ornil2raster/plugins/common/CMakeLists.txt;0;")
add_test([=[plugins_common_capability_fuzz]=] "/work/wt/ornil2raster/build2/plugins/common/plugins_common_capability_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/plugins/common/fuzz/capability-seeds")
set_tests_properties([=[plugins_common_capability_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/plugins/common/CMakeLists.txt;28;suite_fuzz;/work/wt/ornil2raster/plugins/common/CMakeLists.txt;0;")

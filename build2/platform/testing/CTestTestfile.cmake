# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/platform/testing
# Build directory: /work/wt/ornil2raster/build2/platform/testing
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/platform/testing/suite_testing_tests[1]_include.cmake")
add_test([=[suite_test_conventions]=] "python3" "/work/wt/ornil2raster/tools/check-test-sources" "/work/wt/ornil2raster")
set_tests_properties([=[suite_test_conventions]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/wt/ornil2raster/platform/testing/CMakeLists.txt;11;add_test;/work/wt/ornil2raster/platform/testing/CMakeLists.txt;0;")

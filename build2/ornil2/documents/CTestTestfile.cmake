# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/ornil2/documents
# Build directory: /work/wt/ornil2raster/build2/ornil2/documents
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/ornil2/documents/ornil2_documents_tests[1]_include.cmake")
add_test([=[ornil2_documents_smartname_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/documents/ornil2_documents_smartname_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/ornil2/documents/fuzz/smartname-seeds")
set_tests_properties([=[ornil2_documents_smartname_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/documents/CMakeLists.txt;15;suite_fuzz;/work/wt/ornil2raster/ornil2/documents/CMakeLists.txt;0;")
add_test([=[ornil2_documents_records_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/documents/ornil2_documents_records_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/ornil2/documents/fuzz/records-seeds")
set_tests_properties([=[ornil2_documents_records_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/documents/CMakeLists.txt;17;suite_fuzz;/work/wt/ornil2raster/ornil2/documents/CMakeLists.txt;0;")
add_test([=[ornil2_documents_version_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/documents/ornil2_documents_version_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/ornil2/documents/fuzz/version-seeds")
set_tests_properties([=[ornil2_documents_version_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/documents/CMakeLists.txt;19;suite_fuzz;/work/wt/ornil2raster/ornil2/documents/CMakeLists.txt;0;")
add_test([=[ornil2_documents_recent_fuzz]=] "/work/wt/ornil2raster/build2/ornil2/documents/ornil2_documents_recent_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/ornil2/documents/fuzz/recent-seeds")
set_tests_properties([=[ornil2_documents_recent_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/ornil2/documents/CMakeLists.txt;21;suite_fuzz;/work/wt/ornil2raster/ornil2/documents/CMakeLists.txt;0;")

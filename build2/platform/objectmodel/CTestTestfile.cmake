# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/platform/objectmodel
# Build directory: /work/wt/ornil2raster/build2/platform/objectmodel
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/platform/objectmodel/om_tests[1]_include.cmake")
add_test([=[om_description_fuzz]=] "/work/wt/ornil2raster/build2/platform/objectmodel/om_description_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/platform/objectmodel/fuzz/seeds")
set_tests_properties([=[om_description_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/platform/objectmodel/CMakeLists.txt;13;suite_fuzz;/work/wt/ornil2raster/platform/objectmodel/CMakeLists.txt;0;")

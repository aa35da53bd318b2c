# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/platform/objectmodel/ocl
# Build directory: /work/wt/ornil2raster/build2/platform/objectmodel/ocl
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/platform/objectmodel/ocl/om_ocl_tests[1]_include.cmake")
add_test([=[om_ocl_parser_fuzz]=] "/work/wt/ornil2raster/build2/platform/objectmodel/ocl/om_ocl_parser_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/platform/objectmodel/ocl/fuzz/seeds")
set_tests_properties([=[om_ocl_parser_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/platform/objectmodel/ocl/CMakeLists.txt;17;suite_fuzz;/work/wt/ornil2raster/platform/objectmodel/ocl/CMakeLists.txt;0;")

# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/outside/bosimple
# Build directory: /work/wt/ornil2raster/build2/outside/bosimple
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/outside/bosimple/outside_bosimple_tests[1]_include.cmake")
add_test([=[outside_bosimple_xml_fuzz]=] "/work/wt/ornil2raster/build2/outside/bosimple/outside_bosimple_xml_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/outside/bosimple/fuzz/seeds")
set_tests_properties([=[outside_bosimple_xml_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/outside/bosimple/CMakeLists.txt;11;suite_fuzz;/work/wt/ornil2raster/outside/bosimple/CMakeLists.txt;0;")

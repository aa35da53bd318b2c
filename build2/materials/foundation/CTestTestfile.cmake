# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/materials/foundation
# Build directory: /work/wt/ornil2raster/build2/materials/foundation
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/materials/foundation/materials_foundation_tests[1]_include.cmake")
add_test([=[materials_foundation_FoundationInputFuzz]=] "/work/wt/ornil2raster/build2/materials/foundation/materials_foundation_FoundationInputFuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/materials/foundation/fuzz/seeds")
set_tests_properties([=[materials_foundation_FoundationInputFuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/materials/foundation/CMakeLists.txt;18;suite_fuzz;/work/wt/ornil2raster/materials/foundation/CMakeLists.txt;0;")
add_test([=[materials_foundation_connection_fuzz]=] "/work/wt/ornil2raster/build2/materials/foundation/materials_foundation_connection_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/materials/foundation/fuzz/connection-seeds")
set_tests_properties([=[materials_foundation_connection_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/materials/foundation/CMakeLists.txt;20;suite_fuzz;/work/wt/ornil2raster/materials/foundation/CMakeLists.txt;0;")
add_test([=[materials_foundation_config_fuzz]=] "/work/wt/ornil2raster/build2/materials/foundation/materials_foundation_config_fuzz" "--runs=5000" "--seconds=10" "/work/wt/ornil2raster/materials/foundation/fuzz/config-seeds")
set_tests_properties([=[materials_foundation_config_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/materials/foundation/CMakeLists.txt;22;suite_fuzz;/work/wt/ornil2raster/materials/foundation/CMakeLists.txt;0;")

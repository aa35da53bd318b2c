# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/materials/automation
# Build directory: /work/wt/ornil2raster/build2/materials/automation
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/materials/automation/materials_automation_tests[1]_include.cmake")
add_test([=[materials_automation_location_fuzz]=] "/work/wt/ornil2raster/build2/materials/automation/materials_automation_location_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/materials/automation/fuzz/seeds")
set_tests_properties([=[materials_automation_location_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/materials/automation/CMakeLists.txt;16;suite_fuzz;/work/wt/ornil2raster/materials/automation/CMakeLists.txt;0;")

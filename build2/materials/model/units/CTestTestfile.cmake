# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/materials/model/units
# Build directory: /work/wt/ornil2raster/build2/materials/model/units
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/materials/model/units/materials_units_tests[1]_include.cmake")
add_test([=[materials_units_formula_fuzz]=] "/work/wt/ornil2raster/build2/materials/model/units/materials_units_formula_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/materials/model/units/fuzz/formula-seeds")
set_tests_properties([=[materials_units_formula_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/materials/model/units/CMakeLists.txt;18;suite_fuzz;/work/wt/ornil2raster/materials/model/units/CMakeLists.txt;0;")
add_test([=[materials_units_catalogue_fuzz]=] "/work/wt/ornil2raster/build2/materials/model/units/materials_units_catalogue_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/materials/model/units/fuzz/catalogue-seeds")
set_tests_properties([=[materials_units_catalogue_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/materials/model/units/CMakeLists.txt;20;suite_fuzz;/work/wt/ornil2raster/materials/model/units/CMakeLists.txt;0;")

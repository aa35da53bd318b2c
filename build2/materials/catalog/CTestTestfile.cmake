# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/materials/catalog
# Build directory: /work/wt/ornil2raster/build2/materials/catalog
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/materials/catalog/materials_catalog_tests[1]_include.cmake")
add_test([=[materials_catalog_reference_fuzz]=] "/work/wt/ornil2raster/build2/materials/catalog/materials_catalog_reference_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/materials/catalog/fuzz/seeds")
set_tests_properties([=[materials_catalog_reference_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/materials/catalog/CMakeLists.txt;27;suite_fuzz;/work/wt/ornil2raster/materials/catalog/CMakeLists.txt;0;")
add_test([=[materials_catalog_condition_fuzz]=] "/work/wt/ornil2raster/build2/materials/catalog/materials_catalog_condition_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/materials/catalog/fuzz/conditionseeds")
set_tests_properties([=[materials_catalog_condition_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/materials/catalog/CMakeLists.txt;30;suite_fuzz;/work/wt/ornil2raster/materials/catalog/CMakeLists.txt;0;")
add_test([=[materials_catalog_favorites_fuzz]=] "/work/wt/ornil2raster/build2/materials/catalog/materials_catalog_favorites_fuzz" "--runs=20000" "--seconds=10" "/work/wt/ornil2raster/materials/catalog/fuzz/favoritesseeds")
set_tests_properties([=[materials_catalog_favorites_fuzz]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "fuzz" _BACKTRACE_TRIPLES "/work/wt/ornil2raster/cmake/Suite.cmake;63;add_test;/work/wt/ornil2raster/materials/catalog/CMakeLists.txt;33;suite_fuzz;/work/wt/ornil2raster/materials/catalog/CMakeLists.txt;0;")

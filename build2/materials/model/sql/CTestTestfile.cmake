# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/materials/model/sql
# Build directory: /work/wt/ornil2raster/build2/materials/model/sql
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/materials/model/sql/materials_sql_tests[1]_include.cmake")

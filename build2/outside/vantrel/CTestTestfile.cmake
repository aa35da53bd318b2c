# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/outside/vantrel
# Build directory: /work/wt/ornil2raster/build2/outside/vantrel
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/ornil2raster/build2/outside/vantrel/outside_vantrel_tests[1]_include.cmake")
include("/work/wt/ornil2raster/build2/outside/vantrel/outside_vantrel_watch_tests[1]_include.cmake")
include("/work/wt/ornil2raster/build2/outside/vantrel/outside_vantrel_styles_tests[1]_include.cmake")

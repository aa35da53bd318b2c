# CMake generated Testfile for 
# Source directory: /work/wt/ornil2raster/outside/rasterengine
# Build directory: /work/wt/ornil2raster/build2/outside/rasterengine
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.

outside/quetra/outside_quetra_autogen/timestamp: \
  outside/quetra/CMakeFiles/outside_quetra.dir/Unity/unity_0_cxx.cxx \
  /work/wt/ornil2raster/outside/quetra/CMakeLists.txt \
  /work/wt/ornil2raster/outside/quetra/Curve.cpp \
  /work/wt/ornil2raster/outside/quetra/Curve.h \
  /work/wt/ornil2raster/outside/quetra/Matrix.cpp \
  /work/wt/ornil2raster/outside/quetra/Matrix.h \
  /work/wt/ornil2raster/outside/quetra/Points.cpp \
  /work/wt/ornil2raster/outside/quetra/Points.h \
  /work/wt/ornil2raster/outside/quetra/Polygon.cpp \
  /work/wt/ornil2raster/outside/quetra/Polygon.h \
  /work/wt/ornil2raster/outside/quetra/Rect.cpp \
  /work/wt/ornil2raster/outside/quetra/Rect.h \
  /work/wt/ornil2raster/outside/quetra/Region.cpp \
  /work/wt/ornil2raster/outside/quetra/Region.h \
  /usr/bin/cmake

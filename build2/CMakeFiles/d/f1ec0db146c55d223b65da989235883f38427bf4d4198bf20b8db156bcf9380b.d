ornil2/drawing/ornil2_drawing_autogen/timestamp: \
  ornil2/drawing/CMakeFiles/ornil2_drawing.dir/Unity/unity_0_cxx.cxx \
  /work/wt/ornil2raster/ornil2/drawing/CMakeLists.txt \
  /work/wt/ornil2raster/ornil2/drawing/CurvePainters.cpp \
  /work/wt/ornil2raster/ornil2/drawing/CurvePainters.h \
  /work/wt/ornil2raster/ornil2/drawing/DrawColors.cpp \
  /work/wt/ornil2raster/ornil2/drawing/DrawPenState.h \
  /work/wt/ornil2raster/ornil2/drawing/DrawTypes.h \
  /work/wt/ornil2raster/ornil2/drawing/GrDraw.cpp \
  /work/wt/ornil2raster/ornil2/drawing/GrDraw.h \
  /work/wt/ornil2raster/ornil2/drawing/GrFilter.cpp \
  /work/wt/ornil2raster/ornil2/drawing/GrFilter.h \
  /usr/bin/cmake

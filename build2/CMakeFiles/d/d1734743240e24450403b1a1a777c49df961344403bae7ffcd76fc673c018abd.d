ornil2/base/options/ornil2_optgen_autogen/timestamp: \
  ornil2/base/options/CMakeFiles/ornil2_optgen.dir/Unity/unity_0_cxx.cxx \
  /work/wt/ornil2raster/ornil2/base/options/CMakeLists.txt \
  /work/wt/ornil2raster/ornil2/base/options/generator/OptionsGenerator.cpp \
  /usr/bin/cmake

# RAW development sources of brindle_core (paths relative to Src/): decode parameters,
# frame conversion, development instances and their pool, OpenCL and CUDA loaders.
list(APPEND BRINDLE_RAWDEV_SOURCES
  F65DecodeParameters.cpp
  FrameConversion.cpp
  F65Decoder.cpp
  DecoderPool.cpp
  OpenCLDevice.cpp
  CudaDriverLoader.cpp
)
# The fused conversion must equal the separate passes bit for bit.
set_source_files_properties(FrameConversion.cpp PROPERTIES COMPILE_OPTIONS "-O3;-ffp-contract=off;-fno-fast-math")
list(APPEND BRINDLE_RAWDEV_LIBRARIES SonyRawDev MediaBedrock FrameKit PixelForge ${CMAKE_DL_LIBS})

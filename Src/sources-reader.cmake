# MXF clip reader sources of brindle_core (paths relative to Src/).
list(APPEND BRINDLE_READER_SOURCES
  ReaderStatics.cpp  # first: its static objects come right after the decoder pool
  AncPackets.cpp
  AssertionFailure.cpp
  Binary16.cpp
  F65AcquisitionMetadata.cpp
  F65AudioBlockCache.cpp
  F65AudioCadence.cpp
  F65EssenceBuffer.cpp
  F65EssenceLocator.cpp
  F65FileReader.cpp
  F65MXFGCEssenceHandler.cpp
  F65MXFIndexHandler.cpp
  F65MXFStructureHandler.cpp
  F65SMDKMetadataHandler.cpp
  OsReader.cpp
  PcmConvert.cpp
  ReaderUtil.cpp
  SMDKParser.cpp
  SMDKParserRegistry.cpp
  VectorStream.cpp
)

find_package(Boost REQUIRED COMPONENTS thread iostreams)
list(APPEND BRINDLE_READER_LIBRARIES smdk Boost::thread Boost::iostreams)

# The frame pipeline: clip selectors, request manager and asynchronous importers
# (included from Src/CMakeLists.txt).
list(APPEND BRINDLE_PIPELINE_SOURCES
  ClipSelectors.cpp
  ClipSelectorsVideo.cpp
  RequestManager.cpp
  LockTrace.cpp
  AsyncImporter.cpp
)
find_package(Boost REQUIRED COMPONENTS thread chrono)
list(APPEND BRINDLE_PIPELINE_LIBRARIES TBXFoundation Boost::thread Boost::chrono ${CMAKE_DL_LIBS})

# The frame pipeline: clip selectors, request manager and asynchronous importers
# (included from Src/CMakeLists.txt).
list(APPEND BRINDLE_PIPELINE_SOURCES
  ClipSelectors.cpp
)
list(APPEND BRINDLE_PIPELINE_LIBRARIES TBXFoundation)

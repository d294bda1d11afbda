# Read by CTest after the discovered tests: the threaded file and memory
# tests carry both labels.
foreach(list IN ITEMS foundation_pipe_tests_TESTS foundation_heap_threads_tests_TESTS)
  if(${list})
    set_tests_properties(${${list}} PROPERTIES LABELS "files;tsan")
  endif()
endforeach()

# Read by CTest after the discovered pipe tests: they carry both labels.
if(foundation_pipe_tests_TESTS)
  set_tests_properties(${foundation_pipe_tests_TESTS} PROPERTIES LABELS "files;tsan")
endif()

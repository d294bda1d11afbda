# Fails when a shipped library defines a test hook: the hooks live in the
# testing library only. LIBS: the archives, separated by '|'.
string(REPLACE "|" ";" libs "${LIBS}")
foreach(lib IN LISTS libs)
  execute_process(COMMAND ${NM} -C --defined-only ${lib} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${lib}")
  endif()
  string(REGEX MATCHALL "[^\n]*ForTesting[^\n]*" hooks "${symbols}")
  if(hooks)
    string(REPLACE ";" "\n" hooks "${hooks}")
    message(FATAL_ERROR "test hooks in ${lib}:\n${hooks}")
  endif()
endforeach()

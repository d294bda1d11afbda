# Fails, listing them, when one of the given libraries defines a symbol matching a hook
# pattern; for tests that know their shipped libraries by target and their hooks by name.
#   cmake -DNM=<nm> -DLIBS=<lib>[|<lib>...] [-DHOOKS=<regex>] -P named_hooks.cmake
# LIBS may also be separated by ';'; '|' survives generator expressions. HOOKS (an
# alternation) defaults to ForTesting. A script may instead set HOOKS and include this.
if(NOT NM OR NOT LIBS)
  message(FATAL_ERROR "usage: cmake -DNM=<nm> -DLIBS=<lib|lib...> [-DHOOKS=<regex>] -P named_hooks.cmake")
endif()
if(NOT DEFINED HOOKS)
  set(HOOKS "ForTesting")
endif()

string(REPLACE "|" ";" libs "${LIBS}")
set(found "")
foreach(lib IN LISTS libs)
  execute_process(COMMAND "${NM}" -C --defined-only "${lib}" OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${lib}")
  endif()
  string(REGEX MATCHALL "[^\n]*(${HOOKS})[^\n]*" lines "${symbols}")
  foreach(line IN LISTS lines)
    string(APPEND found "${lib}: ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "test hooks in shipped libraries:\n${found}")
endif()

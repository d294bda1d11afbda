# Fails when a shipped kernel library defines a test hook: the probe's
# register override, the variant and member lists, the scalar references,
# or an executor built for another processor.
# -D NM=<nm> -D LIBS=<lib;lib>
set(hooks
  "ForTesting"
  "Tinctor::KernelVariants\\("
  "Tinctor::PixelKernelVariants\\("
  "Tinctor::CanRun\\("
  "Tinctor::ShaderOpMembers\\("
  "Tinctor::ShaderOpReference\\("
  "Tinctor::CanRunShaderMember\\("
  "Tinctor::FindShaderMember\\("
  "CMvCPUShaderExecutor::CMvCPUShaderExecutor\\(Tinctor::SMvCpuState const&\\)"
  "CMvCPUShaderExecutor::FillOpTable\\(Tinctor::CMvCPUShaderExecutor&, Tinctor::SMvCpuState const&\\)")
set(found "")
foreach(lib IN LISTS LIBS)
  execute_process(COMMAND "${NM}" --defined-only -C "${lib}" OUTPUT_VARIABLE symbols RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${lib}")
  endif()
  foreach(hook IN LISTS hooks)
    string(REGEX MATCHALL "[^\n]*${hook}[^\n]*" lines "${symbols}")
    foreach(line IN LISTS lines)
      string(APPEND found "${lib}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "test hooks in shipped libraries:\n${found}")
endif()

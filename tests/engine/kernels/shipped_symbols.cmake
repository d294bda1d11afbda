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
list(JOIN hooks "|" HOOKS)
include(${CMAKE_CURRENT_LIST_DIR}/../../shipping/named_hooks.cmake)

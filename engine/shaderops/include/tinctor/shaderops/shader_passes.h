// The executor's pass table: every pass the engine may name, keyed by the
// case-blind hash of its name, with the setup and kernel that run it.
#pragma once

#include <cstdint>
#include <span>

#include "tinctor/kernels/shader/shader_context.h"

class CMvString;

namespace Tinctor {

class CMvCPUShaderExecutor;

using ShaderPassFn = void (*)(CMvCPUShaderExecutor& executor);
// Units a pass reads besides its fixed ones, from its flags and mode.
using ShaderPassUnitsFn = std::uint8_t (*)(const CMvCPUShaderExecutor& executor);

// Texture units a pass reads (bit u for unit u).
inline constexpr std::uint8_t kPassUnit0 = 1u << 0;
inline constexpr std::uint8_t kPassUnit1 = 1u << 1;
inline constexpr std::uint8_t kPassUnit7 = 1u << 7;

// A kernel with the pass's op sequence compiled in for one built-in op set:
// it leaves in the result register, bit for bit, what the kernel leaves
// through a table of that level, for the executor's flags and mode as set
// up. Null where the pass has none for them.
using ShaderPassCompiledFn = ShaderPassFn (*)(const CMvCPUShaderExecutor& executor, EShaderOpLevel level);

struct SMvShaderPass {
  std::uint32_t key;
  ShaderPassFn setup;
  ShaderPassFn kernel;
  std::uint8_t units;
  ShaderPassUnitsFn moreUnits = nullptr;
  ShaderPassCompiledFn compiled = nullptr;
  // Each pixel depends on unit 0 at that pixel alone: a run of this pass
  // alone over one buffer may write each block where it read it.
  bool pointwise = false;
};

// One name of every key the table knows: the spelled names, and for the
// passes known by key alone their descriptive name with the key.
struct SMvShaderPassKey {
  const char* name;
  std::uint32_t key;  // 0: the key of the name
};
std::span<const SMvShaderPassKey> ShaderPassKeys();

// The passes of each family that is built so far.
std::span<const SMvShaderPass> ShaderPasses_CameraLog();
std::span<const SMvShaderPass> ShaderPasses_ColorMatch();
std::span<const SMvShaderPass> ShaderPasses_ColorSpace();
std::span<const SMvShaderPass> ShaderPasses_Convolution();
std::span<const SMvShaderPass> ShaderPasses_Debayer();
std::span<const SMvShaderPass> ShaderPasses_Primary();
std::span<const SMvShaderPass> ShaderPasses_Simple();
std::span<const SMvShaderPass> ShaderPasses_ThreeZone();
std::span<const SMvShaderPass> ShaderPasses_Utility();
// The effect passes: simple grading, wheels, bloom and glow, degrain,
// emboss, edges, looks, day for night, keyer, legalizers, posterize and
// colour blend, medians, Kuwahara, line repair, the final secondary pass.
std::span<const SMvShaderPass> ShaderPasses_SimpleGrading();
std::span<const SMvShaderPass> ShaderPasses_Wheels();
std::span<const SMvShaderPass> ShaderPasses_Bloom();
std::span<const SMvShaderPass> ShaderPasses_Degrain();
std::span<const SMvShaderPass> ShaderPasses_Emboss();
std::span<const SMvShaderPass> ShaderPasses_Edges();
std::span<const SMvShaderPass> ShaderPasses_Looks();
std::span<const SMvShaderPass> ShaderPasses_DayForNight();
std::span<const SMvShaderPass> ShaderPasses_Keyer();
std::span<const SMvShaderPass> ShaderPasses_Legalizer();
std::span<const SMvShaderPass> ShaderPasses_Posterize();
std::span<const SMvShaderPass> ShaderPasses_Median();
std::span<const SMvShaderPass> ShaderPasses_Kuwahara();
std::span<const SMvShaderPass> ShaderPasses_LineRepair();
std::span<const SMvShaderPass> ShaderPasses_SecondaryFinal();
std::span<const SMvShaderPass> ShaderPasses_PrimaryCorrection();
std::span<const SMvShaderPass> ShaderPasses_ColorPanelBasic();
std::span<const SMvShaderPass> ShaderPasses_ColorPanelLook();
std::span<const SMvShaderPass> ShaderPasses_SecondaryKey();
std::span<const SMvShaderPass> ShaderPasses_Lut();
std::span<const SMvShaderPass> ShaderPasses_ZoneRange();
std::span<const SMvShaderPass> ShaderPasses_BayerRaw();
std::span<const SMvShaderPass> ShaderPasses_StereoPQ();

// A pass by key, or by the key of a name; null when the table has none.
const SMvShaderPass* FindShaderPass(std::uint32_t key);
const SMvShaderPass* FindShaderPass(const CMvString& name);

}  // namespace Tinctor

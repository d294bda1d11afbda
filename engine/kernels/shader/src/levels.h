// Instruction-set levels of the 128-bit members and the fusing kinds of the
// 256-bit ones; both backends see both so shared families can test them.
#pragma once

namespace Tinctor {
namespace {
enum ShaderLevel { kLevelSSE2, kLevelSSE3, kLevelSSSE3, kLevelSSE41 };
enum ShaderFuse { kFuseNone, kFuseFMA3, kFuseFMA4 };
}  // namespace
}  // namespace Tinctor

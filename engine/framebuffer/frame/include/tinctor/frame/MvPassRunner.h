// The CPU shader executor seen from the frame buffers, which lie below it:
// the compositing library installs a runner that builds a script scope of the
// given values and runs the named passes. Without one a run fails.
#pragma once

#include <atomic>
#include <cstddef>

#include "tinctor/foundation/MvString.h"

class CMvFrameBuffer;
class CMvFastFrameBuffer;

namespace Tinctor {

// One declared parameter component ("name.x" and so on).
struct SMvPassValue {
  CMvString name;
  double value;
};

struct SMvPassRun {
  CMvFrameBuffer* destination = nullptr;
  CMvFrameBuffer* source = nullptr;
  const CMvString* passes = nullptr;
  u32 passCount = 0;
  const SMvPassValue* values = nullptr;
  size_t valueCount = 0;
  bool noBlend = true;
  float opacity = 1.0f;
};

using MvPassRunnerFn = bool (*)(const SMvPassRun& run);

void SetPassRunner(MvPassRunnerFn runner);
MvPassRunnerFn GetPassRunner();

// The installed runner's answer; false without one.
bool RunPasses(const SMvPassRun& run);

// The same for fast frame buffers (the executor's RunOnFastFrameBuffers).
struct SMvFastPassRun {
  CMvFastFrameBuffer* destination = nullptr;
  CMvFastFrameBuffer* source = nullptr;
  const CMvString* passes = nullptr;
  u32 passCount = 0;
  const SMvPassValue* values = nullptr;
  size_t valueCount = 0;
  bool noBlend = true;
  float opacity = 1.0f;
};

using MvFastPassRunnerFn = bool (*)(const SMvFastPassRun& run);

void SetFastPassRunner(MvFastPassRunnerFn runner);
MvFastPassRunnerFn GetFastPassRunner();

// The installed runner's answer; false without one.
bool RunFastPasses(const SMvFastPassRun& run);

}  // namespace Tinctor

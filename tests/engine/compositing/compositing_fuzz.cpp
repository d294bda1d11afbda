// Fuzzed composition expressions over a fixed provider: two frames, a LUT, a
// grading and a floating window; LUT file names find no file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tinctor/compositing/MvCPUCompositingEngine.h"
#include "tinctor/composition/MvCompDataProvider.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/looks/Mv3DLUT.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/reframing/MvFloatingWindow.h"

namespace {

using Tinctor::CMvComplexFrameBuffer;

// The state every input shares. The engine is kept from one input to the next, so what it caches
// for one expression is there for the following ones.
struct SWorld {
  Tinctor::CMvCPUCompositingEngine engine;
  CMvSimpleCompDataProvider provider;
  std::unique_ptr<CMvComplexFrameBuffer> a, b, out;
  Tinctor::CMv3DLUT lut;
  Tinctor::CMvGradingParamStorage grading;
  SWorld() {
    SFrameBufferFormat f(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, false);
    f.AlignLineStride(8);
    a.reset(CMvComplexFrameBuffer::Create(8, 4, f));
    b.reset(CMvComplexFrameBuffer::Create(8, 4, f));
    out.reset(CMvComplexFrameBuffer::Create(8, 4, f));
    // One row: 8 pixels of 4 channels.
    std::vector<float> row(32, 0.5f);
    for (u32 y = 0; y < 4; ++y) {
      a->WriteSpanFloat(y, 0, 8, row.data(), true);
      b->WriteSpanFloat(y, 0, 8, row.data(), true);
    }
    lut.Allocate(2, true);
    auto* layer = new Tinctor::CMvShaderParamStorage();
    layer->SetName(CMvString("MORVEK.ColorSpace"));
    layer->SetParameter(CMvString("Exposure.x"), 2.0, CMvString("1"));
    grading.AddShader(layer);
    provider.RegisterFrame(CMvString("A"), a.get(), nullptr);
    provider.RegisterFrame(CMvString("B"), b.get(), nullptr);
    provider.RegisterLUT(CMvString("L"), &lut);
    provider.RegisterGrading(CMvString("*grading1"), &grading);
    auto* window = new CMvFloatingWindow();
    provider.RegisterFloatingWindow(CMvString("*fwindow1"), window);
    // Drops the creator's reference; from here on the window lives by the one the provider holds.
    window->Tinctor::CMvSharedObject::ReleaseReference();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and left allocated until the process ends.
  static SWorld* world = new SWorld;
  if (size > 512) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // c_str() would cut the text at a zero byte, so such an input would only repeat a shorter one.
  if (text.find('\0') != std::string::npos) return 0;
  const SMvRenderSize s{8, 4}, v{12, 6};
  const SMvRenderRect r{0, 0, 8, 4};
  // The length of the input also picks the flags and the buffer set: 5 bytes give true, set 2 and
  // false. The result is ignored, because a refused expression is an expected outcome.
  world->engine.Render(CMvString(text.c_str()), &world->provider, s, v, r, world->out.get(), nullptr, nullptr, size & 1,
                       u8(size % 3), (size & 2) != 0, 1.0, 2);
  return 0;
}

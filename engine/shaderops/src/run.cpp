// Run: the passes of one shader over a frame buffer, 8 pixels a kernel call,
// and the final row blend with the source.
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "pass_compiled.h"
#include "run_memory.h"
#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/kernels/masked_blend.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_passes.h"
#include "tinctor/shaderops/shader_variable_scope.h"

namespace Tinctor {
namespace {

std::atomic<ShaderDebayerFn> gDebayer{nullptr};

// Frees its block on every way out of a run.
struct Block {
  float* p = nullptr;
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() { ShaderRunFree(p); }
  bool Get(std::size_t floats) {
    p = static_cast<float*>(ShaderRunAllocate(floats * sizeof(float)));
    return p != nullptr;
  }
};

std::uint32_t RoundUp8(std::uint32_t v) { return (v + 7u) & ~7u; }

bool Overlap(const CMvFrameBuffer& a, const CMvFrameBuffer& b) {
  const u8* pa = a.GetConstData();
  const u8* pb = b.GetConstData();
  if (!pa || !pb) return false;
  const u64 na = a.GetImageSize64(), nb = b.GetImageSize64();
  return pa < pb + nb && pb < pa + na;
}

// Entries a run points at the row fetches for interior blocks.
constexpr std::uint32_t kNearEntries[4] = {kShaderOpFetchTexelClamped4, kShaderOpAccFetchTexelClamped4Store,
                                           kShaderOpFetchTexelClamped1, kShaderOpAccFetchTexelClamped4};
constexpr std::uint32_t kRowEntries[4] = {kShaderOpFetchTexelRow4, kShaderOpAccFetchTexelRow4Store,
                                          kShaderOpFetchTexelRow1, kShaderOpAccFetchTexelRow4};

// r124.x and r125.x of all eight pixels += 8 (r126): a vector add of
// (8, 0, 0, 0) per pixel, the other components unchanged.
inline void AdvanceX(float* r) {
  const __m128 step = _mm_setr_ps(8.0f, 0.0f, 0.0f, 0.0f);
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) _mm_store_ps(r + 4 * j, _mm_add_ps(_mm_load_ps(r + 4 * j), step));
}

// One block of r120 into the output, 16-byte aligned or not; streamed past
// the caches when nothing reads the row again soon.
template <bool Stream>
inline void CopyBlock(float* out, const float* r120) {
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) {
    const __m128 v = _mm_load_ps(r120 + 4 * j);
    if constexpr (Stream) {
      _mm_stream_ps(out + 4 * j, v);
    } else {
      _mm_storeu_ps(out + 4 * j, v);
    }
  }
}

// Destinations from this size on are written with streaming stores when no
// row blend reads them back: they would not stay in the caches anyway.
constexpr u64 kStreamBytes = u64{8} << 20;

}  // namespace

void SetShaderDebayerHook(ShaderDebayerFn fn) { gDebayer.store(fn, std::memory_order_release); }

void CMvCPUShaderExecutor::SetConstantFromVariable(std::uint32_t reg, CMvString name) {
  static const char* const kSuffix[4] = {".x", ".y", ".z", ".w"};
  double v[4] = {0, 0, 0, 0};
  if (variableScope) {
    for (int c = 0; c < 4; ++c) {
      CMvString component(name);
      component += kSuffix[c];
      v[c] = variableScope->GetVariable(component, 0.0);
    }
  }
  SetConstant4(reg, v[0], v[1], v[2], v[3]);
}

bool CMvCPUShaderExecutor::Run(CMvFrameBuffer* destination, CMvFrameBuffer* source, const CMvString* names,
                               std::uint32_t count, CMvShaderVariableScope* scope, bool noBlendIn, float opacityIn,
                               float* maskIn, std::int32_t alphaModeIn, std::int32_t maskModeIn,
                               std::uint8_t* passFlagsIn, std::int32_t passModeIn) {
  if (!destination || !source) return false;
  if (destination->GetWidth() != source->GetWidth() || destination->GetHeight() != source->GetHeight()) return false;
  if (count == 0) return true;
  if (count > 5 || !names) return false;
  // Every name first: an unknown one leaves the destination as it was.
  const SMvShaderPass* passes[5];
  bool known = true;
  for (std::uint32_t i = 0; i < count; ++i) {
    passes[i] = FindShaderPass(names[i]);
    known = known && passes[i];
  }
  if (!known) return false;
  const std::uint32_t width = source->GetWidth(), height = source->GetHeight();
  if (width == 0 || height == 0) return true;

  std::unique_ptr<CMvComplexFrameBuffer> debayered;
  if (source->IsBayer() && !names[0].Contains("DeBayer") && !names[0].Contains("RAW")) {
    const ShaderDebayerFn debayer = gDebayer.load(std::memory_order_acquire);
    if (!debayer) return false;
    debayered.reset(debayer(*source));
    if (!debayered || debayered->GetWidth() != width || debayered->GetHeight() != height) return false;
  }
  CMvFrameBuffer* const src = debayered ? debayered.get() : source;
  std::unique_ptr<CMvComplexFrameBuffer> srcWrap, dstWrap;
  auto* cs = dynamic_cast<CMvComplexFrameBuffer*>(src);
  if (!cs) {
    srcWrap = std::make_unique<CMvComplexFrameBuffer>(*src);
    cs = srcWrap.get();
  }
  auto* cd = dynamic_cast<CMvComplexFrameBuffer*>(destination);
  if (!cd) {
    dstWrap = std::make_unique<CMvComplexFrameBuffer>(*destination);
    cd = dstWrap.get();
  }
  // Two buffers over the same pixels are one buffer.
  const bool same = src == destination || Overlap(*src, *destination);

  variableScope = scope;
  noBlend = noBlendIn;
  opacity = opacityIn;
  mask = maskIn;
  alphaMode = alphaModeIn;
  maskMode = maskModeIn;
  passFlags = passFlagsIn;
  passMode = passModeIn;
  sourceBuffer = src;
  const SFrameBufferFormat& sf = cs->GetFormat();
  const SFrameBufferFormat& df = cd->GetFormat();
  sourceChannels = sf.type == kFrameTypeIntensity ? 1 : 4;

  const u8* srcData = cs->GetConstData();
  const u32 srcPitch = cs->GetLineStride();
  const bool readInPlace = srcData && srcPitch % (sourceChannels * 32) == 0 && (!same || height >= 8) &&
                           width >= 16 && sf.precision == kPrecision32Float &&
                           (sf.type == kFrameTypeRGBA || sf.type == kFrameTypeIntensity) && !sf.bigEndian &&
                           sf.channelOrder != kChannelOrderBGR && IsAligned32(srcData);
  const u32 dstPitch = cd->GetLineStride();
  // A pointwise pass over one buffer, unblended, writes over what it read.
  const bool overwrite = same && src == destination && count == 1 && passes[0]->pointwise && noBlendIn &&
                         sf.topToBottom;
  const bool writeInPlace = cd->GetConstData() && dstPitch % 128 == 0 && (!same || overwrite) && width >= 16 &&
                            df.precision == kPrecision32Float && df.type == kFrameTypeRGBA && !df.bigEndian &&
                            df.channelOrder == kChannelOrderRGB && IsAligned32(cd->GetConstData());
  const std::uint32_t paddedWidth = RoundUp8(std::max(width, 16u));
  sourcePitch = readInPlace ? srcPitch / 4 : paddedWidth * sourceChannels;
  const std::uint32_t rowFloats = (5 - sourceChannels) * sourcePitch;
  destinationPitch = writeInPlace ? dstPitch / 4 : rowFloats;
  lastRow = static_cast<std::int32_t>(height) - 1;
  inPlace = readInPlace && same && !writeInPlace;
  outputAdvance = count > 1 ? rowFloats : destinationPitch;
  sourceTopToBottom = sf.topToBottom;

  // All memory before anything is written: a run that cannot get it fails
  // with the destination as it was.
  Block rowBuffer, copy, bufferA, bufferB;
  if (!writeInPlace && !rowBuffer.Get(std::size_t{destinationPitch} * (inPlace ? 8 : 1))) return false;
  if (!readInPlace && !copy.Get(std::size_t{height} * sourcePitch)) return false;
  if (count > 1 && !bufferA.Get(std::size_t{height} * rowFloats)) return false;
  if (count > 2 && !bufferB.Get(std::size_t{height} * rowFloats)) return false;

  std::unique_ptr<CMvComplexFrameBuffer> copyBuffer;
  if (!readInPlace) {
    // The frame buffer holds the only reference to the borrowed block, so
    // converting into it never copies the block away.
    const u64 bytes = u64{height} * sourcePitch * 4;
    CMvSharedBuffer* block = new CMvSharedBuffer(copy.p, bytes, bytes);
    const SFrameBufferFormat cf(sourceChannels == 1 ? kFrameTypeIntensity : kFrameTypeRGBA, kPrecision32Float,
                                kChannelOrderRGB, false, sf.topToBottom, 0, sourcePitch * 4);
    copyBuffer = std::make_unique<CMvComplexFrameBuffer>(block, width, height, cf, 0);
    ReleaseRunBlock(block);
    if (copyBuffer->GetWidth() != width || !cs->ConvertInto(*copyBuffer)) return false;
    sourcePixels = copy.p;
  } else {
    sourcePixels = reinterpret_cast<float*>(const_cast<u8*>(srcData));
  }
  passBufferA = bufferA.p;
  passBufferB = bufferB.p;

  // The source clamps to its own width; its rows lie a pitch apart.
  BindRectangle(0, width, height, std::int64_t{sourcePitch} * 4, sourceChannels, sourcePixels, !sourceTopToBottom);
  if (passBufferA) BindRectangle(1, width, height, std::int64_t{rowFloats} * 4, 4, passBufferA, false);
  if (passBufferB) BindRectangle(7, width, height, std::int64_t{rowFloats} * 4, 4, passBufferB, false);

  CMvShaderAccumulatorScope accumulatorScope(*this);
  // Before any row swaps the fetch entries.
  const EShaderOpLevel level = MatchShaderOpLevel(opTable);
  bool ok = true;
  bool streamed = false;
  float* dstPixels = nullptr;
  const std::uint32_t blocks = paddedWidth / 8;
  // Blocks whose columns +-8 lie in the image read whole rows.
  const std::uint32_t lastInterior = width >= 16 ? (width - 16) / 8 : 0;
  for (std::uint32_t i = 0; i < count && ok; ++i) {
    lastPass = i == count - 1;
    inPlaceLastPass = lastPass && inPlace;
    passes[i]->setup(*this);
    if (i >= 1) {
      if (count == 2 || (i & 1) == 0) {
        SwapPointers(reinterpret_cast<void**>(&texturePtr[0]), reinterpret_cast<void**>(&texturePtr[1]));
      } else {
        SShaderTextureUnit* t0 = texturePtr[0];
        texturePtr[0] = texturePtr[7];
        texturePtr[7] = texturePtr[1];
        texturePtr[1] = t0;
      }
    }
    // A pass never reads a unit without a texture.
    const std::uint32_t units = passes[i]->units | (passes[i]->moreUnits ? passes[i]->moreUnits(*this) : 0u);
    for (std::uint32_t u = 0; u < 8; ++u)
      if ((units >> u & 1) && !texturePtr[u]->data) ok = false;
    float* out = nullptr;
    float* ring = nullptr;
    std::uint32_t advance = outputAdvance;
    if (ok && !lastPass) {
      const std::uint32_t k = (count == 2 ? 1u : 2u) - (i & 1);
      out = k == 1 ? passBufferA : passBufferB;
      advance = rowFloats;
    } else if (ok) {
      if (writeInPlace) {
        // Only now, with every check passed, may the destination change.
        if (!df.topToBottom) cd->FlipVertically();
        // A fast frame buffer's planes are written where they are, not in a
        // private copy of them.
        dstPixels = fromFastFrameBuffers ? reinterpret_cast<float*>(const_cast<u8*>(cd->GetConstData()))
                                         : reinterpret_cast<float*>(cd->GetData());
        if (!dstPixels) ok = false;
        out = dstPixels;
        advance = destinationPitch;
      } else {
        out = ring = rowBuffer.p;
        advance = 0;
      }
    }
    if (ok) {
      float* r124 = registers[124];
      float* r125 = registers[125];
      for (int j = 0; j < 8; ++j) {
        r124[4 * j] = r125[4 * j] = j + 0.5f;
        r124[4 * j + 1] = r125[4 * j + 1] = 0.5f;
        r124[4 * j + 2] = r125[4 * j + 2] = r124[4 * j + 3] = r125[4 * j + 3] = 0.0f;
      }
      const auto addComponent = Op<ShaderOpFn>(kShaderOpAddComponent);
      ShaderPassFn kernel = passes[i]->kernel;
      if (level != EShaderOpLevel::None && passes[i]->compiled)
        if (const ShaderPassFn compiled = passes[i]->compiled(*this, level)) kernel = compiled;
      const std::uint32_t outLimit = writeInPlace && lastPass ? width : paddedWidth;
      // Only whole blocks inside the limit are copied whole.
      const std::uint32_t fullBlocks = outLimit / 8;
      const bool stream = lastPass && writeInPlace && noBlend && (reinterpret_cast<std::uintptr_t>(out) & 15) == 0 &&
                          destinationPitch % 4 == 0 && u64{height} * destinationPitch * 4 >= kStreamBytes;
      streamed = streamed || stream;
      // A compiled kernel that only stores its result through the result
      // pointer writes the destination's whole blocks itself (no copy).
      const bool direct = lastPass && writeInPlace && kernel != passes[i]->kernel &&
                          CompiledKernelStoresThroughResultPointer(*passes[i]);
      std::uint32_t ringSlot = 0;
      for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t savedCsr = _mm_getcsr();
        if (roundDownFloor) {
          savedMxcsr = savedCsr;
          _mm_setcsr((savedCsr & ~0x6000u) | 0x2000u);
        }
        SaveXmmRegisters(vectorSaveArea);
        const bool interiorRow = y >= 8 && y + 8 < height;
        ShaderOpAny saved[4] = {};
        for (std::uint32_t b = 0; b < blocks; ++b) {
          const bool rows = interiorRow && b >= 1 && b <= lastInterior;
          if (rows && b == 1) {
            for (int k = 0; k < 4; ++k) saved[k] = opTable[kNearEntries[k]], opTable[kNearEntries[k]] = opTable[kRowEntries[k]];
          }
          const std::uint32_t x0 = 8 * b;
          const bool toOutput = direct && b < fullBlocks;
          if (toOutput) registerPtr[120] = out + 4 * x0;
          kernel(*this);
          if (toOutput) {
            registerPtr[120] = registers[120];
          } else if (b < fullBlocks) {
            if (stream) {
              CopyBlock<true>(out + 4 * x0, registers[120]);
            } else {
              CopyBlock<false>(out + 4 * x0, registers[120]);
            }
          } else if (x0 < outLimit) {
            std::memcpy(out + 4 * x0, registers[120], 16 * (outLimit - x0));
          }
          AdvanceX(r124);
          AdvanceX(r125);
          if (rows && b == lastInterior) {
            for (int k = 0; k < 4; ++k) opTable[kNearEntries[k]] = saved[k];
          }
        }
        RestoreXmmRegisters(vectorSaveArea);
        if (roundDownFloor) _mm_setcsr(savedMxcsr);
        if (!inPlaceLastPass) {
          if (lastPass) {
            RowBlend(out, static_cast<std::int32_t>(y));
            if (!writeInPlace) cd->WriteSpanFloat(y, 0, width, out, fromFastFrameBuffers != 0);
          }
          out += advance;
        } else {
          RowBlend(out, static_cast<std::int32_t>(y));
          ringSlot = (ringSlot + 1) & 7;
          out = ring + std::size_t{ringSlot} * destinationPitch;
          if (y >= 7) cd->WriteSpanFloat(y - 7, 0, width, out, fromFastFrameBuffers != 0);
        }
        for (int j = 0; j < 8; ++j) r124[4 * j] = r125[4 * j] = j + 0.5f;
        addComponent(componentPtr[4 * 124 + 1], componentPtr[4 * 124 + 1], componentPtr[4 * 127 + 1], nullptr);
        addComponent(componentPtr[4 * 125 + 1], componentPtr[4 * 125 + 1], componentPtr[4 * 127 + 1], nullptr);
      }
      if (inPlaceLastPass) {
        // Row y sits in slot y & 7: rows go round the ring in order.
        for (std::uint32_t y = height > 7 ? height - 7 : 0; y < height; ++y) {
          cd->WriteSpanFloat(y, 0, width, ring + std::size_t{y & 7} * destinationPitch, fromFastFrameBuffers != 0);
        }
      }
    }
    if (i >= 1) {
      if (count == 2 || (i & 1) == 0) {
        SwapPointers(reinterpret_cast<void**>(&texturePtr[0]), reinterpret_cast<void**>(&texturePtr[1]));
      } else {
        SShaderTextureUnit* t1 = texturePtr[1];
        texturePtr[1] = texturePtr[7];
        texturePtr[7] = texturePtr[0];
        texturePtr[0] = t1;
      }
    }
  }
  // Streamed rows are in memory before anyone else reads them.
  if (streamed) _mm_sfence();
  // Nothing stays bound to memory the run frees.
  if (passBufferA) UnbindTexture(1);
  if (passBufferB) UnbindTexture(7);
  if (!readInPlace) UnbindTexture(0);
  passBufferA = passBufferB = nullptr;
  if (!readInPlace) sourcePixels = nullptr;
  lastPass = 0;
  return ok;
}

void CMvCPUShaderExecutor::RowBlend(float* row, std::int32_t y) {
  if (noBlend || !sourceBuffer || !sourcePixels) return;
  const std::uint32_t width = sourceBuffer->GetWidth();
  const float* src = sourcePixels + std::size_t(sourceTopToBottom ? y : lastRow - y) * sourcePitch;
  const float* m = mask ? mask + std::size_t(y) * width : nullptr;
  if (!m) maskMode = 0;
  const std::uint32_t maskCode = maskMode == 0 ? 0u : maskMode == 1 ? 1u : 2u;
  const std::uint32_t modeCode = alphaMode == 0 ? 0u : alphaMode == 1 ? 1u : 2u;
  if (width % 4 == 0 || !m) {
    // In chunks: an intensity source blends as grey with full alpha, and the
    // blend kernels, which read the alpha factor from the row they write,
    // get the source's alpha with the pass's put back afterwards.
    constexpr std::uint32_t kChunk = 64;
    alignas(64) float grey[4 * kChunk];
    alignas(64) float alphas[kChunk];
    for (std::uint32_t x0 = 0; x0 < width; x0 += kChunk) {
      const std::uint32_t n = std::min(kChunk, width - x0);
      float* o = row + 4 * std::size_t{x0};
      const float* s = src + std::size_t{x0} * sourceChannels;
      if (sourceChannels == 1) {
        for (std::uint32_t x = 0; x < n; ++x) grey[4 * x] = grey[4 * x + 1] = grey[4 * x + 2] = s[x], grey[4 * x + 3] = 1.0f;
        s = grey;
      }
      if (modeCode != 0)
        for (std::uint32_t x = 0; x < n; ++x) alphas[x] = o[4 * x + 3], o[4 * x + 3] = s[4 * x + 3];
      BlendPassRow(modeCode, maskCode, o, s, m ? m + x0 : nullptr, n, opacity);
      if (modeCode != 0)
        for (std::uint32_t x = 0; x < n; ++x) o[4 * x + 3] = alphas[x];
    }
    return;
  }
  for (std::uint32_t x = 0; x < width; ++x) {
    float s[4];
    if (sourceChannels == 1) {
      s[0] = s[1] = s[2] = src[x], s[3] = 1.0f;
    } else {
      std::memcpy(s, src + 4 * x, sizeof s);
    }
    float* o = row + 4 * x;
    const float a = modeCode == 0 ? 1.0f : modeCode == 1 ? s[3] : 1.0f - s[3];
    const float mv = maskCode == 0 ? 1.0f : maskCode == 1 ? m[x] : 1.0f - m[x];
    const float f = opacity * a * mv;
    for (int c = 0; c < 3; ++c) o[c] = s[c] + (o[c] - s[c]) * f;
  }
}

}  // namespace Tinctor

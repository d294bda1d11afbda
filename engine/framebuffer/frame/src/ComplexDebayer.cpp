// CPU development of Bayer mosaics held in complex buffers: the algorithm by
// pattern and by how far the image will be reduced, optional per-site white
// balance, the passes through the installed pass runner, then LogC.
#include <algorithm>
#include <memory>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvPassRunner.h"
#include "tinctor/geometry/MvCropScale.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvValue.h"

namespace Tinctor {

namespace {

// Indexed by the Bayer pattern value and joined to "DeBayer" to form pass names, so the order must
// agree with the cases that fill the gain cell in Debayer.
const char* const kPatternNames[5] = {"NONE", "GBRG", "BGGR", "RGGB", "GRBG"};

// The two passes of the high-quality interpolation by the algorithm's name.
bool HighQualityPasses(const CMvString& algorithm, CMvString passes[2]) {
  struct Row {
    const char* name;
    const char* first;
    const char* second;
  };
  // The first pass is GC where the pattern starts on green and CG otherwise; the second names red
  // and blue in the order in which the pattern has them.
  static const Row kRows[] = {{"DeBayerGBRG", "HQDeBayerGC", "HQDeBayerBR"},
                              {"DeBayerBGGR", "HQDeBayerCG", "HQDeBayerBR"},
                              {"DeBayerRGGB", "HQDeBayerCG", "HQDeBayerRB"},
                              {"DeBayerGRBG", "HQDeBayerGC", "HQDeBayerRB"}};
  for (const Row& r : kRows)
    if (algorithm.IsEqualNoCase(r.name)) {
      passes[0] = r.first;
      passes[1] = r.second;
      return true;
    }
  return false;
}

// Picks a cheaper interpolation when both sides shrink enough. From 1920 x 1080, a result of 700 x
// 393 gives 1750 and 982, both below the source, hence LQ; 960 x 540 fails that test but gives
// 1440 and 810, hence SQ. No scale means full quality.
const char* Quality(u32 width, u32 height, const SScaleParameters* scale) {
  if (!scale) return "HQ";
  u32 w = 0, h = 0;
  scale->ComputeSize(width, height, &w, &h);
  auto below = [](float factor, u32 size, u32 limit) { return u32(factor * float(size)) < limit; };
  if (below(2.5f, w, width) && below(2.5f, h, height)) return "LQ";
  if (below(1.5f, w, width) && below(1.5f, h, height)) return "SQ";
  return "HQ";
}

// A missing gain counts as 1.0, which leaves its site unchanged.
double Gain(const CMvPropertyList& wb, const char* name) {
  const CMvValue* v = wb.FindValue(name);
  return v ? v->GetDouble(1.0) : 1.0;
}

}  // namespace

// The caller owns the returned RGBA float image. Null means that this buffer is not a mosaic, or
// that an allocation or a pass run failed.
CMvComplexFrameBuffer* CMvComplexFrameBuffer::Debayer(const SScaleParameters* scale,
                                                      const CMvPropertyList* whiteBalance) {
  if (!IsBayer()) return nullptr;
  const u32 pattern = GetBayerPattern();
  // A pattern value past the four named ones is developed as none.
  const CMvString algorithm = CMvString("DeBayer") + kPatternNames[pattern < 5 ? pattern : 0];
  const CMvString quality = Quality(width, height, scale);

  CMvString passes[2];
  u32 passCount = 1;
  if (pattern != 0 && pattern < 5) {
    if (quality == "HQ") {
      if (HighQualityPasses(algorithm, passes))
        passCount = 2;
      else
        passes[0] = "DeBayerNONE";
    } else {
      // The lower qualities need a single pass, such as "LQDeBayerRGGB".
      passes[0] = quality + algorithm;
    }
    // A setting of 0 overrides the choice above; passCount must drop back to 1 or the second
    // high-quality pass would still run.
    if (CMvGlobalSettings::GetInstance().GetStorage()->GetU32("Application.OpenGLBlitter.DeBayerAlgorithm", 3) == 0) {
      passes[0] = "DeBayerNONE";
      passCount = 1;
    }
  } else {
    passes[0] = "DeBayerNONE";
  }

  SFrameBufferFormat target(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, true, 0, 0);
  target.AlignLineStride(width);
  std::unique_ptr<CMvComplexFrameBuffer> result(new CMvComplexFrameBuffer());
  if (!result->Allocate(width, height, target)) return nullptr;

  std::unique_ptr<CMvComplexFrameBuffer> balanced;
  if (whiteBalance && pattern != 0) {
    const CMvValue* useClip = whiteBalance->FindValue("Internal.UseClipBayerWB");
    // The flag selects one whole group of four gains; the groups are never mixed.
    const char* prefix = useClip && useClip->GetBool(false) ? "Internal.Clip.BayerWB." : "Internal.Format.BayerWB.";
    const double red = Gain(*whiteBalance, (CMvString(prefix) + "Red").GetText());
    const double green1 = Gain(*whiteBalance, (CMvString(prefix) + "Green1").GetText());
    const double green2 = Gain(*whiteBalance, (CMvString(prefix) + "Green2").GetText());
    const double blue = Gain(*whiteBalance, (CMvString(prefix) + "Blue").GetText());
    // Gains within 1e-9 of 1 would change nothing visible, so the extra buffer and pass are
    // skipped.
    auto unit = [](double g) { return g >= 1.0 - 1e-9 && g <= 1.0 + 1e-9; };
    if (!(unit(red) && unit(green1) && unit(green2) && unit(blue))) {
      // Sites of the 2 x 2 cell in memory order.
      double cell[4];
      const bool down = IsTopToBottom();
      switch (pattern) {
        case 1: {
          // In a the cell reads as for a top-down image; b swaps its two rows for a bottom-up one,
          // where the lower row comes first in memory. For RGGB, red, green1, green2, blue turns
          // into green2, blue, red, green1.
          const double a[4] = {green1, blue, red, green2}, b[4] = {red, green2, green1, blue};
          std::copy(down ? a : b, (down ? a : b) + 4, cell);
          break;
        }
        case 2: {
          const double a[4] = {blue, green1, green2, red}, b[4] = {green2, red, blue, green1};
          std::copy(down ? a : b, (down ? a : b) + 4, cell);
          break;
        }
        case 4: {
          const double a[4] = {green1, red, blue, green2}, b[4] = {blue, green2, green1, red};
          std::copy(down ? a : b, (down ? a : b) + 4, cell);
          break;
        }
        // Takes pattern 3 and also any value above 4.
        default: {
          const double a[4] = {red, green1, green2, blue}, b[4] = {green2, blue, red, green1};
          std::copy(down ? a : b, (down ? a : b) + 4, cell);
          break;
        }
      }
      balanced.reset(new CMvComplexFrameBuffer());
      // Keeps the mosaic's own format, because the interpolation passes read this buffer in place
      // of the original.
      if (!balanced->Allocate(width, height, format)) return nullptr;
      const SMvPassValue values[4] = {
          {"gain4.x", cell[0]}, {"gain4.y", cell[1]}, {"gain4.z", cell[2]}, {"gain4.w", cell[3]}};
      const CMvString gainPass("RAWGain");
      SMvPassRun run;
      run.destination = balanced.get();
      run.source = this;
      run.passes = &gainPass;
      run.passCount = 1;
      run.values = values;
      run.valueCount = 4;
      if (!RunPasses(run)) return nullptr;
    }
  }

  SMvPassRun run;
  run.destination = result.get();
  run.source = balanced ? static_cast<CMvFrameBuffer*>(balanced.get()) : this;
  run.passes = passes;
  run.passCount = passCount;
  if (!RunPasses(run)) return nullptr;
  // The balanced mosaic has been consumed, so its memory is freed before the remaining steps.
  balanced.reset();

  result->CopyAttributesFrom(*this, false);
  // Follows the attribute copy so that a Bayer mark taken over from the mosaic cannot remain on
  // the developed image.
  result->SetBayer(false);
  result->GetHistory().AddText(CMvString("CPU deBayer (") + quality + ")");

  if (NeedsLogEncoding()) {
    const CMvValue* pre = GetProperties().FindValue("Src.Alexa.PreGain");
    // Absent or exactly 1.0 means not pre-gained; 2.0, for example, means pre-gained.
    const bool preGained = pre != nullptr && pre->GetDouble(0.0) != 1.0;
    result->SetNeedsLogEncoding(true);
    result->ApplyLogCEncoding(preGained, false);
  }
  return result.release();
}

// A buffer that is not a mosaic counts as success. On failure this buffer is not swapped and keeps
// its mosaic.
bool CMvComplexFrameBuffer::DebayerInPlace(const SScaleParameters* scale, const CMvPropertyList* whiteBalance) {
  if (!IsBayer()) return true;
  CMvComplexFrameBuffer* result = Debayer(scale, whiteBalance);
  if (!result) return false;
  Swap(*result);
  delete result;
  return true;
}

}  // namespace Tinctor

// The importer's engine colour path: frames through the CPU compositing
// engine's colour-space layer against OpenColorIO's MatrixTransform, and the
// matrix parameters written into a grading.
#include <gtest/gtest.h>
#include <OpenColorIO/OpenColorIO.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "enginepath/EngineColorPath.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/storage/MvValue.h"

namespace {

namespace OCIO = OCIO_NAMESPACE;
using Tinctor::CMvComplexFrameBuffer;
using Tinctor::CMvGradingParamStorage;
using Tinctor::CMvShaderParamStorage;

// Kept from inlining: a release seen beside the grading's new draws a false
// free-nonheap-object warning.
[[gnu::noipa]] void Drop(Tinctor::CMvSharedObject* object) { object->ReleaseReference(); }

// Stored row by row, one row per output channel. Each row adds up to 1, so a grey pixel stays as
// it is, while the negative entries can push saturated colours below 0: pure red (1, 0, 0) gets a
// green of -0.1.
constexpr float kMatrix[9] = {0.8f, 0.15f, 0.05f, -0.1f, 1.1f, 0.0f, 0.05f, -0.2f, 1.15f};

// The shared pointer takes over the frame that Create returns. The tests cast it back to the
// complex buffer to reach its rows.
std::shared_ptr<CMvFrameBuffer> Frame(u32 w, u32 h, u32 precision) {
  const SFrameBufferFormat f(kFrameTypeRGBA, precision, kChannelOrderRGB, false, true, 0, 0);
  return std::shared_ptr<CMvFrameBuffer>(CMvComplexFrameBuffer::Create(w, h, f));
}

// OpenColorIO's answer for packed float RGBA pixels (alpha kept).
std::vector<float> Ocio(std::vector<float> px, u32 w, u32 h, const float m[9]) {
  auto t = OCIO::MatrixTransform::Create();
  // The 3x3 matrix goes into the upper left of a row-major 4x4 one. The last row and column are 0
  // but for the final 1, so alpha neither changes nor leaks into the colours.
  const double m44[16] = {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, 0, 0, 0, 1};
  t->setMatrix(m44);
  auto cpu = OCIO::Config::CreateRaw()->getProcessor(t)->getDefaultCPUProcessor();
  OCIO::PackedImageDesc desc(px.data(), w, h, 4);
  // Applied in place to this function's own copy, so the caller's input stays as it was.
  cpu->apply(desc);
  return px;
}

TEST(EngineColorPath, FloatFramesFollowMatrixTransform) {
  constexpr u32 w = 37, h = 9;
  auto frame = Frame(w, h, kPrecision32Float);
  auto* fb = static_cast<CMvComplexFrameBuffer*>(frame.get());
  // The fixed seed gives the same pixels in each run, so a failing index can be looked up again.
  std::mt19937 g(7);
  std::uniform_real_distribution<float> u(-0.25f, 1.5f);
  std::vector<float> in;
  for (u32 y = 0; y < h; ++y) {
    float* row = reinterpret_cast<float*>(fb->GetRows()[y]);
    // Stores each value in the frame and in the packed reference at once. Colours run from -0.25
    // to 1.5, so a path that clamped float frames to 0..1 would fail.
    for (u32 i = 0; i < w * 4; ++i) in.push_back(row[i] = (i % 4 == 3) ? 1.0f : u(g));
  }
  ASSERT_TRUE(ConvertDecodedFrameWithEngine(frame, kMatrix));
  const std::vector<float> want = Ocio(in, w, h, kMatrix);
  for (u32 y = 0; y < h; ++y) {
    const float* row = reinterpret_cast<const float*>(fb->GetConstRows()[y]);
    // The frame is read through its row pointers, the reference as one packed block, hence the
    // index y * w * 4 + i.
    for (u32 i = 0; i < w * 4; ++i) EXPECT_NEAR(row[i], want[y * w * 4 + i], 1e-6) << y << "," << i;
  }
}

TEST(EngineColorPath, SixteenBitFramesWithinOneCode) {
  constexpr u32 w = 21, h = 5;
  auto frame = Frame(w, h, kPrecision16Int);
  auto* fb = static_cast<CMvComplexFrameBuffer*>(frame.get());
  std::mt19937 g(11);
  std::uniform_int_distribution<int> u(0, 65535);
  std::vector<float> in;
  for (u32 y = 0; y < h; ++y) {
    u16* row = reinterpret_cast<u16*>(fb->GetRows()[y]);
    for (u32 i = 0; i < w * 4; ++i) {
      row[i] = (i % 4 == 3) ? 65535 : u16(u(g));
      // The reference works on 0..1 floats, so codes are divided by 65535 on the way in and
      // multiplied again for the comparison.
      in.push_back(row[i] / 65535.0f);
    }
  }
  ASSERT_TRUE(ConvertDecodedFrameWithEngine(frame, kMatrix));
  const std::vector<float> want = Ocio(in, w, h, kMatrix);
  for (u32 y = 0; y < h; ++y) {
    const u16* row = reinterpret_cast<const u16*>(fb->GetConstRows()[y]);
    for (u32 i = 0; i < w * 4; ++i) {
      // A 16-bit frame cannot hold values outside 0..1, so the reference is clamped first. For the
      // pixel (65535, 0, 0) green would be -0.1 and is expected as 0, and blue is 0.05 * 65535 =
      // 3276.75, which both 3276 and 3277 satisfy.
      const double code = std::clamp(double(want[y * w * 4 + i]), 0.0, 1.0) * 65535.0;
      EXPECT_NEAR(row[i], code, 1.0) << y << "," << i;
    }
  }
}

TEST(EngineColorPath, IdentityKeepsTheFloatFrameButMinusZero) {
  constexpr u32 w = 19, h = 3;
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  auto frame = Frame(w, h, kPrecision32Float);
  auto* fb = static_cast<CMvComplexFrameBuffer*>(frame.get());
  std::mt19937 g(3);
  std::uniform_real_distribution<float> u(-2.0f, 3.0f);
  std::vector<float> in;
  for (u32 y = 0; y < h; ++y) {
    float* row = reinterpret_cast<float*>(fb->GetRows()[y]);
    // Index 5 is the green of the second pixel in each row. Adding the zero products of the other
    // channels to -0.0 gives +0.0, so this value cannot keep its sign even under the identity.
    for (u32 i = 0; i < w * 4; ++i) in.push_back(row[i] = (i == 5) ? -0.0f : u(g));
  }
  ASSERT_TRUE(ConvertDecodedFrameWithEngine(frame, identity));
  for (u32 y = 0; y < h; ++y) {
    const float* row = reinterpret_cast<const float*>(fb->GetConstRows()[y]);
    for (u32 i = 0; i < w * 4; ++i) {
      // The comparison with 0.0f is true for -0.0 too, which turns the expected value into +0.0.
      const float want = in[y * w * 4 + i] == 0.0f ? 0.0f : in[y * w * 4 + i];
      u32 a, b;
      // The bits are compared because == would accept -0.0 for +0.0. Alpha is random here and must
      // come through unchanged as well.
      std::memcpy(&a, &row[i], 4);
      std::memcpy(&b, &want, 4);
      EXPECT_EQ(a, b) << y << "," << i << ": " << row[i] << " vs " << want;
    }
  }
}

TEST(EngineColorPath, MatrixParametersByName) {
  auto* grading = new CMvGradingParamStorage();
  auto* layer = new CMvShaderParamStorage();
  ASSERT_GE(grading->AddShader(layer), 0);
  // A value that is already there must be overwritten: matrixG.Y has to end as 1.1, not 7.
  grading->GetShaderForEdit(0)->SetDoubleValue("matrixG.Y", 7.0, "");
  SetMatrixShaderParameters(grading, kMatrix);
  const CMvShaderParamStorage* first = grading->GetShader(0);
  const char* rows = "RGB";
  const char* columns = "XYZW";
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      CMvString name("matrix");
      name += rows[r];
      name += '.';
      name += columns[c];
      const CMvValue* v = first->FindValue(name);
      ASSERT_NE(v, nullptr) << name.GetText();
      // Row r and column c map to kMatrix[r * 3 + c], so matrixG.Y is element 4. The fourth
      // column, W, must exist and be 0. The floats are widened to double without loss, so exact
      // equality holds.
      EXPECT_EQ(v->GetDouble(-1), c < 3 ? double(kMatrix[r * 3 + c]) : 0.0) << name.GetText();
    }
  Drop(grading);
}

// A layer whose values an undo record shares is detached before a value is
// written: restoring the record brings the old value back.
TEST(EngineColorPath, UndoRecordsKeepTheirValues) {
  auto* grading = new CMvGradingParamStorage();
  auto* layer = new CMvShaderParamStorage();
  ASSERT_GE(grading->AddShader(layer), 0);
  CMvShaderParamStorage* edited = grading->GetShaderForEdit(0);
  edited->SetDoubleValue("matrixR.X", 5.0, "");
  // Taken after 5.0 is set and before the matrix is written, so the record holds the old value.
  CMvUndoData* before = edited->GetUndoData();
  SetMatrixShaderParameters(grading, kMatrix);
  // The layer is fetched again so that the check looks at what the grading holds after the write.
  edited = grading->GetShaderForEdit(0);
  EXPECT_EQ(edited->FindValue("matrixR.X")->GetDouble(-1), double(kMatrix[0]));
  edited->RestoreUndoData(before);
  // The record is released before the values are read back, so the restored layer must hold them
  // without the test's reference.
  Drop(before);
  ASSERT_NE(edited->FindValue("matrixR.X"), nullptr);
  EXPECT_EQ(edited->FindValue("matrixR.X")->GetDouble(-1), 5.0);
  Drop(grading);
}

TEST(EngineColorPath, AnEmptyGradingGetsNothing) {
  auto* grading = new CMvGradingParamStorage();
  SetMatrixShaderParameters(grading, kMatrix);
  // A null grading is accepted and ignored, and the empty one is not given a layer of its own.
  SetMatrixShaderParameters(nullptr, kMatrix);
  EXPECT_TRUE(grading->IsEmpty());
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the name open.
  EXPECT_EQ(std::string(grading->GetName().GetText()).rfind("*grading", 0), 0u) << grading->GetName().GetText();
  Drop(grading);
}

}  // namespace

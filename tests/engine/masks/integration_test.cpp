// The masks as their users drive them: the grading's time calls and its
// "<shadermask>" element, a storage holding a mask through its factory, and
// the compositing engine's mask buffer. The test plays those users.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/masks/MvTypedNotify.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvStorageXMLFile.h"
#include "tinctor/storage/MvXMLFile.h"

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;

namespace {

// The engine's mask buffer: zero-filled, prepared for the render size, one
// line per row mapped to the mask's reference size.
std::vector<float> BuildMaskBuffer(CMvShadingMask& m, i32 renderW, i32 renderH, const i32 dest[4]) {
  const i32 w = dest[2] - dest[0];
  std::vector<float> buf(size_t(w) * (dest[3] - dest[1]), 0.f);
  const i32 rect[4] = {0, 0, renderW, renderH};
  m.PrepareRaster(rect, false);
  double sy = 1.0, x0 = dest[0], x1 = dest[2];
  if (m.GetKind() != CMvShadingMask::kVignette && std::fabs(m.m_referenceWidth) >= 1e-9 &&
      std::fabs(m.m_referenceHeight) >= 1e-9) {
    sy = m.m_referenceHeight / renderH;
    x0 *= m.m_referenceWidth / renderW;
    x1 *= m.m_referenceWidth / renderW;
  }
  for (i32 y = dest[1]; y < dest[3]; ++y) m.RasterizeLine(y * sy, x0, x1, u32(w), u32(y - dest[1]), buf.data(), false);
  return buf;
}

CMvShadingMask* Square(double x0, double y0, double x1, double y1) {
  auto* m = new CMvShadingMask;
  m->m_referenceWidth = 1920;
  m->m_referenceHeight = 1080;
  CContour* c = m->GetData()->m_active;
  for (auto p : {CMv2Vector(x0, y0), CMv2Vector(x1, y0), CMv2Vector(x1, y1), CMv2Vector(x0, y1)})
    c->currentSet->pairs.AddTail(new CPointPair(p, 0.0));
  return m;
}

TEST(Integration, MaskBufferFollowsTheReferenceSize) {
  CMvShadingMask* m = Square(480.3, 270.2, 1440.7, 810.1);
  const i32 full[4] = {0, 0, 1920, 1080}, half[4] = {0, 0, 960, 540};
  std::vector<float> a = BuildMaskBuffer(*m, 1920, 1080, full);
  std::vector<float> b = BuildMaskBuffer(*m, 960, 540, half);
  EXPECT_EQ(a[size_t(540) * 1920 + 960], 1.f);
  EXPECT_EQ(a[size_t(100) * 1920 + 100], 0.f);
  EXPECT_EQ(b[size_t(270) * 960 + 480], 1.f);
  EXPECT_EQ(b[size_t(270) * 960 + 230], 0.f);  // 230 * 2 = 460 lies left of the square
  EXPECT_EQ(b[size_t(270) * 960 + 250], 1.f);
  // A part of the frame: the rows and columns of the destination only.
  const i32 part[4] = {400, 300, 600, 400};
  std::vector<float> c = BuildMaskBuffer(*m, 1920, 1080, part);
  EXPECT_EQ(c[size_t(50) * 200 + 79], 0.f);  // x 479
  EXPECT_EQ(c[size_t(50) * 200 + 81], 1.f);  // x 481
  m->Release();
}

struct CCount final : CMvTypedNotify {
  void Notify(CMvRunTimeTypeInfo*) override { ++calls; }
  int calls = 0;
};

struct CShift final : CMvTimeMapper {
  double MapForward(double t) const override { return 2 * t; }
  double MapBackward(double t) const override { return t / 2; }
};

// The grading's time calls: SetTime with t when keyed, else the first
// keyframe's time; OffsetTime and RemapTimes skipping static pairs.
TEST(Integration, GradingTimeCalls) {
  CCount count;
  g_MaskChangeDistributor.AddListener(&count);
  CMvShadingMask* m = Square(0, 0, 100, 100);
  CPointPair* p = m->GetData()->m_active->currentSet->pairs.GetHead();
  EXPECT_FALSE(m->HasKeyframes());
  m->SetTime(m->HasKeyframes() ? 7.0 : m->GetFirstKeyframeTime(nullptr));
  p->values[CPointPair::kInnerX] = 50;
  p->SetKeys(10.0);
  EXPECT_TRUE(m->HasKeyframes());
  m->SetTime(5.0);
  EXPECT_NEAR(p->values[CPointPair::kInnerX], 25.0, 1e-9);
  m->OffsetTime(2.0, true, true);
  EXPECT_EQ(count.calls, 1);
  EXPECT_EQ(p->curves[CPointPair::kInnerX].GetKeys()[1].time, 12.0);
  CPointPair* fixed = m->GetData()->m_active->currentSet->pairs.GetAt(1);
  EXPECT_EQ(fixed->curves[CPointPair::kInnerX].GetKeys()[0].time, 0.0);
  m->RemapTimes(CShift(), true, true, false);
  EXPECT_EQ(count.calls, 1);
  EXPECT_EQ(p->curves[CPointPair::kInnerX].GetKeys()[1].time, 24.0);
  m->Release();
  g_MaskChangeDistributor.RemoveListener(&count);
}

// "<shadermask>" around the contours inside a grading's layer; the reader
// stands on that element, and the grading goes on after it.
TEST(Integration, ShaderMaskInsideAGrading) {
  CMvShadingMask* m = Square(1, 2, 3, 4);
  m->GetData()->m_name = "layer <1>";
  CMvString text("<grading>\n  <layer>\n    <shadermask>\n");
  m->WriteContoursXML(text, 4, false);
  text += "    </shadermask>\n    <opacity>\"0.5\"</opacity>\n  </layer>\n</grading>\n";
  CMvXMLFile f;
  ASSERT_TRUE(f.Open(text, false));
  bool end = false;
  f.ReadNextTag(&end);  // grading
  f.ReadNextTag(&end);  // layer
  f.ReadNextTag(&end);  // shadermask
  ASSERT_TRUE(f.GetTag().IsEqualNoCase("shadermask"));
  CMvError* errors = nullptr;
  CMvShadingMask* r = CMvShadingMask::CreateFromXML(f, &errors);
  EXPECT_EQ(errors, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetData()->m_name, "layer <1>");
  EXPECT_FALSE(r->HasKeyframes());
  f.ReadNextTag(&end);
  EXPECT_TRUE(f.GetTag().IsEqualNoCase("opacity"));
  EXPECT_EQ(f.GetValue(), "0.5");
  r->Release();
  m->Release();
}

// A storage in string mode keeps a mask through its factory and writes it
// back as it read it.
TEST(Integration, StringModeStorageRoundTrip) {
  CMvShadingMask* m = Square(10.5, 20, 30, 40.25);
  CMvString mask;
  m->WriteXML(mask, 4);
  CMvString text = CMvString("<values>\n  <Grade>\n") + mask + "  </Grade>\n</values>\n";
  CMvString saved;
  {
    CMvStorageXMLFile st(&text, CMvString("values"), false);
    CMvShadingMask factory;
    ASSERT_TRUE(st.RegisterFactory(CMvString("Mask"), &factory));
    ASSERT_TRUE(st.Load());
    IMvXMLObject* o = st.FindObject(CMvString("Grade.Mask"));
    ASSERT_NE(o, nullptr);
    auto* read = dynamic_cast<CMvShadingMask*>(o);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetData()->m_active->currentSet->pairs.GetCount(), 4u);
    st.BindText(&saved);
    ASSERT_TRUE(st.Save(false));
    st.RegisterFactory(CMvString("Mask"), nullptr);
  }
  EXPECT_NE(std::string(saved.GetText()).find(std::string(mask.GetText()).substr(4, 200)), std::string::npos)
      << saved.GetText();
  m->Release();
}

}  // namespace

/*
 * Exercises CMvPanAndScan: how its five curves of scale, rotation and pan become a transformation
 * for each eye, how key edits stay in step across the curves, and how XML and undo records
 * preserve the state. Value edits act at the current time, so the tests call SetTime before them.
 * The XML helper collects the object, its optional floating window and crop, and any error in one
 * holder, which frees them when the test ends.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "tinctor/reframing/Mv2DTransformation.h"
#include "tinctor/reframing/MvFloatingWindow.h"
#include "tinctor/reframing/MvPanAndScan.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvXMLFile.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
std::string S(const CMvString& s) { return std::string(s.GetText(), s.GetLength()); }

struct SRef {
  CMvPanAndScan* p;
  explicit SRef(CMvPanAndScan* q) : p(q) {}
  ~SRef() {
    if (p) p->ReleaseReference();
  }
  CMvPanAndScan* operator->() const { return p; }
};

// Takes over whatever CreateFromXML hands out, each in its own way: the object and the window are
// reference counted and released, the crop and the error are deleted. Members stay null when
// nothing was delivered.
struct SRead {
  CMvPanAndScan* p = nullptr;
  CMvFloatingWindow* window = nullptr;
  SCropParameters* crop = nullptr;
  CMvError* error = nullptr;
  ~SRead() {
    if (p) p->ReleaseReference();
    if (window) window->ReleaseReference();
    delete crop;
    delete error;
  }
};

// Returns void because ASSERT can only leave a function without a result, so everything goes out
// through r. Turning a want flag off passes null in place of the address for that part.
void Read(const std::string& inner, SRead& r, bool wantWindow = true, bool wantCrop = true) {
  CMvXMLFile xml;
  ASSERT_TRUE(xml.Open(CMvString(("<panandscan>\n" + inner + "</panandscan>\n").c_str()), false));
  bool isEnd = false;
  xml.ReadNextTag(&isEnd);
  r.p = CMvPanAndScan::CreateFromXML(xml, wantWindow ? &r.window : nullptr, wantCrop ? &r.crop : nullptr, &r.error);
}

std::string Message(const CMvError* e) { return e ? S(e->GetMessage()) : std::string("(none)"); }

// A new object has no current time yet and reports DBL_MAX. While neutral it must leave a
// transformation bit for bit as it was, hence the memcmp.
TEST(PanAndScan, NewIsNeutralAndNamed) {
  SRef p(new CMvPanAndScan(12));
  EXPECT_EQ(S(p->GetName()), "*panscan" + std::to_string(p->GetUniqueId()));
  EXPECT_EQ(S(p->GetTransformationName()), "*xform" + std::to_string(p->GetUniqueId()));
  EXPECT_EQ(p->GetCurrentTime(), DBL_MAX);
  EXPECT_EQ(p->GetFirstKeyframeTime(), 12.0);
  EXPECT_EQ(p->Curve(CMvPanAndScan::kScaleX).GetInterpolation(), CMvAnimation::kNonOvershoot);
  CMv2DTransformation t;
  const i32 frame[2] = {1920, 1080};
  const double move[2] = {3, 4};
  t.Translate(move);
  const CMv2DTransformation before = t;
  p->ApplyToTransformation(t, 12, frame, 1.0, false);
  EXPECT_EQ(std::memcmp(&t.matrix, &before.matrix, sizeof t.matrix), 0);
  p->SetTime(12);
  // Setting a value ends neutrality even when it equals the default. The object is then applied
  // for real, but a scale of 1 changes nothing.
  p->SetValueAtCurrentTime(CMvPanAndScan::kScaleX, 1.0);
  EXPECT_FALSE(p->IsNeutral());
  CMv2DTransformation u;
  p->ApplyToTransformation(u, 12, frame, 1.0, false);
  EXPECT_TRUE(u.isIdentity);  // unit steps are no-ops
}

// 10 percent of 1920 is 192. With a mirrored pan each eye gets half, 96 to the left eye and -96 to
// the right. Vertical pan and rotation change sign, so 90 degrees becomes -pi/2, and a pan in
// pixels is multiplied by the pixel scale, 10 x 2 = 20. A mirrored scale is inverted for the right
// eye, 2 to 0.5, with 1e9 standing in for the inverse of 0.
TEST(PanAndScan, AppliesScaleRotationAndPanPerEye) {
  struct Case {
    const char* what;
    u32 curve;
    double value;
    bool percentX, mirrorPan, mirrorScale, right;
    double pixelScale;
    double tx, ty, sx, rotation;
  } cases[] = {
      {"pan x percent", CMvPanAndScan::kPanX, 10, true, false, false, false, 1, 192, 0, 1, 0},
      {"mirrored left", CMvPanAndScan::kPanX, 10, true, true, false, false, 1, 96, 0, 1, 0},
      {"mirrored right", CMvPanAndScan::kPanX, 10, true, true, false, true, 1, -96, 0, 1, 0},
      {"pan y", CMvPanAndScan::kPanY, 10, false, false, false, false, 1, 0, -10, 1, 0},
      {"pan x pixels", CMvPanAndScan::kPanX, 10, false, false, false, false, 2, 20, 0, 1, 0},
      {"rotation", CMvPanAndScan::kRotation, 90, false, false, false, false, 1, 0, 0, 1, -kPi / 2},
      {"mirrored scale", CMvPanAndScan::kScaleX, 2, false, false, true, true, 1, 0, 0, 0.5, 0},
      {"zero scale mirrored", CMvPanAndScan::kScaleX, 0, false, false, true, true, 1, 0, 0, 1e9, 0},
  };
  for (const Case& c : cases) {
    SRef p(new CMvPanAndScan(0));
    p->SetTime(0);
    p->panXPercent = c.percentX;
    p->mirrorRightEyePan = c.mirrorPan;
    p->mirrorRightEyeScale = c.mirrorScale;
    p->SetValueAtCurrentTime(CMvPanAndScan::ECurve(c.curve), c.value);
    CMv2DTransformation t;
    const i32 frame[2] = {1920, 1080};
    p->ApplyToTransformation(t, 0, frame, c.pixelScale, c.right);
    EXPECT_NEAR(t.matrix.m[6], c.tx, 1e-9) << c.what;
    EXPECT_NEAR(t.matrix.m[7], c.ty, 1e-9) << c.what;
    // The tolerance grows with the expected value, because an absolute 1e-9 would be finer than a
    // double can resolve near 1e9.
    EXPECT_NEAR(t.scaleX, c.sx, 1e-9 * c.sx) << c.what;
    EXPECT_NEAR(t.rotation, c.rotation, 1e-12) << c.what;
  }
}

// The constructor's key at 0 and the toggled one at 10 make two per curve. The curves must keep
// the same number of keys at the same times, so each edit is checked on all five.
TEST(PanAndScan, KeyOperationsOnAllFiveCurves) {
  SRef p(new CMvPanAndScan(0));
  p->SetTime(10);
  EXPECT_FALSE(p->HasKeyAtCurrentTime());
  p->ToggleKeyframe();  // keys with the current values
  EXPECT_TRUE(p->HasKeyAtCurrentTime());
  for (u32 c = 0; c < 5; ++c) EXPECT_EQ(p->Curve(c).GetKeyCount(), 2u) << c;
  p->ToggleKeyframe();  // flips the flag of the key at 10 on every curve
  for (u32 c = 0; c < 5; ++c) EXPECT_TRUE(p->Curve(c).GetKeys()[1].interpolateInto) << c;
  double hold = -1;
  EXPECT_TRUE(p->GetHoldStart(&hold));  // at the last key: held from there
  EXPECT_EQ(hold, 10.0);
  p->SetTime(5);
  // Between 0 and 10 the values are moving, because the flag of the key at 10 was just switched
  // on, so there is no hold to report.
  EXPECT_FALSE(p->GetHoldStart(&hold));  // the next key interpolates into it
  u32 kind = 7;
  EXPECT_EQ(p->GetNextKeyframeTime(0, &kind), 10.0);
  EXPECT_EQ(kind, 0u);
  // With no later key the answer is the asked time minus 1, here 10 - 1 = 9. A result below the
  // question therefore means none was found.
  EXPECT_EQ(p->GetNextKeyframeTime(10, &kind), 9.0);
  // Both keys move, from 0 and 10 to 5 and 15, which is why the delete below is made at 15.
  p->OffsetTimes(5, true);
  EXPECT_EQ(p->GetFirstKeyframeTime(), 5.0);
  p->SetTime(15);
  p->DeleteCurrentKeyframe();
  EXPECT_FALSE(p->HasKeyAtCurrentTime());
  for (u32 c = 0; c < 5; ++c) EXPECT_EQ(p->Curve(c).GetKeyCount(), 1u) << c;
  SRef q(new CMvPanAndScan(0));
  // A single key counts as a constant and not as animation, so the offset leaves it at 0.
  q->OffsetTimes(3, true);  // one key at 0: not animated
  EXPECT_EQ(q->GetFirstKeyframeTime(), 0.0);
  q->SetTime(4);
  q->SetValueAtCurrentTime(CMvPanAndScan::kPanX, 8);
  // Whatever was keyed, one key remains at the first key's time and holds the value seen at the
  // current time. The current time, 4, is therefore not on a key afterwards.
  q->RemoveAnimation();
  EXPECT_EQ(q->Curve(CMvPanAndScan::kPanX).GetKeyCount(), 1u);
  EXPECT_EQ(q->Curve(CMvPanAndScan::kPanX).GetKeys()[0].time, 0.0);
  EXPECT_NEAR(q->Curve(CMvPanAndScan::kPanX).GetKeys()[0].value, q->Curve(3).Evaluate(4), 1e-12);
  EXPECT_FALSE(q->HasKeyAtCurrentTime());
}

// Baking writes the mirroring into the keys themselves: pan 4 becomes -4, scale 4 becomes 0.25 and
// scale 0 becomes 1e9. The flags must be cleared in the same step, or the mirroring would be
// applied again on top of the changed keys.
TEST(PanAndScan, BakingMirrorsNegatesAndInvertsKeys) {
  SRef p(new CMvPanAndScan(0));
  p->SetTime(0);
  p->SetValueAtCurrentTime(CMvPanAndScan::kPanX, 4);
  p->SetValueAtCurrentTime(CMvPanAndScan::kScaleY, 4);
  p->SetValueAtCurrentTime(CMvPanAndScan::kScaleX, 0);
  p->mirrorRightEyePan = p->mirrorRightEyeScale = 1;
  p->BakeMirrorFlags();
  EXPECT_EQ(p->Curve(CMvPanAndScan::kPanX).GetKeys()[0].value, -4.0);
  EXPECT_EQ(p->Curve(CMvPanAndScan::kScaleX).GetKeys()[0].value, 1e9);
  EXPECT_EQ(p->Curve(CMvPanAndScan::kScaleY).GetKeys()[0].value, 0.25);
  EXPECT_FALSE(p->mirrorRightEyePan);
  EXPECT_FALSE(p->mirrorRightEyeScale);
}

TEST(PanAndScanXml, ReadsNeutralityConstraintsAndUprightWindows) {
  {
    SRead r;
    // One set of default values without a time reads as neutral, the same state a new object
    // starts in.
    Read("<transformation>\"1,1,0,0,0\"</transformation>", r);
    ASSERT_NE(r.p, nullptr) << Message(r.error);
    EXPECT_TRUE(r.p->IsNeutral());
  }
  {
    SRead r;
    // Keys are separated by semicolons and carry their time after the @, so scaleX goes from 1 at
    // 0 to 2 at 5 and the object is not neutral. A pan constraint of 7 falls back to 0 while a
    // scale constraint of 4 is kept.
    Read("<TRANSFORMATION>\"1,1,0,0,0@0;2,1,0,0,0@5\"</TRANSFORMATION><panconstraint>\"7\"</panconstraint>"
         "<scaleconstraint>\"4\"</scaleconstraint><panxpercent>\"yes\"</panxpercent><junk><a>\"1\"</a></junk>"
         "<floatingwindow><lefteye><topleft>\"3\"</topleft><bottomleft>\"7\"</bottomleft></lefteye></floatingwindow>"
         "<crop>\"L10\"</crop>",
         r);
    ASSERT_NE(r.p, nullptr) << Message(r.error);
    EXPECT_FALSE(r.p->IsNeutral());
    EXPECT_EQ(r.p->GetPanConstraint(), 0u);
    EXPECT_EQ(r.p->GetScaleConstraint(), 4u);
    EXPECT_TRUE(r.p->panXPercent);
    ASSERT_NE(r.window, nullptr);
    // The window gives 3 for the top left and 7 for the bottom left, and corner 1 has to read 3.
    EXPECT_EQ(r.window->Corner(1).Evaluate(0), 3.0);
    ASSERT_NE(r.crop, nullptr);
    EXPECT_EQ(r.crop->left.value, 10.0);
  }
}

// The first case has no transformation, which is the one element that cannot be left out. In the
// second the crop, the window and the transformation have all been read before the duplicate turns
// up, so the reader must undo deliveries it has already made.
TEST(PanAndScanXml, FailuresReportAndHandOutNothing) {
  struct Case {
    const char* inner;
    const char* key;
  } cases[] = {
      {"<panconstraint>\"1\"</panconstraint>", "Incomplete pan & scan definition"},
      {"<crop>\"L5\"</crop><floatingwindow></floatingwindow><transformation>\"1,1,0,0,0\"</transformation>"
       "<floatingwindow></floatingwindow>",
       "Duplicate <floatingwindow> tag"},
      {"<crop>\"L5\"</crop><floatingwindow><lefteye><topleft>\"a:b:1@0\"</topleft></lefteye></floatingwindow>",
       "Invalid <floatingwindow> definition"},
  };
  for (const Case& c : cases) {
    SRead r;
    Read(c.inner, r);
    EXPECT_EQ(r.p, nullptr) << c.inner;
    EXPECT_EQ(r.window, nullptr) << c.inner;  // what it had handed out is taken back
    EXPECT_EQ(r.crop, nullptr) << c.inner;
    ASSERT_NE(r.error, nullptr) << c.inner;
    EXPECT_NE(Message(r.error).find(c.key), std::string::npos) << Message(r.error);
  }
}

// A bad crop is reported and reading goes on; a later failure chains after it.
TEST(PanAndScanXml, ReportsChain) {
  SRead r;
  Read("<crop>\"Q\"</crop>", r);
  EXPECT_EQ(r.p, nullptr);
  ASSERT_NE(r.error, nullptr);
  EXPECT_NE(Message(r.error).find("Invalid crop definition in pan & scan: "), std::string::npos) << Message(r.error);
  // The head is the crop's report and its one child comes from the missing transformation.
  EXPECT_EQ(r.error->GetChildCount(), 1u);
  SRead ok;
  // With a transformation present the same bad crop still yields an object, so a filled error slot
  // does not mean that reading failed.
  Read("<crop>\"Q\"</crop><transformation>\"1,1,0,0,0\"</transformation>", ok);
  EXPECT_NE(ok.p, nullptr);
  EXPECT_NE(ok.error, nullptr);
}

// Curves read short get keys at scaleX's times: one key index names one
// moment on all five curves.
TEST(PanAndScanXml, ReadCurvesTakeScaleXsKeyTimes) {
  SRead r;
  // The middle key gives scaleX alone, yet the other four curves must have a key at 10 as well.
  Read("<transformation>\"1,1,0,0,0@0;2@10;3,1,0,7,0@20\"</transformation>", r);
  ASSERT_NE(r.p, nullptr) << Message(r.error);
  for (u32 c = 0; c < 5; ++c) {
    ASSERT_EQ(r.p->Curve(c).GetKeyCount(), 3u) << c;
    EXPECT_EQ(r.p->Curve(c).GetKeys()[1].time, 10.0) << c;
  }
  r.p->mirrorRightEyeScale = 1;
  r.p->BakeMirrorFlags();
  // Inverting the scaleY value of 1 at time 20 gives 1 again, so the third key has to line up with
  // scaleX's third key.
  EXPECT_EQ(r.p->Curve(CMvPanAndScan::kScaleY).GetKeys()[2].value, 1.0);
  r.p->DeleteKeyframe(10);
  EXPECT_EQ(r.p->Curve(CMvPanAndScan::kPanX).GetKeyCount(), 2u);
  // After the key at 10 is gone the one from 20 moves up to index 1, and its pan of 7 must be
  // unharmed.
  EXPECT_EQ(r.p->Curve(CMvPanAndScan::kPanX).GetKeys()[1].value, 7.0);
}

TEST(PanAndScanXml, WriterElementsAndRoundTrip) {
  SRef p(new CMvPanAndScan(0));
  p->SetTime(0);
  p->SetValueAtCurrentTime(CMvPanAndScan::kRotation, 12.5);
  p->SetTime(24);
  p->SetValueAtCurrentTime(CMvPanAndScan::kPanY, -3);
  p->ToggleKeyframe();
  p->panConstraint = 2;
  p->mirrorRightEyePanV = 1;
  SCropParameters crop;
  crop.top.Set(8, false);
  CMvString out;
  p->WriteXML(out, 4, true, &crop);
  const std::string text = S(out);
  // The text starts directly with the transformation: the writer leaves the enclosing panandscan
  // tags to its caller, and the Read helper adds them.
  EXPECT_EQ(text.rfind("    <transformation>\"", 0), 0u) << text;
  EXPECT_NE(text.find("    <crop>\""), std::string::npos);
  EXPECT_NE(text.find("    <panconstraint>\"2\"</panconstraint>\n"), std::string::npos);
  EXPECT_NE(text.find("    <mirrorrighteyepanv>\"1\"</mirrorrighteyepanv>\n"), std::string::npos);
  EXPECT_EQ(text.find("floatingwindow"), std::string::npos);
  SRead r;
  Read(text, r);
  ASSERT_NE(r.p, nullptr) << Message(r.error);
  // Comparing the curves as text covers key times, values and flags together, as far as the file
  // format carries them.
  for (u32 c = 0; c < 5; ++c) EXPECT_EQ(S(r.p->Curve(c).ToString()), S(p->Curve(c).ToString())) << c;
  EXPECT_EQ(r.p->GetPanConstraint(), 2u);
  EXPECT_TRUE(r.p->mirrorRightEyePanV);
  ASSERT_NE(r.crop, nullptr);
  EXPECT_EQ(r.crop->top.value, 8.0);
  CMvString plain;
  // Without the flag and without a crop, neither constraints nor a crop element may appear, not
  // even empty ones.
  p->WriteXML(plain, 0, false, nullptr);
  EXPECT_EQ(S(plain).find("crop"), std::string::npos);
  EXPECT_EQ(S(plain).find("constraint"), std::string::npos);
}

// An undo record of an unrelated type with each byte set to 0x7F. If a restore skipped the type
// check, the pan and the scale constraint would no longer be 5 and 3.
class CForeignRecord : public CMvUndoData {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  CForeignRecord() {
    AddTypeId(ClassTypeId());
    std::memset(bytes, 0x7F, sizeof bytes);
  }
  u32 GetMemorySize() override { return sizeof *this; }
  unsigned char bytes[2048];
};

// Changes one curve value and one plain field after saving, so the record has to bring back both
// kinds of state. The caller releases the record it was given.
TEST(PanAndScanUndo, CopiesRestoreAndForeignRecordsAreIgnored) {
  SRef p(new CMvPanAndScan(0));
  p->SetTime(0);
  p->SetValueAtCurrentTime(CMvPanAndScan::kPanX, 5);
  p->scaleConstraint = 3;
  CMvUndoData* saved = p->GetUndoData();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetMemorySize(), 416u + 5u * (64u + 40u));
  p->SetValueAtCurrentTime(CMvPanAndScan::kPanX, 1);
  p->scaleConstraint = 0;
  p->RestoreUndoData(saved);
  EXPECT_EQ(p->Curve(CMvPanAndScan::kPanX).Evaluate(0), 5.0);
  EXPECT_EQ(p->GetScaleConstraint(), 3u);
  saved->ReleaseReference();
  CForeignRecord* other = new CForeignRecord();
  // The restored values must survive this call unchanged, since a record of the wrong type is
  // ignored as a whole.
  p->RestoreUndoData(other);
  EXPECT_EQ(p->Curve(CMvPanAndScan::kPanX).Evaluate(0), 5.0);
  EXPECT_EQ(p->GetScaleConstraint(), 3u);
  other->ReleaseReference();
}

}  // namespace

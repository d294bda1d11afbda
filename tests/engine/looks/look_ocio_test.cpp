// Look files and CDL import against OpenColorIO: the CDL forms OpenColorIO
// writes (and hand-written ones) read to the values of its own CDL reader,
// and a look written with a test baker read back by its ".look" reader.
#include <OpenColorIO/OpenColorIO.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grading_test_folder.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvLookFiles.h"
#include "tinctor/looks/MvShaderParamStorage.h"

namespace OCIO = OCIO_NAMESPACE;
using Tinctor::CMvGradingParamStorage;
using Tinctor::CMvShaderParamStorage;

namespace {

// Gives a test its own directory and removes it with its contents on destruction, so files must be
// read while the object is alive.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/looks_ocio_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct SCdl {
  double slope[3], offset[3], power[3], sat;
};

// The values include negative offsets, saturation on both sides of 1 and a third, which has no
// finite decimal form and so produces a long number in the written text.
const SCdl kCorrections[] = {
    {{1.1, 0.95, 1.0 / 3.0}, {0.01, -0.02, 0.125}, {0.9, 1.2, 1.0}, 0.85},
    {{0.5, 2.0, 1.0}, {0.0, 0.1, -0.1}, {1.0, 1.0, 2.2}, 1.3},
};

// Writes the corrections, with ids, through OpenColorIO's group writer.
std::string WriteWithOcio(const char* format, int count) {
  OCIO::ConfigRcPtr config = OCIO::Config::CreateRaw()->createEditableCopy();
  OCIO::GroupTransformRcPtr group = OCIO::GroupTransform::Create();
  // count may not exceed the two entries of kCorrections. The ids run shot_0, shot_1, so none of
  // them equals the "0" that ExpectSameAsOcio asks for.
  for (int i = 0; i < count; ++i) {
    OCIO::CDLTransformRcPtr cdl = OCIO::CDLTransform::Create();
    cdl->setSlope(kCorrections[i].slope);
    cdl->setOffset(kCorrections[i].offset);
    cdl->setPower(kCorrections[i].power);
    cdl->setSat(kCorrections[i].sat);
    cdl->setID(("shot_" + std::to_string(i)).c_str());
    cdl->setFirstSOPDescription("first");
    group->appendTransform(cdl);
  }
  std::ostringstream out;
  group->write(config, format, out);
  return out.str();
}

// Compares two readers of the same text, not the text with kCorrections, so rounding done by the
// writer does not matter and exact equality can be demanded.
void ExpectSameAsOcio(const CMvShaderParamStorage& l, const std::string& file, const char* what) {
  // No correction in these files has the id "0", so OpenColorIO takes it as an index and returns
  // the first one. The importer must therefore also pick the first of several.
  OCIO::CDLTransformRcPtr ref = OCIO::CDLTransform::CreateFromFile(file.c_str(), "0");
  double s[3], o[3], p[3];
  ref->getSlope(s);
  ref->getOffset(o);
  ref->getPower(p);
  const char* axes[3] = {"X", "Y", "Z"};
  for (int a = 0; a < 3; ++a) {
    // The axes are upper case here while later tests ask for "slope.z", so the lookup has to
    // accept both spellings. No correction contains -9, so that number cannot pass for a value
    // that was read.
    EXPECT_EQ(l.FindParameter(std::string("slope.") .append(axes[a]).c_str())->GetDouble(-9), s[a]) << what << a;
    EXPECT_EQ(l.FindParameter(std::string("offset.").append(axes[a]).c_str())->GetDouble(-9), o[a]) << what << a;
    EXPECT_EQ(l.FindParameter(std::string("power.") .append(axes[a]).c_str())->GetDouble(-9), p[a]) << what << a;
  }
  EXPECT_EQ(l.FindParameter("saturation")->GetDouble(-9), ref->getSat()) << what;
}

TEST(CdlImport, FilesWrittenByOpenColorIO) {
  TempDir dir;
  struct Row {
    const char* format;
    const char* file;
    int count;
  } rows[] = {
      {"ColorCorrection", "one.cc", 1},
      {"ColorDecisionList", "two.cdl", 2},
      {"ColorCorrectionCollection", "two.ccc", 2},
  };
  for (const Row& r : rows) {
    const std::string text = WriteWithOcio(r.format, r.count);
    const std::string path = dir.File(r.file);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // either reader opens it.
    std::ofstream(path) << text;
    // A ".ccc" is not a file form of the importer: it is passed as text.
    const bool asText = std::string(r.file).ends_with(".ccc");
    CMvShaderParamStorage* l = Tinctor::ImportCDL(asText ? CMvString(text.c_str()) : CMvString(path.c_str()));
    ASSERT_NE(l, nullptr) << r.file << "\n" << text;
    EXPECT_EQ(std::string(l->GetName()), "ASC-Combined");
    ExpectSameAsOcio(*l, path, r.file);
    // The caller owns the storage that ImportCDL returns and has to delete it.
    delete l;
  }
}

TEST(CdlImport, HandWritten) {
  TempDir dir;
  const std::string first =
      "<ColorCorrection id=\"a\">\n <SOPNode>\n  <Slope>1.5 0.75 1.25</Slope>\n  <Offset>0.1 0 -0.05</Offset>\n"
      "  <Power>1 1.1 0.9</Power>\n </SOPNode>\n <SatNode><Saturation>0.7</Saturation></SatNode>\n</ColorCorrection>\n";
  // The slope of 9 differs from every value in the first correction, so reading the wrong or the
  // last entry would show up at once.
  const std::string second =
      "<ColorCorrection id=\"b\"><SOPNode><Slope>9 9 9</Slope><Offset>0 0 0</Offset><Power>1 1 1</Power>"
      "</SOPNode></ColorCorrection>\n";
  const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ColorCorrectionCollection xmlns=\"urn:ASC:CDL:v1.01\">\n" +
                           first + second + "</ColorCorrectionCollection>\n";
  std::ofstream(dir.File("hand.ccc")) << text;
  // The importer gets the text itself, while OpenColorIO reads the same content from hand.ccc,
  // since its reader takes a path.
  CMvShaderParamStorage* l = Tinctor::ImportCDL(text.c_str());
  ASSERT_NE(l, nullptr);
  ExpectSameAsOcio(*l, dir.File("hand.ccc"), "hand");
  delete l;
  // Upper-case extension reads the file; no SatNode gives 1.0.
  std::ofstream(dir.File("NOSAT.CDL")) << "<ColorDecisionList><ColorDecision><ColorCorrection>"
                                           "<SOPNode><Slope>2 2 2</Slope></SOPNode></ColorCorrection>"
                                           "</ColorDecision></ColorDecisionList>";
  l = Tinctor::ImportCDL(dir.File("NOSAT.CDL").c_str());
  ASSERT_NE(l, nullptr);
  // The argument 0 differs from the expected 1.0, so the result has to come from the stored
  // parameter.
  EXPECT_EQ(l->FindParameter("saturation")->GetDouble(0), 1.0);
  EXPECT_EQ(l->FindParameter("slope.z")->GetDouble(0), 2.0);
  delete l;
  // A path of another kind is taken as text.
  EXPECT_EQ(Tinctor::ImportCDL(dir.File("hand.xml").c_str()), nullptr);
  // An element that is never closed yields null, and so does a .cc path with no file behind it.
  EXPECT_EQ(Tinctor::ImportCDL("<ColorCorrection>"), nullptr);
  EXPECT_EQ(Tinctor::ImportCDL(dir.File("missing.cc").c_str()), nullptr);
}

TEST(CdlImport, SlopeOfTwoNumbers) {
  TempDir dir;
  const std::string text =
      "<ColorCorrection id=\"x\"><SOPNode><Slope>1.2 0.8</Slope><Offset>0 0 0</Offset><Power>1 1 1</Power>"
      "</SOPNode></ColorCorrection>";
  const std::string path = dir.File("short.cc");
  std::ofstream(path) << text;
  // OpenColorIO refuses it; the importer reads the missing axis as 1.0.
  EXPECT_ANY_THROW(OCIO::CDLTransform::CreateFromFile(path.c_str(), "0"));
  CMvShaderParamStorage* l = Tinctor::ImportCDL(path.c_str());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->FindParameter("slope.x")->GetDouble(0), 1.2);
  EXPECT_EQ(l->FindParameter("slope.y")->GetDouble(0), 0.8);
  // The third axis becomes the neutral 1.0; it neither repeats the last number, 0.8, nor falls to
  // 0.
  EXPECT_EQ(l->FindParameter("slope.z")->GetDouble(0), 1.0);
  delete l;
}

// The bake the compositing engine installs, here the identity lattice.
float* IdentityBake(const CMvGradingParamStorage&, bool is3D, u32 size, float* data, i32, const CMvString&,
                    const CMvList<Tinctor::CMv3DLUT>*) {
  // Only 3D requests are served. A size below 2 has no interval between lattice points, and size 1
  // would divide by zero in step.
  if (!is3D || size < 2) return nullptr;
  // Without a buffer from the caller a new array is returned, which the caller then has to release
  // with delete[]. The size_t cast keeps the product from being computed in 32 bits.
  if (!data) data = new float[size_t(size) * size * size * 3];
  const float step = 1.0f / float(size - 1);
  std::vector<float> v(size);
  float t = 0;
  // Repeated addition is exact when step is a power of two: size 17 gives 1/16, and the last entry
  // is exactly 1. Other sizes may accumulate rounding.
  for (u32 i = 0; i < size; ++i, t += step) v[i] = t;
  float* p = data;
  // Red varies fastest and blue slowest, so the entry for (r, g, b) starts at float 3 * (r + size
  // * (g + size * b)).
  for (u32 b = 0; b < size; ++b)
    for (u32 g = 0; g < size; ++g)
      for (u32 r = 0; r < size; ++r) {
        *p++ = v[r];
        *p++ = v[g];
        *p++ = v[b];
      }
  return data;
}

TEST(LookOcio, BakedLutReadByOpenColorIO) {
  TempDir dir;
  CMvGradingParamStorage g;
  auto* l = new CMvShaderParamStorage;
  l->SetName("Primary");
  l->SetParameter("Gain", 1.5, "1");
  g.AddShader(l);
  CMvString look;
  // The bake hook is shared state outside the test, so it is cleared first to get the case without
  // a baker, and cleared again after the second write so that later tests do not inherit
  // IdentityBake.
  Tinctor::SetGradingBakeHook(nullptr);
  Tinctor::WriteLook(g, look, nullptr, 5);
  EXPECT_EQ(std::string(look).find("<LUT>"), std::string::npos);  // no baker, no LUT
  Tinctor::SetGradingBakeHook(&IdentityBake);
  const u32 n = 17;
  Tinctor::WriteLook(g, look, nullptr, n);
  Tinctor::SetGradingBakeHook(nullptr);
  const std::string text = look.GetText();
  // 17^3 entries of 12 bytes in lines of 64 hex digits.
  const size_t data = text.find("<data>\"");
  ASSERT_NE(data, std::string::npos);
  size_t digits = 0;
  // Starts behind the seven characters of the tag and its opening quote and runs to the closing
  // quote. Line breaks and other spacing are not counted.
  for (size_t i = data + 7; text[i] != '"'; ++i)
    if (std::isxdigit(static_cast<unsigned char>(text[i]))) ++digits;
  // Each entry is three floats of four bytes, two digits per byte: 4913 entries give 117912
  // digits.
  EXPECT_EQ(digits, size_t(n) * n * n * 12 * 2);
  const std::string path = dir.File("baked.look");
  std::ofstream(path) << text;

  OCIO::ConfigRcPtr config = OCIO::Config::CreateRaw()->createEditableCopy();
  OCIO::FileTransformRcPtr ft = OCIO::FileTransform::Create();
  ft->setSrc(path.c_str());
  ft->setInterpolation(OCIO::INTERP_LINEAR);
  OCIO::ConstCPUProcessorRcPtr cpu = config->getProcessor(ft)->getDefaultCPUProcessor();
  std::vector<float> lattice(size_t(n) * n * n * 3);
  // Filling a buffer owned by the vector means no array is allocated, so the returned pointer can
  // be ignored.
  IdentityBake(g, true, n, lattice.data(), 0, CMvString(), nullptr);
  double worst = 0;
  // Each pixel lies exactly on a lattice point, so interpolation has nothing to blend and the
  // output must equal the input. Swapped axes would show: (1/16, 0, 0) would come back as (0, 0,
  // 1/16). The Gain of 1.5 has no effect because IdentityBake ignores the grading it is given.
  for (size_t i = 0; i < lattice.size(); i += 3) {
    float px[3] = {lattice[i], lattice[i + 1], lattice[i + 2]};
    cpu->applyRGB(px);
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(double(px[c]) - lattice[i + c]));
  }
  EXPECT_LE(worst, 1e-6);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "MvMaskFill.h"
#include "raster_lines.h"
#include "tinctor/masks/MvShadingMask.h"

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;
using SVertexPair = CContour::SVertexPair;
using SSpan = CContour::SSpan;

namespace {

using masks_test::kUntouched;
using masks_test::Raster;

CContour* First(CMvShadingMask& m) { return m.GetData()->GetAt(0); }

std::vector<CPointPair*> Pairs(CContour* c) {
  std::vector<CPointPair*> v;
  for (CMvListNode* n = c->currentSet->pairs.GetHeadPosition(); n; n = n->next)
    v.push_back(CMvList<CPointPair>::ItemOf(n));
  return v;
}

std::vector<SVertexPair*> Vertices(CContour* c) {
  std::vector<SVertexPair*> v;
  for (CMvListNode* n = c->vertices.GetHeadPosition(); n; n = n->next) v.push_back(CMvList<SVertexPair>::ItemOf(n));
  return v;
}

// A ring of point pairs; outer offsets given per point (0: no band).
void AddRing(CContour* c, const std::vector<std::array<double, 4>>& pts) {
  for (const auto& p : pts) {
    auto* pp = new CPointPair(CMv2Vector(p[0], p[1]), 0.0);
    if (p[2] != p[0] || p[3] != p[1]) {
      pp->values[CPointPair::kOuterX] = p[2];
      pp->values[CPointPair::kOuterY] = p[3];
      pp->detached = true;
      pp->SetKeys(0.0);
    }
    c->currentSet->pairs.AddTail(pp);
  }
  c->InvalidateOutline();
}

TEST(Shapes, VignetteOn100x50) {
  CMvShadingMask m(CMvShadingMask::kVignette);
  m.m_feather = 0;
  const u32 size[2] = {100, 50};
  m.BuildShapes(size);
  std::vector<CPointPair*> p = Pairs(First(m));
  ASSERT_EQ(p.size(), 4u);
  const double want[4][4] = {{99.75, 25, 100.25, 25}, {50, 0.25, 50, -0.25}, {0.25, 25, -0.25, 25}, {50, 49.75, 50, 50.25}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(p[i]->values[CPointPair::kInnerX], want[i][0], 1e-12) << i;
    EXPECT_NEAR(p[i]->values[CPointPair::kInnerY], want[i][1], 1e-12) << i;
    EXPECT_NEAR(p[i]->values[CPointPair::kOuterX], want[i][2], 1e-12) << i;
    EXPECT_NEAR(p[i]->values[CPointPair::kOuterY], want[i][3], 1e-12) << i;
    EXPECT_TRUE(p[i]->detached && p[i]->spline && p[i]->smooth);
  }
  const double k = (std::sqrt(0.5) - 0.5) * 4 / 3;
  EXPECT_NEAR(p[0]->values[CPointPair::kInnerPrevY], k * 24.75, 1e-12);
  EXPECT_NEAR(p[1]->values[CPointPair::kOuterNextX], -k * 50.25, 1e-12);
  EXPECT_EQ(m.m_referenceWidth, 100);
  // A change below 1e-9 does not rebuild: the same point pairs stay.
  m.m_midpoint += 5e-10;
  m.BuildShapes(size);
  EXPECT_EQ(Pairs(First(m))[0], p[0]);
}

TEST(Shapes, RoundedRectangleAndStadiumOn1920x1080) {
  struct SCase {
    double roundness;
    size_t points;
    double firstInner[2];
  };
  // -100: R = 96, f = 0.01 * 96; -10: R = 873.6 >= 540, stadium with f = 0.01 * 540.
  const SCase cases[] = {{-100, 8, {1920 - 0.96, 1080 - 96}}, {-10, 6, {1920 - 873.6, 1080 - 5.4}}};
  for (const SCase& c : cases) {
    CMvShadingMask m(CMvShadingMask::kVignette);
    m.m_roundness = c.roundness;
    m.m_feather = 0;
    const u32 size[2] = {1920, 1080};
    m.BuildShapes(size);
    std::vector<CPointPair*> p = Pairs(First(m));
    ASSERT_EQ(p.size(), c.points) << c.roundness;
    EXPECT_NEAR(p[0]->values[CPointPair::kInnerX], c.firstInner[0], 1e-9) << c.roundness;
    EXPECT_NEAR(p[0]->values[CPointPair::kInnerY], c.firstInner[1], 1e-9) << c.roundness;
  }
}

TEST(Shapes, PresetsBecomeFreeContours) {
  struct SCase {
    u32 kind;
    bool detached;
  };
  for (SCase c : {SCase{CMvShadingMask::kSquare, false}, SCase{CMvShadingMask::kCircle, false},
                  SCase{CMvShadingMask::kFeatheredEllipse, true}}) {
    CMvShadingMask m(c.kind);
    m.m_referenceWidth = 200;
    m.m_referenceHeight = 100;
    const i32 rect[4] = {0, 0, 200, 100};
    m.PrepareRaster(rect, false);
    EXPECT_EQ(m.GetKind(), 0u);
    std::vector<CPointPair*> p = Pairs(First(m));
    ASSERT_EQ(p.size(), 4u);
    bool anyBand = false;
    for (SVertexPair* v : Vertices(First(m)))
      anyBand |= v->innerX != v->outerX || v->innerY != v->outerY;
    EXPECT_EQ(anyBand, c.detached) << c.kind;
  }
}

TEST(Flatten, LinearPointsGiveOneVertexEachFromTheSecond) {
  CMvShadingMask m;
  AddRing(First(m), {{0, 0, 0, 0}, {10, 0, 10, 0}, {10, 10, 10, 10}, {0, 10, 0, 10}});
  First(m)->Flatten();
  std::vector<SVertexPair*> v = Vertices(First(m));
  ASSERT_EQ(v.size(), 4u);
  const double want[4][2] = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i]->innerX, want[i][0]);
    EXPECT_EQ(v[i]->innerY, want[i][1]);
  }
  EXPECT_EQ(First(m)->bounds[2], 10);
  // A straight segment with the spline flag but no tangents gets no vertices.
  for (CPointPair* p : Pairs(First(m))) p->spline = true;
  First(m)->InvalidateOutline();
  First(m)->Flatten();
  EXPECT_EQ(First(m)->vertices.GetCount(), 4u);
}

// Huge tangents would make 4^9 vertices a segment; the contour's budget
// stops the subdivision.
TEST(Flatten, SubdivisionStopsAtTheBudget) {
  CMvShadingMask m;
  CContour* c = First(m);
  AddRing(c, {{0, 0, 0, 0}, {1e13, 0, 1e13, 0}});
  for (CPointPair* p : Pairs(c)) {
    p->spline = true;
    p->values[CPointPair::kInnerNextY] = 1e14;
    p->values[CPointPair::kInnerPrevY] = -1e14;
  }
  c->Flatten();
  EXPECT_LE(c->vertices.GetCount(), CContour::kVertexBudget);
  EXPECT_GT(c->vertices.GetCount(), 1000u);
}

TEST(Tessellate, AreaOfSquareAndConcaveRing) {
  CMvShadingMask m;
  AddRing(First(m), {{0, 0, 0, 0}, {10, 0, 10, 0}, {10, 10, 10, 10}, {0, 10, 0, 10}});
  EXPECT_NEAR(First(m)->Area(), 100.0, 1e-9);
  CMvShadingMask l;
  AddRing(First(l), {{0, 0, 0, 0}, {20, 0, 20, 0}, {20, 10, 20, 10}, {10, 10, 10, 10}, {10, 20, 10, 20}, {0, 20, 0, 20}});
  EXPECT_NEAR(First(l)->Area(), 300.0, 1e-9);
  EXPECT_GT(First(l)->primitives.GetCount(), 0u);
}

TEST(Profile, Table) {
  // weight, exponent, band value -> coverage
  struct SCase {
    float w, e, v, want;
  };
  auto ref = [](float w, float e, float v) {
    const float g = 2 * e + 1, p = std::pow(v, g), q = std::pow(1 - v, g);
    const float lo = std::fmin(1.f, std::fmax(0.f, 2 * w - 1)), hi = std::fmin(1.f, std::fmax(0.f, 2 * w));
    return ((hi - lo) * v + lo) * (1 - q - p) + p;
  };
  std::vector<SCase> cases;
  for (float w : {0.f, 0.5f, 1.f})
    for (float e : {0.f, 1.f})
      for (float v : {0.f, 0.5f, 1.f}) cases.push_back({w, e, v, ref(w, e, v)});
  // Spot values: defaults give 0.5 halfway; weight 0 is v^g, weight 1 is 1 - (1 - v)^g.
  EXPECT_FLOAT_EQ(ref(0.5f, 1.f, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(ref(0.f, 1.f, 0.5f), 0.125f);
  EXPECT_FLOAT_EQ(ref(1.f, 0.f, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(ref(1.f, 1.f, 0.5f), 0.875f);
  for (const SCase& c : cases) {
    const SSpan s{0.f, c.v, c.e, c.w, 0, 10.f, c.v, c.e, c.w, 0};
    EXPECT_FLOAT_EQ(CContour::SpanProfile(s, 5.f), c.want) << c.w << " " << c.e << " " << c.v;
    // The ends are interpolated: at the left end the left values count.
    const SSpan t{0.f, c.v, c.e, c.w, 0, 10.f, 0.f, 0.f, 0.f, 0};
    EXPECT_FLOAT_EQ(CContour::SpanProfile(t, 0.f), c.want);
  }
}

TEST(Raster, SpanRecordsOfABandedSquare) {
  CMvShadingMask m;
  AddRing(First(m), {{10, 10, 5, 5}, {20, 10, 25, 5}, {20, 20, 25, 25}, {10, 20, 5, 25}});
  const i32 rect[4] = {0, 0, 30, 30};
  m.PrepareRaster(rect, false);
  std::vector<float> row(30, kUntouched);
  m.RasterizeLine(15.0, 0.0, 30.0, 30, 0, row.data(), false);
  const SSpan want[2] = {{5.f, 0.f, 1.f, 0.5f, 0, 10.f, 1.f, 1.f, 0.5f, 1},
                         {20.f, 1.f, 1.f, 0.5f, 1, 25.f, 0.f, 1.f, 0.5f, 0}};
  CContour* c = First(m);
  ASSERT_EQ(c->spanCount, 2u);
  EXPECT_EQ(std::memcmp(c->spans, want, sizeof want), 0);
  EXPECT_EQ(row[4], kUntouched);
  EXPECT_EQ(row[5], kUntouched);  // coverage 0 on the outer outline: not written
  EXPECT_FLOAT_EQ(row[7], CContour::SpanProfile(want[0], 7.f));
  EXPECT_FLOAT_EQ(row[12], 1.f);
  EXPECT_FLOAT_EQ(row[22], CContour::SpanProfile(want[1], 22.f));
  EXPECT_EQ(row[26], kUntouched);
  // Halfway through the band with the default falloff: exactly 0.5.
  std::vector<float> half(60, kUntouched);
  m.RasterizeLine(15.0, 0.0, 30.0, 60, 0, half.data(), false);
  EXPECT_FLOAT_EQ(half[15], 0.5f);
  // Collect mode writes no pixel and hands the same records to the GPU array.
  const i32 all[4] = {0, 0, 30, 30};
  m.PrepareRaster(all, true);
  std::vector<float> none(30, kUntouched);
  m.RasterizeLine(15.0, 0.0, 30.0, 30, 0, none.data(), true);
  EXPECT_EQ(none, std::vector<float>(30, kUntouched));
  EXPECT_EQ(m.m_spanCount, 2u);
  EXPECT_EQ(std::memcmp(m.GetGpuSpans(), want, sizeof want), 0);
  EXPECT_EQ(m.m_rowTable[1], 2u);
  EXPECT_EQ(m.m_lineEndX, 30.0);
}

TEST(Raster, NegativeContourAndFewVertices) {
  CMvShadingMask m;
  AddRing(First(m), {{10, 10, 5, 5}, {20, 10, 25, 5}, {20, 20, 25, 25}, {10, 20, 5, 25}});
  First(m)->positive = 0;
  std::vector<float> b = Raster(m, 30, 30);
  EXPECT_FLOAT_EQ(b[15 * 30 + 15], 0.f);
  EXPECT_EQ(b[15 * 30 + 2], kUntouched);
  EXPECT_EQ(b[15 * 30 + 28], kUntouched);  // right of the last span: never written
  CMvShadingMask two;
  AddRing(First(two), {{0, 0, 0, 0}, {10, 10, 10, 10}});
  std::vector<float> c = Raster(two, 20, 20);
  EXPECT_EQ(c, std::vector<float>(400, kUntouched));
}

TEST(Raster, SecondContourOverwritesAndVerticesOnTheLine) {
  CMvShadingMask m;
  AddRing(First(m), {{10, 10, 5, 5}, {20, 10, 25, 5}, {20, 20, 25, 25}, {10, 20, 5, 25}});
  auto* second = new CContour;
  m.GetData()->Add(second);
  AddRing(second, {{15, 12, 15, 12}, {40, 12, 40, 12}, {40, 18, 40, 18}, {15, 18, 15, 18}});
  second->positive = 0;
  std::vector<float> b = Raster(m, 50, 30);
  EXPECT_EQ(b[15 * 50 + 12], 1.f);   // first contour only
  EXPECT_EQ(b[15 * 50 + 17], 0.f);   // inside both: the negative second wins
  EXPECT_EQ(b[15 * 50 + 22], 0.f);   // the first's band, overwritten
  EXPECT_EQ(b[15 * 50 + 45], kUntouched);
  // A line through a vertex: counted on the side of the larger y, so the
  // outline is crossed an even number of times and nothing leaks right.
  CMvShadingMask d;
  AddRing(First(d), {{10, 0, 10, 0}, {20, 10, 20, 10}, {10, 20, 10, 20}, {0, 10, 0, 10}});
  const i32 rect[4] = {0, 0, 30, 30};
  d.PrepareRaster(rect, false);
  std::vector<float> row(30, kUntouched);
  d.RasterizeLine(10.0, 0.0, 30.0, 30, 0, row.data(), false);
  EXPECT_EQ(First(d)->spanCount % 2, 0u);
  EXPECT_EQ(row[10], 1.f);
  EXPECT_EQ(row[25], kUntouched);
}

// Even-odd point in polygon, the judge for band-free contours; *edge tells
// that an outline crossing lies within float rounding of the sample.
bool Inside(const std::vector<std::array<double, 4>>& poly, double x, double y, bool* edge) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const double xi = poly[i][0], yi = poly[i][1], xj = poly[j][0], yj = poly[j][1];
    if ((y <= yi) == (y <= yj)) continue;
    const double cx = xi + (y - yi) / (yj - yi) * (xj - xi);
    if (std::fabs(cx - x) < 1e-4) *edge = true;
    if (x < cx) in = !in;
  }
  return in;
}

TEST(Raster, BandFreeContourIsItsPolygon) {
  const std::vector<std::array<double, 4>> star = {
      {50.3, 5.1, 50.3, 5.1}, {61.7, 38.2, 61.7, 38.2}, {95.2, 38.9, 95.2, 38.9}, {68.4, 59.3, 68.4, 59.3},
      {78.1, 92.6, 78.1, 92.6}, {50.6, 72.7, 50.6, 72.7}, {21.9, 92.3, 21.9, 92.3}, {31.8, 59.1, 31.8, 59.1},
      {4.7, 38.4, 4.7, 38.4},  {38.6, 38.3, 38.6, 38.3}};
  CMvShadingMask m;
  AddRing(First(m), star);
  std::vector<float> b = Raster(m, 100, 100);
  int inside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      bool edge = false;
      const bool in = Inside(star, x, y + 0.5, &edge);
      const float v = b[size_t(y) * 100 + x];
      if (edge) continue;
      EXPECT_EQ(v, in ? 1.f : kUntouched) << x << "," << y;
      inside += in;
    }
  EXPECT_GT(inside, 1000);
}

TEST(Raster, GpuRowTableStartsZeroAndNeverDecreases) {
  CMvShadingMask m;
  AddRing(First(m), {{10, 10, 5, 5}, {20, 10, 25, 5}, {20, 20, 25, 25}, {10, 20, 5, 25}});
  // Leave a dirty block of the table's size for the allocator to hand back.
  {
    auto* junk = static_cast<u32*>(std::malloc(31 * sizeof(u32)));
    std::memset(junk, 0xAB, 31 * sizeof(u32));
    std::free(junk);
  }
  const i32 rect[4] = {0, 0, 30, 30};
  m.PrepareRaster(rect, true);
  for (u32 i = 0; i <= 30; ++i) ASSERT_EQ(m.m_rowTable[i], 0u) << i;
  for (u32 row : {12u, 15u, 16u}) m.RasterizeLine(row + 0.5, 0.0, 30.0, 30, row, nullptr, true);
  for (u32 i = 1; i <= 30; ++i) EXPECT_GE(m.m_rowTable[i], m.m_rowTable[i - 1]) << i;
  EXPECT_EQ(m.m_rowTable[12], 0u);
  EXPECT_EQ(m.m_rowTable[13], 2u);
  EXPECT_EQ(m.m_rowTable[15], 2u);
  EXPECT_EQ(m.m_rowTable[17], 6u);
  EXPECT_EQ(m.m_rowTable[30], 6u);
}

// The row fill as the rasteriser describes it, pixel by pixel over a
// contour's span array: the judge of the run-wise fill.
void FillByPixel(const CContour& c, float xStart, float dx, u32 width, float* out) {
  bool parity = false;
  u32 index = 0;
  float x = xStart;
  for (u32 px = 0; px < width; ++px, x += dx) {
    while (index < c.spanCount && c.spans[index].rightX < x) {
      if (c.spans[index].leftInner || c.spans[index].rightInner) parity = !parity;
      ++index;
    }
    if (index >= c.spanCount) return;
    bool local = parity;
    float value = 0.f;
    for (u32 i = index; i < c.spanCount; ++i) {
      if (!(c.spans[i].leftX <= x)) continue;
      if (c.spans[i].leftInner) local = !local;
      const float pr = CContour::SpanProfile(c.spans[i], x);
      if (pr > value) value = pr;
    }
    float result;
    if (local) result = 1.f;
    else if (value > 0.f) result = value < 1.f ? value : 1.f;
    else continue;
    out[px] = c.positive ? result : 1.f - result;
  }
}

// Every pixel equals the per-pixel rule bit for bit: default and other
// falloffs (exponents through pow, weights clamping either way), a negative
// contour over a positive one, runs wider than the fill's chunk, rows
// walked right to left, and a row starting inside the band.
TEST(Raster, RunFillEqualsThePixelRule) {
  struct Case {
    int kind;  // 0: free contours, else a preset
    double x0, x1;
    u32 width;
  } cases[] = {{0, 0, 700, 700},   {0, 700, 0, 350},  {0, 133.3, 600.1, 1111},
               {CMvShadingMask::kFeatheredEllipse, 0, 640, 640}, {CMvShadingMask::kVignette, 0, 640, 640},
               {CMvShadingMask::kVignette, 640, -5, 300}};
  for (const Case& k : cases) {
    CMvShadingMask m(k.kind ? u32(k.kind) : 0u);
    if (k.kind == CMvShadingMask::kFeatheredEllipse) {
      m.m_referenceWidth = 640;
      m.m_referenceHeight = 360;
    }
    if (k.kind == CMvShadingMask::kVignette) m.m_roundness = -30;
    if (!k.kind) {
      AddRing(First(m), {{100, 60, 30, 10}, {420, 80, 520, 20}, {600, 300, 690, 340}, {300, 200, 300, 200},
                         {90, 310, 10, 350}});
      std::vector<CPointPair*> p = Pairs(First(m));
      const double falloff[5][2] = {{0.5, 1.0}, {0.1, 0.3}, {0.9, 0.0}, {0.5, 1.0}, {0.0, 0.7}};
      for (size_t i = 0; i < p.size(); ++i) {
        p[i]->values[CPointPair::kWeight] = falloff[i][0];
        p[i]->values[CPointPair::kExponent] = falloff[i][1];
        p[i]->SetKeys(0.0);
      }
      auto* second = new CContour;
      m.GetData()->Add(second);
      AddRing(second, {{250, 100, 200, 60}, {500, 120, 560, 90}, {480, 250, 530, 300}, {260, 240, 220, 290}});
      second->positive = 0;
    }
    const i32 rect[4] = {0, 0, 640, 360};
    m.PrepareRaster(rect, false);
    std::vector<float> got(size_t(k.width), kUntouched), want(got);
    const float xs = float(k.x0), dx = float((k.x1 - k.x0) / k.width);
    int banded = 0;
    for (int r = 0; r < 360; r += 3) {
      std::fill(got.begin(), got.end(), kUntouched);
      std::fill(want.begin(), want.end(), kUntouched);
      m.RasterizeLine(r + 0.5, k.x0, k.x1, k.width, 0, got.data(), false);
      for (u32 i = 0; i < m.GetData()->GetCount(); ++i) {
        CContour* c = m.GetData()->GetAt(i);
        m.RasterizeContourLine(c, r + 0.5, k.x0, k.x1, k.width, 0, nullptr, true);
        for (u32 j = 1; j < c->spanCount; ++j) ASSERT_LE(c->spans[j - 1].rightX, c->spans[j].rightX);
        FillByPixel(*c, xs, dx, k.width, want.data());
      }
      for (float v : want) banded += v > 0.f && v < 1.f;
      ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0)
          << "kind " << k.kind << " row " << r << " width " << k.width;
    }
    // Right to left, the rule passes the spans at once: little or nothing is written.
    if (k.x1 > k.x0) {
      EXPECT_GT(banded, 1000) << k.kind;
    }
  }
}

// A star-shaped ring of n linear point pairs about (cx, cy), radii in
// [r0, r1], each detached with probability `banded` by up to `band` outwards
// (sometimes inwards), with the given weight and exponent tables.
void AddRandomRing(CContour* c, std::mt19937& rng, int n, double cx, double cy, double r0, double r1, double banded,
                   double band, const std::vector<double>& weights, const std::vector<double>& exponents) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<std::array<double, 4>> pts;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * (i + 0.8 * u(rng)) / n, r = r0 + (r1 - r0) * u(rng);
    const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    const double o = u(rng) < banded ? band * (u(rng) - 0.15) : 0.0;
    pts.push_back({x, y, x + o * std::cos(a), y + o * std::sin(a)});
  }
  AddRing(c, pts);
  for (CPointPair* p : Pairs(c)) {
    p->values[CPointPair::kWeight] = weights[rng() % weights.size()];
    p->values[CPointPair::kExponent] = exponents[rng() % exponents.size()];
    p->SetKeys(0.0);
  }
}

// Random banded contours, bit for bit against the per-pixel rule: rows of
// every width from a few pixels (runs shorter than a vector) up, the
// default falloff on every point (weight 0.5, exponent 1), default
// exponents with other weights, and any falloff; overlapping and negative
// contours, spiky rings whose rows cross more than a hundred cells.
TEST(Raster, RandomContoursEqualThePixelRule) {
  std::mt19937 rng(20270101);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const std::vector<double> half = {0.5}, one = {1.0}, anyWeight = {0.0, 0.2, 0.5, 0.5, 0.75, 1.0},
                            anyExponent = {0.0, 0.4, 1.0, 1.0};
  int banded = 0;
  for (int trial = 0; trial < 48; ++trial) {
    CMvShadingMask m;
    const int falloff = trial % 3;
    const std::vector<double>& w = falloff == 0 ? half : anyWeight;
    const std::vector<double>& e = falloff == 2 ? anyExponent : one;
    const int contours = 1 + trial % 2;
    for (int k = 0; k < contours; ++k) {
      CContour* c = k ? new CContour : First(m);
      if (k) m.GetData()->Add(c);
      const bool spiky = trial % 8 == 7;
      AddRandomRing(c, rng, spiky ? 300 : 3 + int(rng() % 40), 150 + 40 * u(rng), 90 + 20 * u(rng),
                    spiky ? 20 : 10 + 30 * u(rng), spiky ? 90 : 40 + 50 * u(rng), 0.9, 4 + 40 * u(rng), w, e);
      c->positive = trial % 5 == 4 && k ? 0 : 1;
    }
    const i32 rect[4] = {0, 0, 300, 180};
    m.PrepareRaster(rect, false);
    const u32 width = trial % 4 == 0 ? 1 + u32(rng() % 15) : 20 + u32(rng() % 500);
    const double x0 = -20 + 60 * u(rng), x1 = x0 + 120 + 260 * u(rng);
    const float xs = float(x0), dx = float((x1 - x0) / width);
    std::vector<float> got(width), want(width);
    for (int r = 0; r < 180; r += 2) {
      std::fill(got.begin(), got.end(), kUntouched);
      std::fill(want.begin(), want.end(), kUntouched);
      const double y = r + 0.25 + 0.5 * u(rng);
      m.RasterizeLine(y, x0, x1, width, 0, got.data(), false);
      for (u32 i = 0; i < m.GetData()->GetCount(); ++i) {
        CContour* c = m.GetData()->GetAt(i);
        m.RasterizeContourLine(c, y, x0, x1, width, 0, nullptr, true);
        FillByPixel(*c, xs, dx, width, want.data());
      }
      for (float v : want) banded += v > 0.f && v < 1.f;
      ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0)
          << "trial " << trial << " row " << r << " width " << width;
    }
  }
  EXPECT_GT(banded, 30000);
}

// Rings whose points sit on whole x with their bands straight up or down:
// a row meets the connectors on pixel centres, where one cell's span ends
// exactly at the next one's start and both reach the pixel. Bit for bit
// against the per-pixel rule, with the falloff varied.
TEST(Raster, SpansMeetingOnAPixelEqualThePixelRule) {
  std::mt19937 rng(7121);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double weights[] = {0.0, 0.3, 0.5, 0.5, 0.9}, exponents[] = {1.0, 1.0, 0.4};
  int shared = 0;
  for (int trial = 0; trial < 24; ++trial) {
    CMvShadingMask m;
    const int contours = 1 + trial % 2;
    for (int k = 0; k < contours; ++k) {
      CContour* c = k ? new CContour : First(m);
      if (k) m.GetData()->Add(c);
      const int n = 6 + int(rng() % 30);
      const double cx = 150 + 30 * u(rng), cy = 90 + 15 * u(rng);
      std::vector<std::array<double, 4>> pts;
      for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (i + 0.5 * u(rng)) / n, r = 30 + 50 * u(rng);
        const double x = std::round(cx + 1.4 * r * std::cos(a)), y = cy + r * std::sin(a);
        const double b = (trial % 3 == 2 && u(rng) < 0.3) ? 0.0 : 3 + 25 * u(rng);
        pts.push_back({x, y, x, y + (std::sin(a) < 0 ? -b : b)});
      }
      AddRing(c, pts);
      for (CPointPair* p : Pairs(c)) {
        p->values[CPointPair::kWeight] = weights[rng() % 5];
        p->values[CPointPair::kExponent] = exponents[rng() % 3];
        p->SetKeys(0.0);
      }
      c->positive = trial % 4 == 3 && k ? 0 : 1;
    }
    const i32 rect[4] = {0, 0, 300, 180};
    m.PrepareRaster(rect, false);
    const u32 width = 300;
    std::vector<float> got(width), want(width);
    for (int r = 0; r < 180; ++r) {
      std::fill(got.begin(), got.end(), kUntouched);
      std::fill(want.begin(), want.end(), kUntouched);
      const double y = r + 0.1 + 0.8 * u(rng);
      m.RasterizeLine(y, 0.0, double(width), width, 0, got.data(), false);
      for (u32 i = 0; i < m.GetData()->GetCount(); ++i) {
        CContour* c = m.GetData()->GetAt(i);
        m.RasterizeContourLine(c, y, 0.0, double(width), width, 0, nullptr, true);
        for (u32 j = 1; j < c->spanCount; ++j)
          shared += c->spans[j].leftX == c->spans[j - 1].rightX && c->spans[j].leftX == std::floor(c->spans[j].leftX);
        FillByPixel(*c, 0.f, 1.f, width, want.data());
      }
      ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0)
          << "trial " << trial << " row " << r;
    }
  }
  EXPECT_GT(shared, 500);
}

// Where the ring starts changes the order in which a row meets its cells
// but not the cells: every row's spans are the same records, in order of
// right x, for few spans and for rows crossing more than 128 cells.
TEST(Raster, SpansDoNotDependOnWhereTheRingStarts) {
  std::mt19937 rng(7);
  std::vector<std::array<double, 4>> pts;
  for (int i = 0; i < 400; ++i) {
    const double a = 2 * M_PI * i / 400, r = i % 2 ? 40.0 : 140.0, o = i % 3 ? 6.0 + (rng() % 5) : 0.0;
    pts.push_back({200 + r * std::cos(a), 150 + r * std::sin(a), 200 + (r + o) * std::cos(a),
                   150 + (r + o) * std::sin(a)});
  }
  const auto sortedBytes = [](const CContour& c) {
    std::vector<std::array<unsigned char, sizeof(SSpan)>> v(c.spanCount);
    for (u32 i = 0; i < c.spanCount; ++i) std::memcpy(v[i].data(), &c.spans[i], sizeof(SSpan));
    std::sort(v.begin(), v.end());
    return v;
  };
  CMvShadingMask a;
  AddRing(First(a), pts);
  u32 most = 0;
  for (int shift : {1, 37, 200, 399}) {
    std::vector<std::array<double, 4>> rotated(pts.begin() + shift, pts.end());
    rotated.insert(rotated.end(), pts.begin(), pts.begin() + shift);
    CMvShadingMask b;
    AddRing(First(b), rotated);
    const i32 rect[4] = {0, 0, 400, 300};
    a.PrepareRaster(rect, false);
    b.PrepareRaster(rect, false);
    for (int r = 0; r < 300; ++r) {
      a.RasterizeContourLine(First(a), r + 0.5, 0, 400, 400, 0, nullptr, true);
      b.RasterizeContourLine(First(b), r + 0.5, 0, 400, 400, 0, nullptr, true);
      const CContour& ca = *First(a);
      const CContour& cb = *First(b);
      ASSERT_EQ(ca.spanCount, cb.spanCount) << r;
      for (u32 j = 1; j < cb.spanCount; ++j) ASSERT_LE(cb.spans[j - 1].rightX, cb.spans[j].rightX) << r;
      ASSERT_EQ(sortedBytes(ca), sortedBytes(cb)) << "shift " << shift << " row " << r;
      most = std::max(most, ca.spanCount);
    }
  }
  EXPECT_GT(most, 128u);
}

// Kind 3: 1.0 a pixel inside the inner ring, untouched a pixel outside the outer.
TEST(Raster, BandedEllipseInsideAndOutside) {
  CMvShadingMask m(CMvShadingMask::kFeatheredEllipse);
  const int w = 200, h = 100;
  m.m_referenceWidth = w;
  m.m_referenceHeight = h;
  std::vector<float> b = Raster(m, w, h);
  const double ox = std::sqrt(0.1) * w, oy = std::sqrt(0.1) * h, ix = 0.8 * ox, iy = 0.8 * oy;
  int checked = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x - w / 2.0, dy = y + 0.5 - h / 2.0;
      const float v = b[size_t(y) * w + x];
      if ((dx / (ix - 1)) * (dx / (ix - 1)) + (dy / (iy - 1)) * (dy / (iy - 1)) <= 1.0) {
        EXPECT_EQ(v, 1.f) << x << "," << y;
        ++checked;
      } else if ((dx / (ox + 1)) * (dx / (ox + 1)) + (dy / (oy + 1)) * (dy / (oy + 1)) >= 1.0) {
        EXPECT_EQ(v, kUntouched) << x << "," << y;
      } else if (v != kUntouched) {
        EXPECT_GE(v, 0.f);
        EXPECT_LE(v, 1.f);
      }
    }
  EXPECT_GT(checked, 1000);
}

// Each instruction set's row fill this processor runs, bit for bit against
// the per-pixel rule (the rows themselves use only the best one): random
// contours with every falloff, negative ones, runs shorter than a vector,
// rows right to left, and the vignette.
TEST(Raster, EveryInstructionSetEqualsThePixelRule) {
  using Tinctor::MaskFill::EIsa;
  std::vector<EIsa> isas = {EIsa::kPlain};
  if (Tinctor::MaskFill::BestIsa() >= EIsa::kAvx2) isas.push_back(EIsa::kAvx2);
  if (Tinctor::MaskFill::BestIsa() >= EIsa::kAvx512) isas.push_back(EIsa::kAvx512);
  std::mt19937 rng(512);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const std::vector<double> half = {0.5}, one = {1.0}, anyWeight = {0.0, 0.2, 0.5, 0.5, 0.75, 1.0},
                            anyExponent = {0.0, 0.4, 1.0, 1.0};
  int banded = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const bool vignette = trial % 10 == 9;
    CMvShadingMask m(vignette ? u32(CMvShadingMask::kVignette) : 0u);
    if (vignette) m.m_roundness = -30;
    const int falloff = trial % 3;
    for (int k = 0; !vignette && k < 2; ++k) {
      CContour* c = k ? new CContour : First(m);
      if (k) m.GetData()->Add(c);
      AddRandomRing(c, rng, 3 + int(rng() % 60), 150 + 40 * u(rng), 90 + 20 * u(rng), 10 + 30 * u(rng),
                    40 + 50 * u(rng), 0.9, 4 + 40 * u(rng), falloff == 0 ? half : anyWeight,
                    falloff == 2 ? anyExponent : one);
      c->positive = k && trial % 4 == 1 ? 0 : 1;
    }
    const i32 rect[4] = {0, 0, 300, 180};
    m.PrepareRaster(rect, false);
    const u32 width = trial % 4 == 0 ? 1 + u32(rng() % 20) : 20 + u32(rng() % 500);
    double x0 = -20 + 60 * u(rng), x1 = x0 + 120 + 260 * u(rng);
    if (trial % 7 == 3) std::swap(x0, x1);
    const float xs0 = float(x0), dx = float((x1 - x0) / width);
    std::vector<float> xs(width);
    float x = xs0;
    for (u32 i = 0; i < width; ++i, x += dx) xs[i] = x;
    std::vector<float> got(width), want(width), suffix;
    std::vector<u32> order;
    for (int r = 0; r < 180; r += 3) {
      const double y = r + 0.25 + 0.5 * u(rng);
      for (u32 i = 0; i < m.GetData()->GetCount(); ++i) {
        CContour* c = m.GetData()->GetAt(i);
        m.RasterizeContourLine(c, y, x0, x1, width, 0, nullptr, true);
        std::fill(want.begin(), want.end(), kUntouched);
        FillByPixel(*c, xs0, dx, width, want.data());
        for (float v : want) banded += v > 0.f && v < 1.f;
        if (!c->spanCount) continue;
        suffix.resize(c->spanCount);
        order.resize(2 * size_t(c->spanCount));
        for (EIsa isa : isas) {
          std::fill(got.begin(), got.end(), kUntouched);
          Tinctor::MaskFill::FillRow(isa, c->spans, c->spanCount, c->positive != 0, xs.data(), dx, width,
                                     got.data(), suffix.data(), order.data(), order.data() + c->spanCount);
          ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0)
              << "instruction set " << int(isa) << " trial " << trial << " row " << r << " width " << width;
        }
      }
    }
  }
  EXPECT_GT(banded, 20000);
}

}  // namespace

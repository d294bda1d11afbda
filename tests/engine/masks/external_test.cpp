// Outside judges of the outline and the rasteriser: Boost.Geometry for areas
// and insideness, Cairo for the flattening of the same cubics.
#include <gtest/gtest.h>

#include <cairo.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <array>
#include <cmath>
#include <vector>

#include "raster_lines.h"
#include "tinctor/masks/MvShadingMask.h"

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BLine = bg::model::linestring<BPoint>;

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;
using SVertexPair = CContour::SVertexPair;

namespace {

using masks_test::kUntouched;
using masks_test::Raster;

// Reads the flattened vertices, so the contour must have been flattened or rasterised before. The
// correction closes the ring and gives it Boost's expected orientation, so the area comes out
// positive and lines made from the ring include the closing edge.
BPolygon Ring(CContour* c, bool outer) {
  BPolygon p;
  for (CMvListNode* n = c->vertices.GetHeadPosition(); n; n = n->next) {
    const SVertexPair* v = CMvList<SVertexPair>::ItemOf(n);
    bg::append(p.outer(), outer ? BPoint(v->outerX, v->outerY) : BPoint(v->innerX, v->innerY));
  }
  bg::correct(p);
  return p;
}

// Points with (x, y, next tangent, previous tangent); all splines.
void AddCurved(CContour* c, const std::vector<std::array<double, 6>>& pts, bool spline) {
  // Stores each shape as a key at time 0 and evaluates it there, so the values and the key agree.
  // The outline is invalidated once, after the last pair.
  for (const auto& q : pts) {
    auto* p = new CPointPair(CMv2Vector(q[0], q[1]), 0.0);
    p->values[CPointPair::kInnerNextX] = q[2];
    p->values[CPointPair::kInnerNextY] = q[3];
    p->values[CPointPair::kInnerPrevX] = q[4];
    p->values[CPointPair::kInnerPrevY] = q[5];
    p->spline = spline;
    p->SetKeys(0.0);
    p->Evaluate(0.0);
    c->currentSet->pairs.AddTail(p);
  }
  c->InvalidateOutline();
}

TEST(External, AreaEqualsBoostGeometry) {
  struct SCase {
    const char* name;
    u32 kind;
    // Left empty, the contour keeps the shape that the mask's kind gives it.
    std::vector<std::array<double, 6>> pts;
    bool spline;
  };
  const SCase cases[] = {
      {"circle", CMvShadingMask::kCircle, {}, false},
      {"concave", 0, {{10.3, 10.2, 0, 0, 0, 0}, {80.7, 12.1, 0, 0, 0, 0}, {45.2, 40.6, 0, 0, 0, 0},
                      {82.9, 77.3, 0, 0, 0, 0}, {11.4, 79.8, 0, 0, 0, 0}}, false},
      {"curved concave", 0, {{10.3, 10.2, 20, 0, -5, 5}, {80.7, 12.1, 0, 15, -20, 0}, {45.2, 40.6, 10, 10, -10, -10},
                             {82.9, 77.3, -20, 0, 0, -15}, {11.4, 79.8, 0, -20, 10, 0}}, true},
  };
  for (const SCase& k : cases) {
    CMvShadingMask m(k.kind);
    m.m_referenceWidth = 160;
    m.m_referenceHeight = 100;
    if (!k.pts.empty()) AddCurved(m.GetData()->GetAt(0), k.pts, k.spline);
    const i32 rect[4] = {0, 0, 160, 100};
    // Fills the vertices that Ring and the area check read, so it has to run before both.
    m.PrepareRaster(rect, false);
    CContour* c = m.GetData()->GetAt(0);
    const double want = bg::area(Ring(c, false));
    // Without this an empty outline would pass, as two areas of zero agree.
    EXPECT_GT(want, 100.0) << k.name;
    // The tolerance is relative: an area of 5000 may differ by 5e-6.
    EXPECT_NEAR(c->Area(), want, 1e-9 * want) << k.name;
  }
}

// Cairo flattens the same cubics to within its tolerance; ours are flat to
// within 0.5 (squared 0.25): every vertex of ours lies within 0.5 + 0.05 of
// Cairo's polyline.
TEST(External, VerticesFollowCairosFlattening) {
  CMvShadingMask m;
  CContour* c = m.GetData()->GetAt(0);
  AddCurved(c, {{20.5, 30.25, 60, -10, -15, 25}, {150.75, 40.5, 10, 50, -40, -20}, {90.1, 140.9, -50, 5, 30, 10}},
            true);
  // The pairs were only appended so far; this creates the vertices that the last loop measures.
  c->Flatten();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
  cairo_t* cr = cairo_create(s);
  cairo_set_tolerance(cr, 0.05);
  std::vector<CPointPair*> pairs;
  for (CMvListNode* n = c->currentSet->pairs.GetHeadPosition(); n; n = n->next)
    pairs.push_back(CMvList<CPointPair>::ItemOf(n));
  const double* p0 = pairs[0]->values;
  cairo_move_to(cr, p0[CPointPair::kInnerX], p0[CPointPair::kInnerY]);
  for (size_t i = 0; i < pairs.size(); ++i) {
    const double* p = pairs[i]->values;
    const double* q = pairs[(i + 1) % pairs.size()]->values;
    // Same geometry as the contour's own: control points at twice the tangent. The first segment
    // starts at (20.5, 30.25) with the tangent (60,-10), so its first control point is (140.5,
    // 10.25).
    cairo_curve_to(cr, p[CPointPair::kInnerX] + 2 * p[CPointPair::kInnerNextX],
                   p[CPointPair::kInnerY] + 2 * p[CPointPair::kInnerNextY],
                   q[CPointPair::kInnerX] + 2 * q[CPointPair::kInnerPrevX],
                   q[CPointPair::kInnerY] + 2 * q[CPointPair::kInnerPrevY], q[CPointPair::kInnerX],
                   q[CPointPair::kInnerY]);
  }
  cairo_path_t* path = cairo_copy_path_flat(cr);
  BLine line;
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t& d = path->data[i];
    // Only these two kinds occur with a point in a flattened path; the point is the element after
    // the header.
    if (d.header.type == CAIRO_PATH_MOVE_TO || d.header.type == CAIRO_PATH_LINE_TO)
      bg::append(line, BPoint(path->data[i + 1].point.x, path->data[i + 1].point.y));
  }
  cairo_path_destroy(path);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  // Both outlines must really be split into many pieces, or the distances below would say little
  // about curves.
  ASSERT_GT(bg::num_points(line), 20u);
  EXPECT_GT(c->vertices.GetCount(), 20u);
  for (CMvListNode* n = c->vertices.GetHeadPosition(); n; n = n->next) {
    const SVertexPair* v = CMvList<SVertexPair>::ItemOf(n);
    // Measured to Cairo's line and not to its vertices, because the two flattenings may split the
    // same curve at different places.
    EXPECT_LE(bg::distance(BPoint(v->innerX, v->innerY), line), 0.55) << v->innerX << "," << v->innerY;
  }
}

TEST(External, BandFreeRasterEqualsWithin) {
  CMvShadingMask m;
  CContour* c = m.GetData()->GetAt(0);
  AddCurved(c, {{12.37, 8.91, 30, 0, -10, 10}, {110.13, 20.77, 0, 25, -25, 0}, {60.71, 55.29, -10, 10, 15, -5},
                {115.43, 92.61, -20, 5, 0, -20}, {9.83, 95.17, 0, -25, 25, 0}},
           true);
  // Rasterising flattens the outline, so Ring can be called only after this line.
  std::vector<float> b = Raster(m, 128, 104);
  const BPolygon poly = Ring(c, false);
  // The ring repeats its first point at the end, so this line includes the closing edge.
  BLine boundary(poly.outer().begin(), poly.outer().end());
  int inside = 0;
  for (int y = 0; y < 104; ++y)
    for (int x = 0; x < 128; ++x) {
      // Pixels are sampled at the whole x but at the middle of the row in y; the same point has to
      // be asked of Boost.
      const BPoint p(x, y + 0.5);
      if (bg::distance(p, boundary) < 1e-4) continue;  // within float rounding of the outline
      const bool in = bg::within(p, poly);
      // Without a band there are just two results: 1 inside, and the value the buffer was filled
      // with outside.
      EXPECT_EQ(b[size_t(y) * 128 + x], in ? 1.f : kUntouched) << x << "," << y;
      inside += in;
    }
  // Makes sure that a good part of the 128 x 104 = 13312 pixels was really compared as inside.
  EXPECT_GT(inside, 3000);
}

TEST(External, BandedMaskInsideAndOutside) {
  for (u32 kind : {u32(CMvShadingMask::kFeatheredEllipse), u32(CMvShadingMask::kVignette)}) {
    CMvShadingMask m(kind);
    m.m_referenceWidth = 192;
    m.m_referenceHeight = 108;
    // Sets the inner and outer outlines apart, so there is a band between them to leave out of the
    // comparison.
    m.m_feather = 30;
    std::vector<float> b = Raster(m, 192, 108);
    CContour* c = m.GetData()->GetAt(0);
    const BPolygon inner = Ring(c, false), outer = Ring(c, true);
    BLine innerLine(inner.outer().begin(), inner.outer().end()), outerLine(outer.outer().begin(), outer.outer().end());
    int full = 0, untouched = 0;
    for (int y = 0; y < 108; ++y)
      for (int x = 0; x < 192; ++x) {
        const BPoint p(x, y + 0.5);
        const float v = b[size_t(y) * 192 + x];
        // Only pixels at least 1.0 inside the inner outline must be full, and only those at least
        // 1.0 beyond the outer one untouched. Pixels in the band or close to either line fall
        // through both branches and are not checked.
        if (bg::within(p, inner) && bg::distance(p, innerLine) >= 1.0) {
          EXPECT_EQ(v, 1.f) << kind << " " << x << "," << y;
          ++full;
        } else if (!bg::within(p, outer) && bg::distance(p, outerLine) >= 1.0) {
          EXPECT_EQ(v, kUntouched) << kind << " " << x << "," << y;
          ++untouched;
        }
      }
    // The counts keep the loop from passing without having compared anything, for instance if an
    // outline were empty.
    EXPECT_GT(full, 500) << kind;
    EXPECT_GT(untouched, 100) << kind;
  }
}

}  // namespace

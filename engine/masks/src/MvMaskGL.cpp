// The OpenGL path of the masks: band cells as coloured quads and the inner
// area as the tessellated primitives, for a fragment program to shade.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "tinctor/masks/MvContourWidget.h"
#include "tinctor/masks/MvShadingMask.h"

namespace Tinctor {

namespace {

using CContour = CMvShadingMask::CContour;
using SVertexPair = CContour::SVertexPair;

// x' = to.left + (x - from.left) (to width / from width), rectangles as
// (left, top, right, bottom).
struct SAffine {
  // Scale acts on the coordinate before the rectangles do. With from 100..300, to 0..400 and scale
  // 0.5, mx is 2, ax 1 and bx -200, so x = 300 becomes 150 and then lands on 100.
  double ax, bx, ay, by;
  SAffine(const i32 from[4], const i32* to, const double scale[2]) {
    // An empty source side gives a factor of 0 instead of a division by zero; every point then
    // falls on the target's left or top edge.
    const double fw = from[2] - from[0], fh = from[3] - from[1];
    const double mx = fw != 0 ? (to[2] - to[0]) / fw : 0.0, my = fh != 0 ? (to[3] - to[1]) / fh : 0.0;
    ax = scale[0] * mx;
    bx = to[0] - from[0] * mx;
    ay = scale[1] * my;
    by = to[1] - from[1] * my;
  }
  double X(double x) const { return ax * x + bx; }
  double Y(double y) const { return ay * y + by; }
};

struct SMaps {
  SAffine position, texture0, texture1;
  // p is an x with its y directly behind it, which is why &V.innerX can be passed for a whole
  // point. glVertex3d comes last because it emits the vertex with the texture coordinates current
  // at that moment.
  void Vertex(const double* p, double z) const {
    glTexCoord2d(texture0.X(p[0]), texture0.Y(p[1]));
    glMultiTexCoord2dARB(GL_TEXTURE1, texture1.X(p[0]), texture1.Y(p[1]));
    glVertex3d(position.X(p[0]), position.Y(p[1]), z);
  }
};

}  // namespace

void CMvShadingMask::CContour::RenderOpenGL(const i32 destination[4], const i32 source[4], const double scale[2],
                                            const i32 textures[8], float level, bool invert) {
  Tessellate();
  if (vertices.GetCount() < 3) return;
  const SMaps maps{SAffine(source, destination, scale), SAffine(source, textures, scale),
                   SAffine(source, textures + 4, scale)};
  // The two flips cancel: invert on a contour whose positive is 0 draws like a plain positive one,
  // with A = 1.
  const bool inverted = invert != (positive == 0);
  const double A = inverted ? 0.0 : 1.0;
  glFogCoordfEXT(level);
  glBegin(GL_QUADS);
  for (CMvListNode* n = vertices.GetHeadPosition(); n; n = n->next) {
    const SVertexPair& P = *CMvList<SVertexPair>::ItemOf(n);
    const SVertexPair& Q = *CMvList<SVertexPair>::ItemOf(n->next ? n->next : vertices.GetHeadPosition());
    if (!P.detached && !Q.detached) continue;
    auto corner = [&](const SVertexPair& V, bool inner) {
      const double w = inverted ? 1.0 - V.weight : V.weight;
      // Inner and outer corners carry opposite blue, alpha and depth. With A = 1 the inner one
      // gets blue 0, alpha 1, z = level and the outer one blue 1, alpha 0, z = 0; inverted swaps
      // the two and mirrors the weight, 0.25 to 0.75.
      if (inner) glColor4d(V.exponent, w, 1.0 - A, A);
      else glColor4d(V.exponent, w, A, 1.0 - A);
      maps.Vertex(inner ? &V.innerX : &V.outerX, (inner ? A : 1.0 - A) * level);
    };
    // The corners go round the quad, along the inner edge and back along the outer; another order
    // could cross its sides.
    corner(P, true);
    corner(Q, true);
    corner(Q, false);
    corner(P, false);
  }
  glEnd();
  // Same blue, alpha and depth as the band's inner corners, so the area meets the band without a
  // step.
  glColor4d(0.0, 0.0, 1.0 - A, A);
  for (CMvListNode* n = primitives.GetHeadPosition(); n; n = n->next) {
    const SPrimitive* p = CMvList<SPrimitive>::ItemOf(n);
    glBegin(p->type);
    for (CMvListNode* m = p->vertices.GetHeadPosition(); m; m = m->next)
      maps.Vertex(CMvList<double>::ItemOf(m), A * level);
    glEnd();
  }
}

void CMvShadingMask::RenderOpenGL(const i32 destination[4], const i32 source[4], const i32 size[2],
                                  const i32 textures[8], float level, bool invert) {
  // The first size drawn becomes the reference and later sizes scale against it: reference 1000,
  // size 500, scale 0.5. The negated test also catches NaN.
  if (!(m_referenceWidth >= 1e-9) || !(m_referenceHeight >= 1e-9)) {
    m_referenceWidth = size[0];
    m_referenceHeight = size[1];
  }
  const u32 built[2] = {u32(size[0] > 0 ? size[0] : 0), u32(size[1] > 0 ? size[1] : 0)};
  BuildShapes(built);
  const double scale[2] = {size[0] / m_referenceWidth, size[1] / m_referenceHeight};
  for (u32 i = 0; i < m_data->GetCount(); ++i)
    m_data->GetAt(i)->RenderOpenGL(destination, source, scale, textures, level, invert);
}

}  // namespace Tinctor

namespace Tinctor {

void CMvShadingMask::CContour::Draw(const i32 viewport[4], const i32 source[4], const double scale[2], bool active,
                                    bool keysOnly) {
  if (!currentSet || currentSet->pairs.IsEmpty()) return;
  const double sw = source[2] - source[0], sh = source[3] - source[1];
  const double mx = sw != 0 ? (viewport[2] - viewport[0]) * scale[0] / sw : 0.0;
  const double my = sh != 0 ? (viewport[3] - viewport[1]) * scale[1] / sh : 0.0;
  // mx already holds scale, so source.left meets viewport.left at any scale. Source 100..300,
  // viewport 0..400 and scale 0.5 give mx = 1 and ox = -100.
  const double ox = viewport[0] - source[0] * mx, oy = viewport[1] - source[1] * my;
  auto vertex = [&](double x, double y) { glVertex2d(ox + mx * x, oy + my * y); };
  // half is added after the mapping, so the squares keep their size at any zoom.
  auto square = [&](double x, double y, double half) {
    const double cx = ox + mx * x, cy = oy + my * y;
    glBegin(GL_QUADS);
    glVertex2d(cx - half, cy - half);
    glVertex2d(cx + half, cy - half);
    glVertex2d(cx + half, cy + half);
    glVertex2d(cx - half, cy + half);
    glEnd();
  };
  Flatten();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  const float lineAlpha = active ? 0.75f : 0.25f;
  if (currentSet->pairs.GetCount() > 1 && vertices.GetCount() > 1) {
    glBegin(GL_LINES);
    for (CMvListNode* n = vertices.GetHeadPosition(); n; n = n->next) {
      const SVertexPair& a = *CMvList<SVertexPair>::ItemOf(n);
      const SVertexPair& b = *CMvList<SVertexPair>::ItemOf(n->next ? n->next : vertices.GetHeadPosition());
      if (active) glColor4f(0, 1, 0, lineAlpha);
      else glColor4f(1, 1, 1, lineAlpha);
      vertex(a.innerX, a.innerY);
      vertex(b.innerX, b.innerY);
      if (a.detached || b.detached) {
        if (active) glColor4f(0, 1, 0, lineAlpha / 2);
        else glColor4f(1, 1, 1, lineAlpha / 2);
        vertex(a.outerX, a.outerY);
        vertex(b.outerX, b.outerY);
      }
    }
    glEnd();
  }
  bool highlighted = !currentSet->hasSelection;
  for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) {
    const CPointPair& p = *CMvList<CPointPair>::ItemOf(n);
    // first is false only for a pair without a key here while keysOnly is set; such pairs are
    // drawn red.
    const bool first = !(keysOnly && !p.keyedHere);
    // Selection is looked at before the inactive contours drop out, because the widget needs
    // highlighted for them too.
    if (first && p.IsSelected()) highlighted = true;
    if (!active) continue;
    if (first) glColor4f(0, 1, 0, 0.75f);
    else glColor4f(1, 0, 0, 0.75f);
    const double* v = p.values;
    square(v[CPointPair::kInnerX], v[CPointPair::kInnerY], p.innerSelected ? 4 : 3);
    for (u32 base : {CPointPair::kInnerX, CPointPair::kOuterX}) {
      if (!p.spline || (base == CPointPair::kOuterX && !p.detached)) continue;
      // Handles are stored as offsets from their point, at base + 2 and base + 4, so the point is
      // added to place them.
      for (u32 k : {2u, 4u}) {
        const double hx = v[base] + v[base + k], hy = v[base + 1] + v[base + k + 1];
        glBegin(GL_LINES);
        vertex(v[base], v[base + 1]);
        vertex(hx, hy);
        glEnd();
        square(hx, hy, 2);
      }
    }
    if (p.detached || p.outerSelected) square(v[CPointPair::kOuterX], v[CPointPair::kOuterY], p.outerSelected ? 4 : 2);
  }
  if (CMvTransformationWidget::GetShowWidgets() && currentSet->pairs.GetCount() > 1) {
    const double s[2] = {mx, my}, o[2] = {ox, oy};
    widget->Draw(s, o, highlighted);
  }
  // Both switches end up off whatever they were before, and the blend function stays as set above.
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
}

void CMvShadingMask::Draw(const i32 viewport[4], const i32 source[4], const i32 size[2], bool keysOnly) {
  // RenderOpenGL tests the same fields, so whichever of the two runs first fixes the reference.
  if (!(m_referenceWidth >= 1e-9) || !(m_referenceHeight >= 1e-9)) {
    m_referenceWidth = size[0];
    m_referenceHeight = size[1];
  }
  const u32 built[2] = {u32(size[0] > 0 ? size[0] : 0), u32(size[1] > 0 ? size[1] : 0)};
  BuildShapes(built);
  const double scale[2] = {size[0] / m_referenceWidth, size[1] / m_referenceHeight};
  for (u32 i = 0; i < m_data->GetCount(); ++i) {
    CContour* c = m_data->GetAt(i);
    c->Draw(viewport, source, scale, c == m_data->m_active, keysOnly);
  }
}

}  // namespace Tinctor

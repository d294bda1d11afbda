// The OpenGL path of the masks: band cells as coloured quads and the inner
// area as the tessellated primitives, for a fragment program to shade.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "tinctor/masks/MvShadingMask.h"

namespace Tinctor {

namespace {

using CContour = CMvShadingMask::CContour;
using SVertexPair = CContour::SVertexPair;

// x' = to.left + (x - from.left) (to width / from width), rectangles as
// (left, top, right, bottom).
struct SAffine {
  double ax, bx, ay, by;
  SAffine(const i32 from[4], const i32* to, const double scale[2]) {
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
      if (inner) glColor4d(V.exponent, w, 1.0 - A, A);
      else glColor4d(V.exponent, w, A, 1.0 - A);
      maps.Vertex(inner ? &V.innerX : &V.outerX, (inner ? A : 1.0 - A) * level);
    };
    corner(P, true);
    corner(Q, true);
    corner(Q, false);
    corner(P, false);
  }
  glEnd();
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

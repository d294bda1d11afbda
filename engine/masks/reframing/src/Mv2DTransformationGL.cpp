// The OpenGL side, in an object of its own: only programs that draw pull it
// in, and with it the OpenGL library.
#include <GL/gl.h>

#include "tinctor/reframing/Mv2DTransformation.h"

void CMv2DTransformation::LoadGL(const double pixelSize[2], bool useInverse) const {
  if (isIdentity) {
    glLoadIdentity();
    return;
  }
  double m[16];
  GetGLMatrix(pixelSize, useInverse, m);
  glLoadMatrixd(m);
}

void CMv2DTransformation::MultGL(const double pixelSize[2], bool useInverse) const {
  if (isIdentity) return;
  double m[16];
  GetGLMatrix(pixelSize, useInverse, m);
  glMultMatrixd(m);
}

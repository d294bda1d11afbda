/*
 * Builds up a 2D transformation step by step, keeping the matrix and its inverse side by side so
 * that neither has to be inverted later. Scale, Rotate and Translate append through one helper and
 * ignore steps within kTolerance of doing nothing, so isIdentity stays set until a real step
 * arrives. Compose joins two such chains, and GetGLMatrix exports either matrix.
 */
#include "tinctor/reframing/Mv2DTransformation.h"

#include <cmath>

namespace {

constexpr double kTolerance = 1e-9;

// m becomes m ; step, inv becomes stepInverse ; inv.
void Append(CMv3x3Matrix& m, CMv3x3Matrix& inv, const CMv3x3Matrix& step, const CMv3x3Matrix& stepInverse) {
  m.Multiply(step);
  CMv3x3Matrix r;
  // Undoing a chain starts with its last step, so stepInverse goes in front. The result goes
  // through r because inv is also an operand.
  CMv3x3Matrix::Product(stepInverse, r, inv);
  inv = r;
}

}  // namespace

void CMv2DTransformation::Reset() {
  matrix.SetIdentity();
  inverse.SetIdentity();
  scaleX = scaleY = 1.0;
  rotation = 0.0;
  isIdentity = 1;
}

void CMv2DTransformation::Scale(const double f[2]) {
  if (std::fabs(f[0] - 1.0) < kTolerance && std::fabs(f[1] - 1.0) < kTolerance) return;
  CMv3x3Matrix s, si;
  s.SetScale(f);
  const double r[2] = {1.0 / f[0], 1.0 / f[1]};
  si.SetScale(r);
  Append(matrix, inverse, s, si);
  scaleX *= f[0];
  scaleY *= f[1];
  isIdentity = 0;
}

void CMv2DTransformation::Rotate(double a) {
  if (std::fabs(a) < kTolerance) return;
  CMv3x3Matrix r, ri;
  r.SetRotation(a);
  ri.SetRotation(-a);
  Append(matrix, inverse, r, ri);
  rotation += a;
  isIdentity = 0;
}

void CMv2DTransformation::Translate(const double t[2]) {
  if (std::fabs(t[0]) < kTolerance && std::fabs(t[1]) < kTolerance) return;
  CMv3x3Matrix m, mi;
  m.SetTranslation(t);
  const double n[2] = {-t[0], -t[1]};
  mi.SetTranslation(n);
  Append(matrix, inverse, m, mi);
  isIdentity = 0;
}

void CMv2DTransformation::Compose(const CMv2DTransformation& other) {
  if (!isIdentity) {
    Append(matrix, inverse, other.matrix, other.inverse);
    scaleX *= other.scaleX;
    scaleY *= other.scaleY;
    rotation += other.rotation;
  } else if (!other.isIdentity) {
    matrix = other.matrix;
    inverse = other.inverse;
    scaleX = other.scaleX;
    scaleY = other.scaleY;
    rotation = other.rotation;
    isIdentity = 0;
  }
  // Outside the branches, so an identity can still hand over its crop.
  if (other.crop.HasEffectiveCrop()) crop = other.crop;
}

void CMv2DTransformation::GetGLMatrix(const double pixelSize[2], bool useInverse, double out[16]) const {
  CMv4x4Matrix g;
  g.FromAffine2D(useInverse ? inverse : matrix);
  // Elements 12 and 13 are the translation: 10 pixels at a pixel size of 0.002 become 0.02.
  g.m[12] *= pixelSize[0];
  g.m[13] *= pixelSize[1];
  for (int i = 0; i < 16; ++i) out[i] = g.m[i];
}

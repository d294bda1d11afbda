// CMv2DTransformation: an affine image mapping kept with its inverse, the
// running scale product and rotation sum (the warp widens its filter by the
// scales), a crop that travels with it and a flag for "nothing applied yet".
// Units are pixels, the origin the frame's centre. A plain block.
#pragma once

#include "tinctor/geometry/MvCropScale.h"
#include "tinctor/geometry/MvMatrix.h"

class CMv2DTransformation {
 public:
  CMv2DTransformation() { Reset(); }

  // Identity matrices and bookkeeping; the crop is kept.
  void Reset();
  // Each step appends to the mapping (applied after what is there) and is a
  // no-op within 1e-9 of its neutral value.
  void Scale(const double factors[2]);
  void Rotate(double radians);
  void Translate(const double offset[2]);
  // this followed by other; other's crop replaces this one when effective.
  void Compose(const CMv2DTransformation& other);

  // Replaces or multiplies the current OpenGL matrix; the translation is
  // scaled by the size of one pixel in OpenGL units.
  void LoadGL(const double pixelSize[2], bool useInverse) const;
  void MultGL(const double pixelSize[2], bool useInverse) const;
  // The OpenGL matrix that LoadGL and MultGL pass.
  void GetGLMatrix(const double pixelSize[2], bool useInverse, double out[16]) const;

  CMv3x3Matrix matrix;
  CMv3x3Matrix inverse;
  double scaleX;
  double scaleY;
  double rotation;
  SCropParameters crop;
  u8 isIdentity;
};

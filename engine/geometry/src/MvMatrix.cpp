/*
 * Implements the matrix and vector arithmetic of the geometry code. The 3x3 and 4x4 matrices are
 * flat arrays stored column after column and applied to column vectors, so a translation sits in
 * the last column. Setters replace the whole matrix, while ScaleAxes and Translate change the
 * current one. Products and inverses are built in local storage before being copied out, so
 * operands may alias the result. Inversion reports false and leaves the matrix as it was when the
 * determinant is too small.
 */
#include "tinctor/geometry/MvMatrix.h"

#include <cmath>
#include <cstring>

// ---- 3x3

void CMv3x3Matrix::SetIdentity() {
  for (double& e : m) e = 0.0;
  m[0] = m[4] = m[8] = 1.0;
}

void CMv3x3Matrix::SetAxes2D(const double xAxis[2], const double yAxis[2]) {
  SetIdentity();
  m[0] = xAxis[0];
  m[1] = xAxis[1];
  m[3] = yAxis[0];
  m[4] = yAxis[1];
}

void CMv3x3Matrix::SetRotation(double radians) {
  SetIdentity();
  // The columns are the images of the axes: a quarter turn takes (1, 0) to (0, 1).
  const double c = std::cos(radians), s = std::sin(radians);
  m[0] = c;
  m[1] = s;
  m[3] = -s;
  m[4] = c;
}

void CMv3x3Matrix::SetScale(const double s[2]) {
  SetIdentity();
  m[0] = s[0];
  m[4] = s[1];
}

void CMv3x3Matrix::SetScale(double s) {
  SetIdentity();
  m[0] = m[4] = s;
}

void CMv3x3Matrix::SetTranslation(const double t[2]) {
  SetIdentity();
  m[6] = t[0];
  m[7] = t[1];
}

// Column p of the result is b applied to column p of a, so the result applies a first and b
// second. With a moving by 1 in x and b scaling by 2, the origin goes to 1 and then 2, and m[6] is
// 2.
void CMv3x3Matrix::Product(const CMv3x3Matrix& a, CMv3x3Matrix& result, const CMv3x3Matrix& b) {
  double r[9];
  for (int p = 0; p < 3; ++p) {
    double c[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < 3; ++k) {
      const double s = a.m[3 * p + k];
      for (int q = 0; q < 3; ++q) c[q] += s * b.m[3 * k + q];
    }
    for (int q = 0; q < 3; ++q) r[3 * p + q] = c[q];
  }
  std::memcpy(result.m, r, sizeof r);
}

void CMv3x3Matrix::Multiply(const CMv3x3Matrix& other) {
  CMv3x3Matrix t;
  // The current transform acts first and other acts on its output; swapping the arguments would
  // reverse that.
  Product(*this, t, other);
  *this = t;
}

void CMv3x3Matrix::TransformPoint(double point[2]) const {
  // Both coordinates are copied first because the first assignment overwrites an input of the
  // second. The third coordinate is taken as 1 and there is no divide, so m[2], m[5] and m[8] have
  // no effect here.
  const double x = point[0], y = point[1];
  point[0] = x * m[0] + y * m[3] + m[6];
  point[1] = x * m[1] + y * m[4] + m[7];
}

void CMv3x3Matrix::Transform(const double in[3], double out[3]) const {
  for (int r = 0; r < 3; ++r) {
    // Each out element is written while in is still needed for the next, so the two arrays must
    // not overlap.
    double sum = 0.0;
    for (int c = 0; c < 3; ++c) sum += m[3 * c + r] * in[c];
    out[r] = sum;
  }
}

void CMv3x3Matrix::Transpose() {
  CMv3x3Matrix t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t.m[3 * c + r] = m[3 * r + c];
  *this = t;
}

double CMv3x3Matrix::Determinant() const {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[6] * m[5]) +
         m[2] * (m[3] * m[7] - m[6] * m[4]);
}

// The limit is absolute and so depends on scale: a uniform 2D scale of 0.0005 has determinant
// 2.5e-7 and is refused, although it is invertible on paper.
bool CMv3x3Matrix::Invert() {
  const double det = Determinant();
  // Also refuses a NaN determinant.
  if (!(std::fabs(det) >= 1e-6)) return false;
  const double f = 1.0 / det;
  CMv3x3Matrix t;
  t.m[0] = (m[4] * m[8] - m[5] * m[7]) * f;
  t.m[1] = (m[2] * m[7] - m[1] * m[8]) * f;
  t.m[2] = (m[1] * m[5] - m[2] * m[4]) * f;
  t.m[3] = (m[5] * m[6] - m[3] * m[8]) * f;
  t.m[4] = (m[0] * m[8] - m[2] * m[6]) * f;
  t.m[5] = (m[2] * m[3] - m[0] * m[5]) * f;
  t.m[6] = (m[3] * m[7] - m[4] * m[6]) * f;
  t.m[7] = (m[1] * m[6] - m[0] * m[7]) * f;
  t.m[8] = (m[0] * m[4] - m[1] * m[3]) * f;
  *this = t;
  return true;
}

// ---- 4x4

void CMv4x4Matrix::SetIdentity() {
  for (double& e : m) e = 0.0;
  m[0] = m[5] = m[10] = m[15] = 1.0;
}

void CMv4x4Matrix::FromAffine2D(const CMv3x3Matrix& a) {
  SetIdentity();
  // Places the x, y and w rows and columns of the 3x3 into the 4x4 and leaves z as identity. The
  // translation in a.m[6] and a.m[7] lands in m[12] and m[13].
  static const int kTo[9] = {0, 1, 3, 4, 5, 7, 12, 13, 15};
  for (int i = 0; i < 9; ++i) m[kTo[i]] = a.m[i];
}

void CMv4x4Matrix::SetAxes(const CMv3Vector& x, const CMv3Vector& y, const CMv3Vector& z) {
  SetIdentity();
  const CMv3Vector* axes[3] = {&x, &y, &z};
  for (int c = 0; c < 3; ++c) {
    m[4 * c + 0] = axes[c]->x;
    m[4 * c + 1] = axes[c]->y;
    m[4 * c + 2] = axes[c]->z;
  }
}

void CMv4x4Matrix::SetBasis(CMv3Vector a, CMv3Vector b) {
  SetIdentity();
  a.Normalize();
  b.Normalize();
  CMv3Vector c;
  // The middle column is a cross b, and b becomes the third. With a along x and b along z it is
  // (0, -1, 0). It has unit length only if a and b are perpendicular.
  CMv3Vector::Cross(a, c, b);
  SetAxes(a, c, b);
}

void CMv4x4Matrix::SetRotationX(double radians) {
  SetIdentity();
  const double c = std::cos(radians), s = std::sin(radians);
  m[5] = c;
  m[6] = s;
  m[9] = -s;
  m[10] = c;
}

void CMv4x4Matrix::SetRotationY(double radians) {
  SetIdentity();
  const double c = std::cos(radians), s = std::sin(radians);
  // The signs sit opposite to those of the X and Z rotations because a positive turn about y takes
  // z towards x: a quarter turn maps (0, 0, 1) to (1, 0, 0).
  m[0] = c;
  m[2] = -s;
  m[8] = s;
  m[10] = c;
}

void CMv4x4Matrix::SetRotationZ(double radians) {
  SetIdentity();
  const double c = std::cos(radians), s = std::sin(radians);
  m[0] = c;
  m[1] = s;
  m[4] = -s;
  m[5] = c;
}

void CMv4x4Matrix::SetScale(const double s[3]) {
  for (double& e : m) e = 0.0;
  m[0] = s[0];
  m[5] = s[1];
  m[10] = s[2];
  m[15] = 1.0;
}

void CMv4x4Matrix::SetScale(double s) {
  const double v[3] = {s, s, s};
  SetScale(v);
}

void CMv4x4Matrix::ScaleAxes(const double s[3]) {
  // Element r of each column is multiplied by s[r], so the scale acts on the output coordinates,
  // after the linear part. The translation column is not scaled.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m[4 * c + r] *= s[r];
}

void CMv4x4Matrix::ScaleAxes(double s) {
  const double v[3] = {s, s, s};
  ScaleAxes(v);
}

void CMv4x4Matrix::SetTranslation(const double t[3]) {
  SetIdentity();
  m[12] = t[0];
  m[13] = t[1];
  m[14] = t[2];
}

void CMv4x4Matrix::Translate(const double t[3]) {
  m[12] += t[0];
  m[13] += t[1];
  m[14] += t[2];
}

void CMv4x4Matrix::GetTranslation(double out[3], bool clear) {
  for (int i = 0; i < 3; ++i) {
    out[i] = m[12 + i];
    if (clear) m[12 + i] = 0.0;
  }
}

void CMv4x4Matrix::GetAxisScales(double out[3], bool normalize) {
  for (int c = 0; c < 3; ++c) {
    double* col = m + 4 * c;
    // A column's length is the scale along that axis, so a mirrored axis still reports a positive
    // value. Normalizing turns (3, 4, 0) into (0.6, 0.8, 0) and reports 5; a column of almost no
    // length is left as it is to avoid dividing by zero.
    const double len = std::sqrt(col[0] * col[0] + col[1] * col[1] + col[2] * col[2]);
    out[c] = len;
    if (normalize && len > 1e-9)
      for (int r = 0; r < 3; ++r) col[r] /= len;
  }
}

void CMv4x4Matrix::GetRowSums(double out[3], bool normalize) {
  for (int r = 0; r < 3; ++r) {
    double sum = 0.0;
    // The sum includes the translation column. After normalizing, a row of 1, 2, 1, 0 reports 4
    // and becomes 0.25, 0.5, 0.25, 0.
    for (int c = 0; c < 4; ++c) sum += m[4 * c + r];
    out[r] = sum;
    if (normalize && std::fabs(sum) > 1e-9)
      for (int c = 0; c < 4; ++c) m[4 * c + r] /= sum;
  }
}

void CMv4x4Matrix::Product(const CMv4x4Matrix& a, CMv4x4Matrix& result, const CMv4x4Matrix& b) {
  // Column p of the result is the sum over k of a[4p + k] times column k of b,
  // each element accumulated from 0 in the order k = 0..3. Locals keep the
  // compiler from reloading through the out-parameter, and let it vectorise.
  double r[16];
  for (int p = 0; p < 4; ++p) {
    double c[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 4; ++k) {
      const double s = a.m[4 * p + k];
      for (int q = 0; q < 4; ++q) c[q] += s * b.m[4 * k + q];
    }
    for (int q = 0; q < 4; ++q) r[4 * p + q] = c[q];
  }
  std::memcpy(result.m, r, sizeof r);
}

void CMv4x4Matrix::Multiply(const CMv4x4Matrix& other) {
  CMv4x4Matrix t;
  Product(*this, t, other);
  *this = t;
}

void CMv4x4Matrix::Transpose() {
  CMv4x4Matrix t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[4 * c + r] = m[4 * r + c];
  *this = t;
}

namespace {

// The 2x2 minors of the first two columns (s) and of the last two (c).
struct SMinors {
  double s[6], c[6];
};

SMinors Minors(const double* a) {
  // a[4 j + i]: element i of column j.
  SMinors k;
  // Both sets use the element pairs 01, 02, 03, 12, 13, 23 in that order; the determinant and the
  // inverse rely on it.
  k.s[0] = a[0] * a[5] - a[4] * a[1];
  k.s[1] = a[0] * a[6] - a[4] * a[2];
  k.s[2] = a[0] * a[7] - a[4] * a[3];
  k.s[3] = a[1] * a[6] - a[5] * a[2];
  k.s[4] = a[1] * a[7] - a[5] * a[3];
  k.s[5] = a[2] * a[7] - a[6] * a[3];
  k.c[5] = a[10] * a[15] - a[14] * a[11];
  k.c[4] = a[9] * a[15] - a[13] * a[11];
  k.c[3] = a[9] * a[14] - a[13] * a[10];
  k.c[2] = a[8] * a[15] - a[12] * a[11];
  k.c[1] = a[8] * a[14] - a[12] * a[10];
  k.c[0] = a[8] * a[13] - a[12] * a[9];
  return k;
}

double DeterminantOf(const SMinors& k) {
  // Each minor of the first two columns meets the one from the complementary rows, so the two
  // indices add up to 5: s[0] from rows 0 and 1 pairs with c[5] from rows 2 and 3.
  return k.s[0] * k.c[5] - k.s[1] * k.c[4] + k.s[2] * k.c[3] + k.s[3] * k.c[2] - k.s[4] * k.c[1] +
         k.s[5] * k.c[0];
}

}  // namespace

double CMv4x4Matrix::Determinant() const { return DeterminantOf(Minors(m)); }

bool CMv4x4Matrix::Invert() {
  const SMinors k = Minors(m);
  const double det = DeterminantOf(k);
  // Written as a negated comparison so that a NaN determinant is refused too.
  if (!(std::fabs(det) > 1e-9)) return false;
  const double f = 1.0 / det;
  // This points into the live matrix, so the results must collect in t until the last element has
  // been read.
  const double* a = m;
  const double* s = k.s;
  const double* c = k.c;
  CMv4x4Matrix t;
  t.m[0] = (a[5] * c[5] - a[6] * c[4] + a[7] * c[3]) * f;
  t.m[1] = (-a[1] * c[5] + a[2] * c[4] - a[3] * c[3]) * f;
  t.m[2] = (a[13] * s[5] - a[14] * s[4] + a[15] * s[3]) * f;
  t.m[3] = (-a[9] * s[5] + a[10] * s[4] - a[11] * s[3]) * f;
  t.m[4] = (-a[4] * c[5] + a[6] * c[2] - a[7] * c[1]) * f;
  t.m[5] = (a[0] * c[5] - a[2] * c[2] + a[3] * c[1]) * f;
  t.m[6] = (-a[12] * s[5] + a[14] * s[2] - a[15] * s[1]) * f;
  t.m[7] = (a[8] * s[5] - a[10] * s[2] + a[11] * s[1]) * f;
  t.m[8] = (a[4] * c[4] - a[5] * c[2] + a[7] * c[0]) * f;
  t.m[9] = (-a[0] * c[4] + a[1] * c[2] - a[3] * c[0]) * f;
  t.m[10] = (a[12] * s[4] - a[13] * s[2] + a[15] * s[0]) * f;
  t.m[11] = (-a[8] * s[4] + a[9] * s[2] - a[11] * s[0]) * f;
  t.m[12] = (-a[4] * c[3] + a[5] * c[1] - a[6] * c[0]) * f;
  t.m[13] = (a[0] * c[3] - a[1] * c[1] + a[2] * c[0]) * f;
  t.m[14] = (-a[12] * s[3] + a[13] * s[1] - a[14] * s[0]) * f;
  t.m[15] = (a[8] * s[3] - a[9] * s[1] + a[10] * s[0]) * f;
  *this = t;
  return true;
}

// ---- 3x4

void CMv3x4Matrix::SetIdentity() {
  for (double& e : m) e = 0.0;
  // The ones are five apart, which makes this layout three rows of four, unlike the column order
  // of the square matrices.
  m[0] = m[5] = m[10] = 1.0;
}

// ---- vectors

double CMv3Vector::Normalize() {
  // Returns the length from before the division. A zero vector stays zero and reports 0, so
  // callers can detect it.
  const double len = std::sqrt(x * x + y * y + z * z);
  if (len != 1.0 && len != 0.0) *this /= len;
  return len;
}

void CMv3Vector::Cross(const CMv3Vector& a, CMv3Vector& r, const CMv3Vector& b) {
  r = CMv3Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double CMv2Vector::Normalize() {
  const double len = std::sqrt(x * x + y * y);
  if (len != 1.0 && len != 0.0) *this /= len;
  return len;
}

CMv2Vector CMv2Vector::ProjectOnto(const CMv2Vector& d) const {
  // Dividing by the squared length lets d have any length: (3, 4) onto (2, 0) has n = 4 and p = 6
  // and gives (3, 0). A zero d returns the vector unchanged.
  const double n = d.x * d.x + d.y * d.y;
  if (!(n > 0.0)) return *this;
  const double p = x * d.x + y * d.y;
  return {d.x * p / n, d.y * p / n};
}

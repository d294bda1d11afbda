// Small fixed-size double matrices and vectors. Plain records: every operation
// works in place or on out-parameters and never allocates.
//
// Products: Product(a, r, b) and a.Multiply(b) give r[n p + q] = sum_k a[n p + k] b[n k + q].
// With the column-major storage of the square matrices this is b x a in
// ordinary notation: the result applies a first and then b.
#pragma once

#include "tinctor/foundation/MvTypes.h"

// 3x3, column-major: element 3c + r is row r of column c. As a 2D affine
// transformation columns 0 and 1 are the axis images, elements 6 and 7 the
// translation, row 2 is (0, 0, 1).
struct CMv3x3Matrix {
  double m[9];

  CMv3x3Matrix() { SetIdentity(); }

  operator double*() { return m; }
  operator const double*() const { return m; }

  void SetIdentity();
  void SetAxes2D(const double xAxis[2], const double yAxis[2]);
  void SetRotation(double radians);
  void SetScale(const double s[2]);
  void SetScale(double s);
  void SetTranslation(const double t[2]);
  // result must be neither a nor b.
  static void Product(const CMv3x3Matrix& a, CMv3x3Matrix& result, const CMv3x3Matrix& b);
  // This matrix first, then other.
  void Multiply(const CMv3x3Matrix& other);
  void Transform(const double in[3], double out[3]) const;
  // The affine image of a 2D point in place; the homogeneous row is not divided out.
  void TransformPoint(double point[2]) const;
  void Transpose();
  // False, leaving the matrix, when |det| < 1e-6.
  bool Invert();
  double Determinant() const;
};

// 4x4, column-major (the order OpenGL takes); translation in elements 12, 13, 14.
struct CMv3Vector;
struct CMv4x4Matrix {
  double m[16];

  CMv4x4Matrix() { SetIdentity(); }

  operator double*() { return m; }
  operator const double*() const { return m; }

  void SetIdentity();
  // The 2D affine matrix's rows and columns 0, 1, 2 go to 0, 1, 3; z passes through.
  void FromAffine2D(const CMv3x3Matrix& affine);
  void SetAxes(const CMv3Vector& x, const CMv3Vector& y, const CMv3Vector& z);
  // Column 0 = a, column 2 = b (each normalised unless of length 0 or 1), column 1 = a x b.
  void SetBasis(CMv3Vector a, CMv3Vector b);
  void SetRotationX(double radians);
  void SetRotationY(double radians);
  void SetRotationZ(double radians);
  void SetScale(const double s[3]);
  void SetScale(double s);
  // Rows 0..2 of columns 0..2 multiplied by s[row]; column 3 unchanged.
  void ScaleAxes(const double s[3]);
  void ScaleAxes(double s);
  void SetTranslation(const double t[3]);
  void Translate(const double t[3]);
  void GetTranslation(double out[3], bool clear);
  // Lengths of columns 0..2 (rows 0..2); normalize divides those longer than 1e-9.
  void GetAxisScales(double out[3], bool normalize);
  // Sums of rows 0..2 over all four columns; normalize divides those above 1e-9 in magnitude.
  void GetRowSums(double out[3], bool normalize);
  static void Product(const CMv4x4Matrix& a, CMv4x4Matrix& result, const CMv4x4Matrix& b);
  void Multiply(const CMv4x4Matrix& other);
  void Transpose();
  // False, leaving the matrix, when |det| <= 1e-9.
  bool Invert();
  double Determinant() const;
};

// 3x4, row-major: element 4r + c, three rows of four (a colour matrix).
struct CMv3x4Matrix {
  double m[12];

  CMv3x4Matrix() { SetIdentity(); }

  operator double*() { return m; }
  operator const double*() const { return m; }

  void SetIdentity();
};

struct CMv3Vector {
  double x = 0.0, y = 0.0, z = 0.0;

  CMv3Vector() = default;
  CMv3Vector(double px, double py, double pz) : x(px), y(py), z(pz) {}

  operator double*() { return &x; }
  operator const double*() const { return &x; }

  // Divides by the length unless it is exactly 0 or 1; returns the length.
  double Normalize();
  static void Cross(const CMv3Vector& a, CMv3Vector& result, const CMv3Vector& b);
  CMv3Vector& operator/=(double d) {
    x /= d;
    y /= d;
    z /= d;
    return *this;
  }
};

struct CMv2Vector {
  double x = 0.0, y = 0.0;

  CMv2Vector() = default;
  CMv2Vector(double px, double py) : x(px), y(py) {}
  void Set(double px, double py) {
    x = px;
    y = py;
  }

  operator double*() { return &x; }
  operator const double*() const { return &x; }

  CMv2Vector operator+(const CMv2Vector& o) const { return {x + o.x, y + o.y}; }
  CMv2Vector operator-(const CMv2Vector& o) const { return {x - o.x, y - o.y}; }
  CMv2Vector operator-() const { return {-x, -y}; }
  CMv2Vector operator*(double s) const { return {x * s, y * s}; }
  CMv2Vector operator/(double s) const { return {x / s, y / s}; }
  CMv2Vector& operator+=(const CMv2Vector& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  CMv2Vector& operator-=(const CMv2Vector& o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  CMv2Vector& operator*=(double s) {
    x *= s;
    y *= s;
    return *this;
  }
  CMv2Vector& operator/=(double s) {
    x /= s;
    y /= s;
    return *this;
  }
  double Dot(const CMv2Vector& o) const { return x * o.x + y * o.y; }
  CMv2Vector MultiplyComponents(const CMv2Vector& o) const { return {x * o.x, y * o.y}; }
  double SquaredLength() const { return x * x + y * y; }
  // Divides by the length unless it is exactly 0 or 1; returns the length.
  double Normalize();
  CMv2Vector Normalized() const {
    CMv2Vector v = *this;
    v.Normalize();
    return v;
  }
  // The component along d; an unchanged copy when d is zero.
  CMv2Vector ProjectOnto(const CMv2Vector& d) const;
};

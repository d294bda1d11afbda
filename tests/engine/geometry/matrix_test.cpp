/*
 * Compares the matrix and vector types with Eigen on random input, and with small results worked
 * out by hand. The E overloads turn a project matrix into an Eigen one so that both sides fit in
 * one expression. Points are column vectors and Multiply appends its argument, so the matrix
 * already held acts first. Random tests allow a tolerance where the two libraries may round
 * differently; exact equality is kept for whole numbers and for results that must come from the
 * same arithmetic.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>

#include "tinctor/geometry/MvMatrix.h"

namespace {

using Eigen::Matrix3d;
using Eigen::Matrix4d;

// Eigen's default storage is column-major, the order of these matrices.
Matrix3d E(const CMv3x3Matrix& a) { return Eigen::Map<const Matrix3d>(a.m); }
// The map only views m, but returning by value makes a copy, so the result does not change when
// the matrix is altered later.
Matrix4d E(const CMv4x4Matrix& a) { return Eigen::Map<const Matrix4d>(a.m); }

// Works for each size because the loop takes the element count from the array m itself.
template <class M>
void Randomize(M& a, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> d(-10.0, 10.0);
  for (double& e : a.m) e = d(rng);
}

// Product and Multiply of two random matrices both give b * a; returns a.
template <class M>
M CheckProduct(std::mt19937_64& rng) {
  M a, b, r;
  Randomize(a, rng);
  Randomize(b, rng);
  // The result goes into the middle argument: r = b * a, which applies a first and b second.
  M::Product(a, r, b);
  EXPECT_LE((E(r) - E(b) * E(a)).cwiseAbs().maxCoeff(), 1e-12);
  M m = a;
  m.Multiply(b);
  // Exact, because the in-place form must give the same bits as Product, not just a close result.
  EXPECT_EQ(E(m), E(r));
  return a;
}

TEST(Matrix, ProductsAppendTheSecondMatrixAgainstEigen) {
  std::mt19937_64 rng(20261231);
  for (int i = 0; i < 200; ++i) {
    const CMv3x3Matrix a3 = CheckProduct<CMv3x3Matrix>(rng);
    CheckProduct<CMv4x4Matrix>(rng);

    // The 3.0 matters: rng() is unsigned, so subtracting an integer 3 would wrap for remainders
    // below 3. As written, the value runs from -3 to 3.
    double in[3] = {rng() % 7 - 3.0, 0.5, -2.0}, out[3];
    a3.Transform(in, out);
    const Eigen::Vector3d want = E(a3) * Eigen::Vector3d(in[0], in[1], in[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], want[k], 1e-12);
  }
}

TEST(Matrix, InversesAndDeterminantsAgainstEigen) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200; ++i) {
    CMv3x3Matrix a3;
    Randomize(a3, rng);
    // The relative part covers large determinants and the fixed part those close to zero, where a
    // relative bound alone would shrink to nothing.
    EXPECT_NEAR(a3.Determinant(), E(a3).determinant(), 1e-9 * std::fabs(E(a3).determinant()) + 1e-9);
    // Taken before the call to Invert, which overwrites the matrix.
    const Matrix3d want3 = E(a3).inverse();
    ASSERT_TRUE(a3.Invert());
    // Scaled by the largest entry of the inverse, since a nearly singular matrix has a large
    // inverse and a large absolute error with it.
    EXPECT_LE((E(a3) - want3).cwiseAbs().maxCoeff(), 1e-9 * want3.cwiseAbs().maxCoeff());

    CMv4x4Matrix a4;
    Randomize(a4, rng);
    EXPECT_NEAR(a4.Determinant(), E(a4).determinant(), 1e-9 * std::fabs(E(a4).determinant()) + 1e-9);
    const Matrix4d want4 = E(a4).inverse();
    ASSERT_TRUE(a4.Invert());
    EXPECT_LE((E(a4) - want4).cwiseAbs().maxCoeff(), 1e-9 * want4.cwiseAbs().maxCoeff());
  }
}

TEST(Matrix, SingularInversesFailAndLeaveTheMatrix) {
  CMv3x3Matrix s3;
  const double tiny[2] = {1e-4, 1e-4};
  s3.SetScale(tiny);  // det 1e-8, below 1e-6
  const CMv3x3Matrix before3 = s3;
  EXPECT_FALSE(s3.Invert());
  EXPECT_EQ(E(s3), E(before3));

  CMv4x4Matrix s4;
  const double tiny3[3] = {1e-4, 1e-4, 1.0};
  s4.SetScale(tiny3);  // det 1e-8, above 1e-9
  // The determinant that failed for 3x3 passes here, because the two sizes have different
  // thresholds.
  ASSERT_TRUE(s4.Invert());
  EXPECT_NEAR(s4.m[0], 1e4, 1e-6);
  EXPECT_NEAR(s4.m[5], 1e4, 1e-6);

  CMv4x4Matrix z;
  const double flat[3] = {1.0, 1.0, 0.0};
  z.SetScale(flat);
  const CMv4x4Matrix before4 = z;
  EXPECT_FALSE(z.Invert());
  EXPECT_EQ(E(z), E(before4));
  // At the 4x4 threshold itself: 1e-9 fails.
  const double edge[3] = {1e-9, 1.0, 1.0};
  z.SetScale(edge);
  EXPECT_FALSE(z.Invert());
  CMv3x3Matrix nan3;
  // Ordered comparisons with NaN are false, so a test that only asks whether the determinant is
  // too small would let this matrix through. Invert has to refuse it all the same.
  nan3.m[0] = std::nan("");
  EXPECT_FALSE(nan3.Invert());
}

// Moving first takes the origin to (10, 0), and the quarter turn then takes it to (0, 10). In the
// other order the point would end at (10, 0). The tolerance is needed because the cosine of M_PI /
// 2 is not exactly zero in doubles.
TEST(Matrix, TranslateThenRotateMovesTheOriginToTenOnY) {
  CMv3x3Matrix t, r;
  const double d[2] = {10.0, 0.0};
  t.SetTranslation(d);
  r.SetRotation(M_PI / 2);
  t.Multiply(r);
  const double o[3] = {0, 0, 1};
  double p[3];
  t.Transform(o, p);
  EXPECT_NEAR(p[0], 0.0, 1e-12);
  EXPECT_NEAR(p[1], 10.0, 1e-12);
  EXPECT_EQ(p[2], 1.0);
}

TEST(Matrix, BuildersPutTheirValuesWhereTheLayoutSays) {
  CMv3x3Matrix a;
  const double xa[2] = {1, 2}, ya[2] = {3, 4};
  a.SetAxes2D(xa, ya);
  // Eigen's << fills row by row while m is stored by columns, so the axis (1, 2) appears here as
  // the first column. Elements 6 and 7 are the translation.
  EXPECT_EQ(E(a), (Matrix3d() << 1, 3, 0, 2, 4, 0, 0, 0, 1).finished());
  a.m[6] = 5;
  a.m[7] = 6;
  CMv4x4Matrix f;
  f.FromAffine2D(a);
  // The translation moves from the third column to the fourth, and z gets an identity row and
  // column.
  EXPECT_EQ(E(f), (Matrix4d() << 1, 3, 0, 5, 2, 4, 0, 6, 0, 0, 1, 0, 0, 0, 0, 1).finished());
  a.Transpose();
  EXPECT_EQ(E(a), (Matrix3d() << 1, 2, 0, 3, 4, 0, 5, 6, 1).finished());

  const double angle = 0.3;
  CMv4x4Matrix rx, ry, rz;
  rx.SetRotationX(angle);
  ry.SetRotationY(angle);
  rz.SetRotationZ(angle);
  using Eigen::AngleAxisd;
  using Eigen::Vector3d;
  EXPECT_LE((E(rx).topLeftCorner<3, 3>() - AngleAxisd(angle, Vector3d::UnitX()).matrix()).cwiseAbs().maxCoeff(), 1e-15);
  EXPECT_LE((E(ry).topLeftCorner<3, 3>() - AngleAxisd(angle, Vector3d::UnitY()).matrix()).cwiseAbs().maxCoeff(), 1e-15);
  EXPECT_LE((E(rz).topLeftCorner<3, 3>() - AngleAxisd(angle, Vector3d::UnitZ()).matrix()).cwiseAbs().maxCoeff(), 1e-15);
  CMv3x3Matrix r2;
  r2.SetRotation(angle);
  // Exact, as both builders must place the same sine and cosine values.
  EXPECT_TRUE((E(r2).topLeftCorner(2, 2) == E(rz).topLeftCorner(2, 2)));

  CMv4x4Matrix s;
  s.m[1] = 9;  // SetScale clears everything first
  const double sc[3] = {2, 3, 4};
  s.SetScale(sc);
  EXPECT_EQ(E(s), Eigen::Vector4d(2, 3, 4, 1).asDiagonal().toDenseMatrix());
  s.SetScale(5.0);
  EXPECT_EQ(E(s), Eigen::Vector4d(5, 5, 5, 1).asDiagonal().toDenseMatrix());

  CMv4x4Matrix t;
  const double tr[3] = {1, 2, 3};
  t.SetTranslation(tr);
  t.Translate(tr);
  // Overwrites only the axis columns, so the translation keeps the (2, 4, 6) summed from the two
  // calls above.
  for (int r = 0; r < 4; ++r) t.m[r] = t.m[4 + r] = t.m[8 + r] = 2.0;  // columns 0..2
  t.ScaleAxes(sc);
  // Each row is scaled by its own factor, so the second column becomes 4, 6, 8. The translation
  // column is not scaled, as the read below shows.
  for (int r = 0; r < 3; ++r) EXPECT_EQ(t.m[4 * 1 + r], 2.0 * sc[r]);
  EXPECT_EQ(t.m[3], 2.0);  // row 3 not scaled
  double got[3];
  // With true, the call also clears the translation after reading it.
  t.GetTranslation(got, true);
  EXPECT_EQ(got[0], 2);
  EXPECT_EQ(got[1], 4);
  EXPECT_EQ(got[2], 6);
  EXPECT_EQ(t.m[12] + t.m[13] + t.m[14], 0.0);
  t.ScaleAxes(0.5);
  // The element was 2, became 4 through sc[0] and is halved back to 2.
  EXPECT_EQ(t.m[0], 2.0);

  CMv3x4Matrix c;
  c.m[3] = 7;
  c.SetIdentity();
  // Ones at 0, 5 and 10 mean four values to a row, so this type is stored by rows, unlike the
  // square ones.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(c.m[i], (i == 0 || i == 5 || i == 10) ? 1.0 : 0.0) << i;
}

TEST(Matrix, AxisScalesAndRowSums) {
  CMv4x4Matrix m;
  const double sc[3] = {2, 3, 0};
  m.SetScale(sc);
  m.m[1] = 0;
  double s[3];
  // With true, each axis is also divided by its length. The third has length 0 and is skipped, as
  // dividing would give NaN.
  m.GetAxisScales(s, true);
  EXPECT_EQ(s[0], 2);
  EXPECT_EQ(s[1], 3);
  EXPECT_EQ(s[2], 0);
  EXPECT_EQ(m.m[0], 1);
  EXPECT_EQ(m.m[5], 1);
  EXPECT_EQ(m.m[10], 0);  // zero length left alone

  CMv4x4Matrix r;
  for (int i = 0; i < 16; ++i) r.m[i] = i + 1;
  // Row 0 holds 1, 5, 9, 13 and sums to 28; the translation column counts and is divided too. Row
  // 2 gets a first element that cancels the others, so it has no sum to divide by.
  r.m[2] = -(r.m[6] + r.m[10] + r.m[14]);  // row 2 sums to 0
  double sums[3];
  r.GetRowSums(sums, true);
  EXPECT_EQ(sums[0], 1 + 5 + 9 + 13);
  EXPECT_EQ(sums[1], 2 + 6 + 10 + 14);
  EXPECT_EQ(sums[2], 0);
  EXPECT_EQ(r.m[4], 5.0 / 28.0);
  EXPECT_EQ(r.m[12], 13.0 / 28.0);
  EXPECT_EQ(r.m[6], 7);  // the zero-sum row stays
  EXPECT_EQ(r.m[3], 4);  // row 3 untouched
}

TEST(Matrix, BasisAndVectors) {
  CMv4x4Matrix b;
  // The arguments are normalised into the first and third columns, and their cross product fills
  // the second. Here x cross z is -y, so the columns have determinant -1.
  b.SetBasis(CMv3Vector(2, 0, 0), CMv3Vector(0, 0, 5));
  const Matrix4d e = E(b);
  EXPECT_EQ(e.col(0), Eigen::Vector4d(1, 0, 0, 0));
  EXPECT_EQ(e.col(2), Eigen::Vector4d(0, 0, 1, 0));
  EXPECT_EQ(e.col(1), Eigen::Vector4d(0, -1, 0, 0));  // a x b
  EXPECT_LE((e.topLeftCorner<3, 3>().transpose() * e.topLeftCorner<3, 3>() - Matrix3d::Identity()).norm(), 1e-15);

  CMv3Vector z(0, 0, 0);
  // Normalize returns the length from before the call; a zero vector returns 0 and is left alone
  // instead of being divided by it.
  EXPECT_EQ(z.Normalize(), 0.0);
  EXPECT_EQ(z.x + z.y + z.z, 0.0);
  CMv3Vector v(0, 3, 4);
  EXPECT_EQ(v.Normalize(), 5.0);
  EXPECT_DOUBLE_EQ(v.y, 0.6);
  EXPECT_DOUBLE_EQ(v.z, 0.8);
  CMv3Vector c;
  CMv3Vector::Cross(CMv3Vector(1, 2, 3), c, CMv3Vector(4, 5, 6));
  EXPECT_EQ(Eigen::Vector3d(c.x, c.y, c.z), Eigen::Vector3d(1, 2, 3).cross(Eigen::Vector3d(4, 5, 6)));

  CMv2Vector p(3, 4);
  // The target's length cancels out: 6 / 4 times (2, 0) is (3, 0). A zero target has no direction,
  // and the vector comes back unchanged.
  EXPECT_EQ(p.ProjectOnto({2, 0}).x, 3);
  EXPECT_EQ(p.ProjectOnto({2, 0}).y, 0);
  EXPECT_EQ(p.ProjectOnto({0, 0}).x, 3);
  EXPECT_EQ(p.ProjectOnto({0, 0}).y, 4);
  CMv2Vector n = p.Normalized();
  EXPECT_EQ(p.x, 3);  // the copy is normalised, not p
  EXPECT_DOUBLE_EQ(n.x, 0.6);
  EXPECT_EQ(p.Normalize(), 5.0);
  EXPECT_DOUBLE_EQ(p.y, 0.8);
  CMv2Vector q(1, -2), o(3, 5);
  EXPECT_EQ((q + o).x, 4);
  EXPECT_EQ((q - o).y, -7);
  // Negation must flip the sign bit; computing 0 - x would give +0 here.
  EXPECT_TRUE(std::signbit((-CMv2Vector(0, 1)).x));
  EXPECT_EQ((q * 2).y, -4);
  EXPECT_EQ((q / 2).x, 0.5);
  EXPECT_EQ(q.Dot(o), -7);
  EXPECT_EQ(q.MultiplyComponents(o).y, -10);
  EXPECT_EQ(q.SquaredLength(), 5);
  q += o;
  q -= CMv2Vector(1, 1);
  q *= 2;
  q /= 4;
  // In steps: (4, 3), then (3, 2), (6, 4) and (1.5, 1).
  EXPECT_EQ(q.x, 1.5);
  EXPECT_EQ(q.y, 1);
  // The conversion points into q itself, with y right after x, so the pointer is valid only as
  // long as q.
  const double* raw = q;
  EXPECT_EQ(raw[1], 1);
}

}  // namespace

// The point is the affine part's image; a bottom row other than (0, 0, 1) is
// not divided out.
TEST(Matrix, TransformPointAppliesTheAffinePartAgainstEigen) {
  std::mt19937_64 rng(33);
  for (int n = 0; n < 50; ++n) {
    CMv3x3Matrix a;
    Randomize(a, rng);
    double p[2] = {std::uniform_real_distribution<double>(-100, 100)(rng),
                   std::uniform_real_distribution<double>(-100, 100)(rng)};
    const Eigen::Vector3d expect = E(a) * Eigen::Vector3d(p[0], p[1], 1.0);
    a.TransformPoint(p);
    // The bound grows with the coordinate, which can reach about 2000 here.
    EXPECT_NEAR(p[0], expect.x(), 1e-9 * (1 + std::fabs(expect.x())));
    EXPECT_NEAR(p[1], expect.y(), 1e-9 * (1 + std::fabs(expect.y())));
  }
}

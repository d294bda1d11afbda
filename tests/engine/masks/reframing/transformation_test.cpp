/*
 * Checks that a 2D transformation keeps its matrix, its inverse and its recorded scales and
 * rotation in step as scale, rotate, translate and compose steps are added. Small cases are
 * compared with results worked out by hand, and random chains with the same chain built in Eigen.
 * Each new step acts after the earlier ones, so the expected matrices are multiplied from the
 * left. The identity flag and the crop follow rules of their own and are tested apart from the
 * matrices.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>

#include "tinctor/reframing/Mv2DTransformation.h"

namespace {

// Eigen maps the nine doubles column by column, so comparisons through this helper hold only while
// the matrix stores its columns first. The result is a copy and may outlive the argument.
Eigen::Matrix3d E(const CMv3x3Matrix& a) { return Eigen::Map<const Eigen::Matrix3d>(a.m); }

void ExpectPoint(const CMv3x3Matrix& m, double x, double y, double ex, double ey) {
  double p[2] = {x, y};
  m.TransformPoint(p);
  EXPECT_NEAR(p[0], ex, 1e-9);
  EXPECT_NEAR(p[1], ey, 1e-9);
}

// isApprox is relative to the norms, the second test absolute. With a tolerance of 0 the second
// can't succeed, so only an exact identity passes.
bool IsIdentityMatrix(const CMv3x3Matrix& m, double tol) {
  return E(m).isApprox(Eigen::Matrix3d::Identity(), tol) || (E(m) - Eigen::Matrix3d::Identity()).norm() < tol;
}

TEST(Transformation, NewAndResetAreTheIdentityAndKeepTheCrop) {
  CMv2DTransformation t;
  EXPECT_TRUE(t.isIdentity);
  EXPECT_EQ(t.scaleX, 1.0);
  EXPECT_EQ(t.scaleY, 1.0);
  EXPECT_EQ(t.rotation, 0.0);
  EXPECT_FALSE(t.crop.left.IsSet());
  t.crop.left.Set(10, false);
  const double s[2] = {2, 3};
  t.Scale(s);
  t.Reset();
  EXPECT_TRUE(t.isIdentity);
  EXPECT_TRUE(IsIdentityMatrix(t.matrix, 0) && IsIdentityMatrix(t.inverse, 0));
  EXPECT_EQ(t.scaleX, 1.0);
  EXPECT_EQ(t.crop.left.value, 10.0);
}

// A step of 5e-10 is dropped and one of 2e-9 is taken, measured from 1 for scales and from 0 for
// angles and moves. One axis beyond the tolerance is enough, as in {1, 1 + 2e-9}.
TEST(Transformation, StepsWithinTheToleranceChangeNothing) {
  struct Case {
    const char* what;
    int op;  // 0 scale, 1 rotate, 2 translate
    double a, b;
    bool changes;
  } cases[] = {
      {"scale 1+5e-10", 0, 1.0, 1.0 + 5e-10, false}, {"scale 1+2e-9", 0, 1.0, 1.0 + 2e-9, true},
      {"rotate 5e-10", 1, 5e-10, 0, false},          {"rotate 2e-9", 1, 2e-9, 0, true},
      {"move 5e-10", 2, 5e-10, -5e-10, false},       {"move 2e-9", 2, 0, 2e-9, true},
  };
  for (const Case& c : cases) {
    CMv2DTransformation t;
    const double v[2] = {c.a, c.b};
    if (c.op == 0) t.Scale(v);
    if (c.op == 1) t.Rotate(c.a);
    if (c.op == 2) t.Translate(v);
    EXPECT_EQ(!t.isIdentity, c.changes) << c.what;
  }
  CMv2DTransformation t;
  const double s[2] = {1.0, 1.0 + 2e-9};
  t.Scale(s);
  // A step that is taken is recorded in full and not rounded to the tolerance.
  EXPECT_DOUBLE_EQ(t.scaleY, 1.000000002);
  EXPECT_EQ(t.scaleX, 1.0);
}

TEST(Transformation, UndoneStepsLeaveTheMatrixButNotTheFlag) {
  CMv2DTransformation t;
  const double two[2] = {2, 2}, half[2] = {0.5, 0.5};
  t.Scale(two);
  // 2 * 0.5 is exact in binary, so the recorded scales can be compared with 1.0 for equality. The
  // flag stays false because it is not worked out again from the matrix.
  t.Scale(half);
  EXPECT_FALSE(t.isIdentity);
  EXPECT_TRUE(IsIdentityMatrix(t.matrix, 1e-15));
  EXPECT_EQ(t.scaleX, 1.0);
  EXPECT_EQ(t.scaleY, 1.0);
  CMv2DTransformation r;
  r.Rotate(0.7);
  r.Rotate(-0.7);
  EXPECT_FALSE(r.isIdentity);
  // The rotation passes through sine and cosine, so its matrix returns to the identity only within
  // rounding.
  EXPECT_TRUE(IsIdentityMatrix(r.matrix, 1e-12));
  EXPECT_NEAR(r.rotation, 0.0, 1e-15);
}

TEST(Transformation, StepsApplyInTheOrderGiven) {
  CMv2DTransformation t;
  const double move[2] = {10, 0};
  t.Translate(move);
  ExpectPoint(t.matrix, 1, 2, 11, 2);
  ExpectPoint(t.inverse, 1, 2, -9, 2);
  CMv2DTransformation u;
  const double s[2] = {2, 1};
  u.Scale(s);
  u.Translate(move);
  // Scaling comes first: 1 becomes 2, then 12. The other order would give (1 + 10) * 2 = 22.
  ExpectPoint(u.matrix, 1, 0, 12, 0);
  ExpectPoint(u.inverse, 12, 0, 1, 0);
  EXPECT_EQ(u.scaleX, 2.0);  // translation leaves the bookkeeping
}

TEST(Transformation, ComposeCopiesAppendsAndTakesOnlyEffectiveCrops) {
  CMv2DTransformation id, other;
  const double s[2] = {3, 0.5};
  other.Scale(s);
  other.Rotate(0.25);
  id.Compose(other);
  EXPECT_FALSE(id.isIdentity);
  // Equality is exact because composing onto an identity must not add any rounding.
  EXPECT_EQ(E(id.matrix), E(other.matrix));
  EXPECT_EQ(E(id.inverse), E(other.inverse));
  EXPECT_EQ(id.scaleX, 3.0);
  EXPECT_EQ(id.rotation, 0.25);

  CMv2DTransformation keep = other, empty;
  keep.Compose(empty);
  EXPECT_TRUE((E(keep.matrix) - E(other.matrix)).norm() < 1e-15);
  EXPECT_EQ(keep.scaleY, 0.5);

  CMv2DTransformation a, b;
  a.crop.left.Set(5, false);
  a.Compose(b);  // b's crop unset
  EXPECT_EQ(a.crop.left.value, 5.0);
  b.crop.top.Set(7, false);
  ASSERT_TRUE(b.crop.HasEffectiveCrop());
  // The crop is replaced as a whole, not side by side: the left side set earlier becomes unset
  // although b says nothing about it.
  a.Compose(b);
  EXPECT_FALSE(a.crop.left.IsSet());
  EXPECT_EQ(a.crop.top.value, 7.0);
  EXPECT_TRUE(a.isIdentity);  // both identity: the matrices stay
}

TEST(Transformation, GLMatrixEmbedsAndScalesOnlyTheTranslation) {
  CMv2DTransformation t;
  const double move[2] = {100, 50}, px[2] = {0.01, 0.02};
  t.Translate(move);
  double m[16];
  // The 4x4 matrix is stored by columns, so the translation sits in m[12] and m[13]: 100 * 0.01 =
  // 1 and 50 * 0.02 = 1.
  t.GetGLMatrix(px, false, m);
  EXPECT_NEAR(m[12], 1.0, 1e-15);
  EXPECT_NEAR(m[13], 1.0, 1e-15);
  EXPECT_EQ(m[0], 1.0);
  EXPECT_EQ(m[10], 1.0);
  EXPECT_EQ(m[15], 1.0);
  // With the flag set the inverse is embedded, so the move of 100 turns into -100 * 0.01 = -1.
  t.GetGLMatrix(px, true, m);
  EXPECT_NEAR(m[12], -1.0, 1e-15);
}

// Random chains against Eigen's Affine2d, forward and inverse.
TEST(Transformation, RandomChainsAgainstEigenAffine) {
  // The fixed seed repeats the same chains, so the run number printed on a failure is enough to
  // find the chain again.
  std::mt19937_64 rng(7130);
  std::uniform_real_distribution<double> u(-3, 3), sc(0.2, 4), ang(-3.2, 3.2);
  std::uniform_int_distribution<int> op(0, 3);
  for (int run = 0; run < 100; ++run) {
    CMv2DTransformation t;
    Eigen::Affine2d e = Eigen::Affine2d::Identity();
    double sx = 1, sy = 1, rot = 0;
    for (int k = 0; k < 8; ++k) {
      switch (op(rng)) {
        case 0: {
          // About half of the x factors are negative, so mirrored chains are covered too.
          const double f[2] = {sc(rng) * (u(rng) < 0 ? -1 : 1), sc(rng)};
          t.Scale(f);
          e = Eigen::Scaling(f[0], f[1]) * e;
          sx *= f[0];
          sy *= f[1];
          break;
        }
        case 1: {
          const double a = ang(rng);
          t.Rotate(a);
          e = Eigen::Rotation2Dd(a) * e;
          rot += a;
          break;
        }
        case 2: {
          const double v[2] = {u(rng) * 100, u(rng) * 100};
          t.Translate(v);
          e = Eigen::Translation2d(v[0], v[1]) * e;
          break;
        }
        default: {
          CMv2DTransformation o;
          const double f[2] = {sc(rng), sc(rng)}, v[2] = {u(rng), u(rng)};
          const double a = ang(rng);
          o.Rotate(a);
          o.Scale(f);
          o.Translate(v);
          t.Compose(o);
          // Read from right to left this is the order in which o was built: rotate, scale,
          // translate, all after the steps already in e.
          e = Eigen::Translation2d(v[0], v[1]) * Eigen::Scaling(f[0], f[1]) * Eigen::Rotation2Dd(a) * e;
          sx *= f[0];
          sy *= f[1];
          rot += a;
        }
      }
    }
    const Eigen::Matrix3d fwd = e.matrix(), inv = e.inverse().matrix();
    // Rounding errors grow with the size of the entries, so the bound grows with the norms of both
    // matrices.
    const double tol = 1e-9 * (1 + fwd.norm()) * (1 + inv.norm());
    EXPECT_LT((E(t.matrix) - fwd).norm(), tol) << run;
    EXPECT_LT((E(t.inverse) - inv).norm(), tol) << run;
    EXPECT_NEAR(t.scaleX, sx, 1e-9 * std::fabs(sx));
    EXPECT_NEAR(t.scaleY, sy, 1e-9 * std::fabs(sy));
    // The rotation is a plain sum and is not wrapped to one turn; eight steps of up to 3.2 can
    // reach 25.6.
    EXPECT_NEAR(t.rotation, rot, 1e-12);
  }
}

}  // namespace

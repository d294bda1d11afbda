/*
 * Computes the scalar curves behind the table bakes. The S curves mirror SoftGain around 0.5,
 * while HermiteKnee offers another bend with a chosen end slope. All are pure functions without
 * shared state.
 */
#include <cmath>

#include "tinctor/templates/MvLookupFunctions.h"

namespace MvLookupShape {

double ToLinear22(double v) { return v > 0 ? std::pow(v < 1 ? v : 1.0, 2.2) : 0.0; }

double FromLinear22(double v) { return v > 0 ? std::pow(v < 1 ? v : 1.0, 0.45454545454545453) : 0.0; }

double SoftGain(double v, double g, double k, bool fit) {
  const bool above = g > 1;
  if (!above && !fit) return v * g;
  const double t = above ? k / g : (k * g) / g;
  if (!(v > t)) return v * g;
  const double u = (v - t) / (1 - t);
  const double knee = (above || !fit) ? k : k * g;
  const double r = 1 - knee;
  return (1 - std::pow(1 - u, (1 - t) / r * g)) * r + knee;
}

double SCurve(double v, double g, double k) {
  if (!(v >= 0.5)) return 0.5 - SoftGain((0.5 - v) * 2, g, k, true) * 0.5;
  return SoftGain((v - 0.5) * 2, g, k, true) * 0.5 + 0.5;
}

double HalfSCurve(double v, double g) {
  if (v < 0.5) return 0.5 - SoftGain((0.5 - v) * 2, g, 0, true) * 0.5;
  return (v - 0.5) * g + 0.5;
}

double HermiteKnee(double v, double g, double m, double k) {
  const double t = k / g;
  if (!(g > 1 && v > t)) return v * g;
  // From t on, a cubic leaves the line at height k with slope g and arrives at 1 with slope m. For
  // g = 2 and k = 0.5, t is 0.25 and s is 1.5.
  const double u = (v - t) / (1 - t);
  const double s = (1 - t) / (1 - k);
  const double u2 = u * u, u3 = u2 * u;
  return ((u3 - 2 * u2 + u) * s * g + (3 * u2 - 2 * u3) + (u3 - u2) * s * m) * (1 - k) + k;
}

double Mix(double a, double b, double w) {
  const double c = w > 0 ? (w < 1 ? w : 1.0) : 0.0;
  return a + (b - a) * c;
}

// Runs from 0 to 1 with slope m0 at the start and m1 at the end.
double HermiteBasis(double t, double m0, double m1) {
  const double t2 = t * t, t3 = t2 * t;
  return 3 * t2 - 2 * t3 + (t3 - 2 * t2 + t) * m0 + (t3 - t2) * m1;
}

}  // namespace MvLookupShape

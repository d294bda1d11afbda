// The colour-panel passes against double-precision references on every
// injected set, every flag alone and in combinations, with curve textures
// the tests bake (identity, gamma and step curves; 1024-texel rows of a
// 16-row texture). Bound: 5e-3 absolute plus 1e-3 x the value. The encoded
// coordinate pow(v, 0.4545) carries the power operation's error (7e-4
// relative), which the curves' slopes (up to 3) and the gains after them
// (up to 2) carry on; wrong rows, components or stages move results by
// 0.05 and more on these curves.
#include <map>

#include "pass_reference_panel.h"

namespace pass_test {
namespace {

constexpr double kAbs = 5e-3, kRel = 1e-3;

// Unit-2 curves: row 4 (0.25), 8 (0.5), 12 (0.75).
Texture PanelCurves(std::uint32_t unit) {
  // Several passes share these rows, so changing one curve moves more than one test. In row 4,
  // BasicCorrection reads x/y and z/w as two gain and offset pairs, while LookAdjustments reads x,
  // y and z as separate channel curves. Row 8 serves BasicCorrection2, ToneCurves and Wheels. In
  // row 12, x/y are the luminance gain and offset of LookAdjustments.
  return CurveTexture(unit, [](int row, int c, double t) {
    switch (row) {
      case 4:
        return c == 0 ? 0.8 + 0.4 * t : c == 1 ? 0.05 * (1 - t) : c == 2 ? 1.2 - 0.3 * Step(t) : -0.03 * t;
      case 8:
        return c == 0 ? Gamma(t, 1.8) : c == 1 ? Step(t) : c == 2 ? 1.3 - 0.5 * t : Gamma(t, 2.6);
      case 12:
        return c == 0 ? 1.2 - 0.4 * t : c == 1 ? 0.04 * t : c == 2 ? 1.1 - 0.3 * t : 0.5;
      default:
        // The rest of the texture is flat, so a read from a wrong row no longer depends on the
        // pixel and misses the reference.
        return 0.25;
    }
  });
}
// Unit-3 curves of the secondary layer: row 4, wheels in x, y, z and the
// contrast gain in w.
Texture LayerCurves() {
  return CurveTexture(3, [](int row, int c, double t) {
    if (row != 4) return 0.75;
    return c == 0 ? Gamma(t, 2.0) : c == 1 ? Step(t) : c == 2 ? Identity(t) : 0.9 + 0.3 * t;
  });
}

using Flags = std::vector<std::uint8_t>;

// One set of numbers feeds both the references, which read the fields, and the passes, which get
// them through Set. In emin and emax, x/y are gain and offset for the exposure stage and z/w the
// same for the highlight stage; BasicCorrection2 reads just emax.x, as a scale on overshoot.
struct Panel {
  Quad tint{1.1, 0.95, 0.9, 1}, sat{1.25, 0, 0, 0}, luma{0.2126, 0.7152, 0.0722, 0};
  Quad emin{1.5, 0.02, 1.2, -0.01}, emax{0.8, 0.15, 0.6, 0.3}, pps{1.4, 0.75, 0, 0}, hdr{1.6, 0, 0, 0};
  Quad spec{0.4, 0, 0, 0};
  void Set(Variables& v) const {
    // The qualified name is needed because inside this member function a plain Set would find the
    // member itself, not the namespace function that stores one variable.
    pass_test::Set(v, "tempTint", tint), pass_test::Set(v, "Saturation", sat), pass_test::Set(v, "lumaCoeff", luma);
    pass_test::Set(v, "ExposureMin", emin), pass_test::Set(v, "ExposureMax", emax);
    pass_test::Set(v, "prePostScale", pps), pass_test::Set(v, "HDRExp", hdr), pass_test::Set(v, "Specular", spec);
  }
};

// Stages run in a fixed order: exposure, highlights, tint, saturation. Flag 0 is not a stage of
// its own; it turns the exposure curve into a plain gain and puts a scale before and after the
// highlight block.
Quad BasicCorrection(Quad c, const Flags& f, const Panel& p, const Texture& t) {
  Quad v = c;
  // The curve is read once per pixel, at the luma of v, and the resulting gain and offset apply to
  // all channels. g selects the pair: 0 for x/y, 2 for z/w, in the texture as well as in emin and
  // emax.
  const auto tone = [&](int g) {
    const Quad T = L(t, E(Dot3(v, p.luma)), 0.25);
    Quad q;
    for (int k = 0; k < 4; ++k) q[k] = T[g] * v[k] + T[g + 1];
    const double m = Min(Min(q[0], q[1]), q[2]), Yq = Sat(Dot3(q, p.luma));
    // Pulls channels towards the luma Yq until the smallest is no longer negative. With Yq = 0.3
    // and m = -0.1, kk = 0.3 / 0.4 = 0.75 and the smallest becomes -0.4 x 0.75 + 0.3 = 0. When m
    // lies in 0..1 and below Yq, kk is 1 and nothing moves. The 1e-10 floor keeps a grey, where Yq
    // equals m, from dividing by zero.
    const double kk = Max(1 / Max(Yq - m, 1e-10), 0) * (Yq - Sat(m));
    for (int k = 0; k < 4; ++k) {
      q[k] = (q[k] - Yq) * kk + Yq;
      // Outside 0..1 straight lines replace the curve, computed from the incoming v and not from
      // q, which is why v is assigned after the loop. Exactly 0 stays on the curve, exactly 1
      // takes the upper line: for g = 0 it gives 0.8 x 1 + 0.15 = 0.95.
      if (v[k] < 0) q[k] = p.emin[g] * v[k] + p.emin[g + 1];
      if (v[k] - 1 >= 0) q[k] = p.emax[g] * v[k] + p.emax[g + 1];
    }
    v = q;
  };
  if (f[2]) {
    if (f[0]) {
      for (double& x : v) x *= p.hdr[0];
    } else {
      tone(0);
    }
  }
  if (f[3] || f[6]) {
    // The scales 1.4 and 0.75 multiply to 1.05 and not to 1, so leaving out the pair as a whole
    // still changes the result.
    if (f[0])
      for (double& x : v) x *= p.pps[0];
    Quad w{};
    // The weights must be taken before tone(2) replaces v, because the blend below weighs by the
    // value that entered the stage.
    for (int k = 0; k < 4; ++k) w[k] = Highlight(v[k]);
    if (f[3]) tone(2);
    if (f[6])
      for (int k = 0; k < 4; ++k) {
        // Above the pivot tt, differences shrink to 0.4 of their size. Where w is 1 the pivot is
        // 0.9 x (0.6 + 0.3) = 0.81, so 1.31 becomes 0.5 x 0.4 + 0.81 = 1.01. The pivot uses emax
        // even when flag 3 is clear.
        const double tt = (0.8 + 0.1 * w[k]) * (p.emax[2] + p.emax[3]);
        const double h = (v[k] - tt) * p.spec[0] + tt;
        v[k] = w[k] * h + (1 - w[k]) * v[k];
      }
    if (f[0])
      for (double& x : v) x *= p.pps[1];
  }
  if (f[1])
    for (int k = 0; k < 4; ++k) v[k] *= p.tint[k];
  // The stage receives the whole flag vector and decides by itself whether it has work. Alpha is
  // restored after it because the loops above also run over the fourth component.
  v = SaturationStage(v, f, p.luma, p.sat[0], t, 0.75, 0);
  v[3] = c[3];
  return v;
}

// Differs from BasicCorrection in that each colour channel looks up the curve at its own value,
// and in what happens outside 0..1: the excess is carried over instead of following separate
// lines.
Quad BasicCorrection2(Quad c, const Flags& f, const Panel& p, const Texture& t) {
  Quad v = c;
  const auto curve = [&](int comp, bool scaled) {
    Quad o, q;
    for (int k = 0; k < 4; ++k) {
      // o is the part that the clamp cuts off: 0.3 for 1.3, -0.2 for -0.2, and 0 inside the range.
      // The exposure curve scales just the upper excess, so 0.3 becomes 0.3 x 0.8 = 0.24 while a
      // negative part is added back whole.
      o[k] = v[k] - Sat(v[k]);
      if (scaled && v[k] >= 0) o[k] *= p.emax[0];
    }
    for (int k = 0; k < 3; ++k) q[k] = L(t, E(v[k]), 0.5)[comp] + o[k];
    q[3] = 0;
    v = Remap(v, q);
  };
  if (f[2]) {
    if (f[0]) {
      for (double& x : v) x *= p.hdr[0];
    } else {
      curve(0, true);
    }
  }
  if (f[3] || f[6]) {
    if (f[0])
      for (double& x : v) x *= p.pps[0];
    Quad w{};
    for (int k = 0; k < 4; ++k) w[k] = Highlight(v[k]);
    if (f[3]) curve(1, false);
    if (f[6])
      for (int k = 0; k < 4; ++k) {
        // Unlike BasicCorrection, this pivot has no emax factor: where w is 1 it is 0.9, and 1.4
        // becomes 0.5 x 0.4 + 0.9 = 1.1.
        const double tt = 0.8 + 0.1 * w[k], h = (v[k] - tt) * p.spec[0] + tt;
        v[k] = w[k] * h + (1 - w[k]) * v[k];
      }
    if (f[0])
      for (double& x : v) x *= p.pps[1];
  }
  if (f[1])
    for (int k = 0; k < 4; ++k) v[k] *= p.tint[k];
  v = SaturationStage(v, f, p.luma, p.sat[0], t, 0.5, 2);
  v[3] = c[3];
  return v;
}

// Runs one pass over two image sizes and each flag set, computing the expected pixel from the
// source pixel and the same flags. The variables and textures stay the same throughout, so a stage
// that ignores its flag shows up against the reference.
void CheckAll(const char* name, const std::vector<Flags>& flagSets, Variables& v,
              const std::vector<const Texture*>& textures,
              const std::function<Quad(const Quad&, const Flags&)>& reference) {
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w);
    // The third argument rounds four values per pixel up to a multiple of 32: 64 for width 16 and
    // 96 for width 24. The fill range of -0.3 to 1.6 reaches the segments below 0 and above 1.
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    Fill(src, g, -0.3, 1.6);
    // A grey, a channel exactly 0 and exactly 1, a black pixel.
    for (int k = 0; k < 3; ++k) src.At(1, 1)[k] = 0.5f, src.At(3, 0)[k] = 0.0f;
    // Exact 0 and 1 sit on the borders of the tests v < 0 and v - 1 >= 0, which random values
    // would practically never hit.
    src.At(2, 0)[0] = 0.0f, src.At(2, 0)[1] = 1.0f, src.At(2, 0)[2] = 0.6f;
    // Hue 0 (the full skin-tone window of the first vibrance form) and 1/6
    // (none).
    src.At(4, 0)[0] = 0.8f, src.At(4, 0)[1] = 0.3f, src.At(4, 0)[2] = 0.3f;
    src.At(5, 0)[0] = 0.8f, src.At(5, 0)[1] = 0.8f, src.At(5, 0)[2] = 0.3f;
    for (const Flags& f : flagSets) {
      // Reads f[0] to f[6] whatever the pass uses, so a flag set needs at least seven entries.
      SCOPED_TRACE(testing::Message() << "flags " << int(f[0]) << int(f[1]) << int(f[2]) << int(f[3]) << int(f[4])
                                      << int(f[5]) << int(f[6]));
      CheckFlagged(name, src, v, f, textures, [&](int x, int y) { return reference(Px(src, x, y), f); }, kAbs, kRel);
    }
  }
}

TEST(ColorPanelPasses, BasicCorrectionsMatchTheirReferences) {
  // Their curve rows carry a curve in w, which the portable set samples as 1.
  const VectorSetsOnly curvesInW;
  const Texture t = PanelCurves(2);
  const Panel p;
  Variables v;
  p.Set(v);
  // The added combinations cover flags that affect each other, such as 0 with 2, where a gain
  // takes the place of the curve, and 0 with 3 or 6, where the scales wrap the stage.
  const auto sets = FlagSets(7, {{0, 2}, {0, 3}, {0, 6}, {0, 2, 3, 6}, {2, 3}, {3, 6}, {4, 5}, {1, 2, 3, 4, 5, 6},
                                 {0, 1, 2, 3, 4, 5, 6}});
  CheckAll("MnColor.BasicCorrection", sets, v, {&t},
           [&](const Quad& c, const Flags& f) { return BasicCorrection(c, f, p, t); });
  CheckAll("MnColor.BasicCorrection2", sets, v, {&t},
           [&](const Quad& c, const Flags& f) { return BasicCorrection2(c, f, p, t); });
}

// Look adjustments: vibrance in both forms, curves and the extension.
struct Look {
  Quad vib{0.6, 0, 0, 0}, sat{0.8, 0, 0, 0}, luma{0.2126, 0.7152, 0.0722, 0};
};

// Scales the channels by k about the largest one, which itself is scaled by m. In the second form
// with V = 0.6, the pixel (0.8, 0.3, 0.3) has S = 0.625, k of about 1.490 and m of about 1.050, so
// 0.8 rises to about 0.840 and 0.3 falls to about 0.095. A grey within 0..1 has S = 0 and m = 1
// and comes out unchanged.
Quad Vibrance(Quad v, double V, bool first) {
  const double mn = Sat(Min(Min(v[0], v[1]), v[2])), mx = Sat(Max(Max(v[0], v[1]), v[2]));
  // z2 fades the effect in from black and reaches 1 at mx = 1/16. The 1e-10 floor gives a black
  // pixel S = 0 instead of 0 / 0. s peaks at S = 0.5, so m leaves both greys and fully saturated
  // colours alone.
  const double D = mx - mn, S = D / Max(mx, 1e-10), z = Sat(16 * mx), z2 = z * (2 - z), s = S * (1 - S);
  const double s2 = s * (2 - s);
  double k, m;
  if (first) {
    const double Dp = Max(D, 1e-10);
    const double q[3] = {Sat(v[0]), Sat(v[1]), Sat(v[2])};
    // Starts from the case where blue is largest; the next two lines override it for red and then
    // green. On a tie the later line wins, with the same hue: for (0.8, 0.8, 0.3) both give 1/6.
    double hh = (q[0] - q[1]) / Dp / 6 + 0.6666666667;
    if (v[0] - mx >= 0) hh = (q[1] - q[2]) / Dp / 6;
    if (v[1] - mx >= 0) hh = (q[2] - q[0]) / Dp / 6 + 0.3333333333;
    const double H = Frc(hh), h6 = 6 * Frc(H + 1.0 / 6);
    // The window rises from 0 at hue -1/6 to 1 at hue 0, holds until 1/12 and is back at 0 by 1/8.
    // Hue 0 gives h6 = 1 and min(3, 1) = 1; hue 1/6 gives h6 = 2 and min(-1, 2), clamped to 0.
    const double win = Sat(Min(7 - 4 * h6, h6)), w = (1 - S * S) * win;
    const double A1 = V * (1 + w * (V - 1)), A2 = (0.833333333 - 0.404761571 * w) * A1 * (1 - mn);
    // With V = 0.6, A2 is at most about 0.5, so the denominator stays at or above about 0.5. A
    // larger V in Look would bring it closer to 0.
    k = 1 / (1 - A2 * z2 * (1 - S));
    m = 1 + 0.25 * A1 * z2 * s2 * (1 - mx);
  } else {
    k = (1 + 0.25 * V) * (1 + V - V * z2 * S * (1 + S) / 2);
    m = 1 + V * z2 * s2 * (1 - mx);
  }
  for (double& x : v) x = k * x + mx * (m - k);
  return v;
}

// Keeps two values per channel: v, which may lie outside 0..1, and its clamped partner p, which
// the curves work on. Extend joins them again wherever a stage needs the full range.
Quad LookAdjustments(const Quad& c, const Flags& f, const Look& l, const Texture& t) {
  Quad v = c, p;
  for (int k = 0; k < 4; ++k) p[k] = Sat(v[k]);
  if (f[1]) {
    const Quad T = L(t, E(Dot3(p, l.luma)), 0.75);
    for (double& x : p) x = T[0] * x + T[1];
  }
  if (f[2] || f[3] || f[4] || f[5]) {
    // The luminance curve has changed p alone, so v must take up that change before vibrance and
    // saturation run on it. Afterwards p is clamped anew from v; without that the channel curves
    // would work on values from before these stages.
    for (int k = 0; k < 4; ++k) v[k] = Extend(v[k], p[k]);
    // f[2] also selects the form, so when flags 2 and 3 are both set the first form is used and
    // the second is not added.
    if (f[2] || f[3]) v = Vibrance(v, l.vib[0], f[2]);
    v = SaturationStage(v, f, l.luma, l.sat[0], t, 0.75, 2);
    for (int k = 0; k < 4; ++k) p[k] = Sat(v[k]);
  }
  if (f[0])
    for (int k = 0; k < 3; ++k) p[k] = L(t, E(p[k]), 0.25)[k];
  Quad out;
  for (int k = 0; k < 3; ++k) out[k] = Extend(v[k], p[k]);
  out[3] = c[3];
  return out;
}

TEST(ColorPanelPasses, LookAdjustmentsMatchesItsReference) {
  const Texture t = PanelCurves(2);
  const Look l;
  Variables v;
  Set(v, "Vibrance", l.vib), Set(v, "Saturation", l.sat), Set(v, "lumaCoeff", l.luma);
  CheckAll("MnColor.LookAdjustments", FlagSets(6, {{2, 3}, {4, 5}, {0, 1, 2}, {0, 1, 3, 4}, {0, 1, 2, 3, 4, 5}}), v,
           {&t}, [&](const Quad& c, const Flags& f) { return LookAdjustments(c, f, l, t); });
}

TEST(ColorPanelPasses, LookAdjustmentsEdgeCases) {
  // Flag 1 alone: a component of 2 whose clamped value maps to 0.9 comes
  // out as 1.8 (luminance curve: gain 0.9, offset 0).
  const Texture t = CurveTexture(2, [](int row, int c, double) { return row == 12 ? (c == 0 ? 0.9 : 0.0) : 0.5; });
  Variables v;
  Set(v, "lumaCoeff", {0.3, 0.6, 0.1, 0});
  Image src(16, 1, 64, true, 2.0f);
  // The curve row is flat, so the error of the encoded coordinate cannot reach the result and the
  // bound can be as tight as 1e-5. Alpha keeps its 2.
  CheckFlagged("MnColor.LookAdjustments", src, v, {0, 1}, {&t}, [](int, int) { return Quad{1.8, 1.8, 1.8, 2}; },
               1e-5);
  // All flags clear: the input comes back exactly.
  std::mt19937 g(3);
  Fill(src, g, -1, 3);
  // No texture is passed and the tolerance is 0: with no flags these passes must neither depend on
  // a curve nor round a value.
  for (const char* n : {"MnColor.LookAdjustments", "MnColor.ToneCurves"})
    CheckFlagged(n, src, v, {}, {}, [&](int x, int y) { return Px(src, x, y); }, 0);
}

TEST(ColorPanelPasses, ToneCurvesMatchesItsReference) {
  // Their curve rows carry a curve in w, which the portable set samples as 1.
  const VectorSetsOnly curvesInW;
  const Texture t = PanelCurves(2);
  const Quad pps{1.3, 0.8, 0, 0};
  Variables v;
  Set(v, "prePostScale", pps);
  CheckAll("MnColor.ToneCurves", FlagSets(3, {{1, 2}, {0, 1, 2}}), v, {&t}, [&](const Quad& c, const Flags& f) {
    Quad vv = c;
    if (f[0])
      for (double& x : vv) x *= pps[0];
    Quad p;
    for (int k = 0; k < 4; ++k) p[k] = Sat(vv[k]);
    if (f[1]) {
      // The curve in w goes through Remap and comes first; the separate x, y and z curves then
      // look up its result, so swapping the two steps changes the output.
      Quad q{};
      for (int k = 0; k < 3; ++k) q[k] = L(t, E(p[k]), 0.5)[3];
      p = Remap(p, q);
    }
    if (f[2])
      for (int k = 0; k < 3; ++k) p[k] = L(t, E(p[k]), 0.5)[k];
    Quad out;
    // Extend compares with the scaled vv, not with c, since p was clamped from vv. The closing
    // scale comes after it and applies under flag 0 alone.
    for (int k = 0; k < 3; ++k) out[k] = Extend(vv[k], p[k]) * (f[0] ? pps[1] : 1);
    out[3] = c[3];
    return out;
  });
}

struct Wheels {
  Quad minGain{1.2, 1.1, 0.9, 1}, minOffset{0.02, -0.01, 0.03, 0}, maxGain{0.7, 0.8, 0.9, 1};
  Quad maxOffset{0.25, 0.2, 0.1, 0}, pps{1.2, 0.9, 0, 0}, spec{0.5, 0.4, 0.3, 0}, specOffset{1.1, 1.0, 0.9, 0};
  void Set(Variables& v) const {
    pass_test::Set(v, "WheelsMinGain", minGain), pass_test::Set(v, "WheelsMinOffset", minOffset);
    pass_test::Set(v, "WheelsMaxGain", maxGain), pass_test::Set(v, "WheelsMaxOffset", maxOffset);
    pass_test::Set(v, "prePostScale", pps), pass_test::Set(v, "Specular", spec);
    pass_test::Set(v, "specOffset", specOffset);
  }
  // Wheel step of p with curves t at row, then the highlight step.
  Quad Step(const Quad& p, const Texture& t, double row, bool hdr) const {
    Quad q = p;
    for (int k = 0; k < 3; ++k) {
      q[k] = L(t, E(p[k]), row)[k];
      if (p[k] < 0) q[k] = p[k] * minGain[k] + minOffset[k];
      if (p[k] - 1 >= 0) q[k] = p[k] * maxGain[k] + maxOffset[k];
      if (hdr) {
        const double w = Highlight(p[k]), tt = (0.8 + 0.1 * w) * specOffset[k], h = (q[k] - tt) * spec[k] + tt;
        q[k] = (w * h + (1 - w) * q[k]) * pps[1];
      }
    }
    return q;
  }
};

TEST(ColorPanelPasses, WheelsAndSecondaryLayerMatchTheirReferences) {
  // Their curve rows carry a curve in w, which the portable set samples as 1.
  const VectorSetsOnly curvesInW;
  const Texture t2 = PanelCurves(2), t3 = LayerCurves();
  const Wheels wh;
  const Quad tint{1.1, 0.9, 1.05, 1}, cmm{1.3, 0.7, 0, 0}, sat{1.2, 0, 0, 0}, luma{0.2126, 0.7152, 0.0722, 0};
  Variables v;
  wh.Set(v);
  Set(v, "tempTint", tint), Set(v, "contrastMinMax", cmm), Set(v, "Saturation", sat), Set(v, "lumaCoeff", luma);
  CheckAll("MnColor.Wheels", FlagSets(1, {}), v, {&t2}, [&](const Quad& c, const Flags& f) {
    Quad p = c;
    if (f[0])
      for (double& x : p) x *= wh.pps[0];
    Quad q = wh.Step(p, t2, 0.5, f[0]);
    q[3] = c[3];
    return q;
  });
  CheckAll("MnColor.SecondaryLayer", FlagSets(6, {{0, 1}, {1, 3}, {0, 1, 3}, {0, 2, 3, 4}, {3, 5}, {0, 1, 2, 3, 4, 5}}),
           v, {&t2, &t3}, [&](const Quad& c, const Flags& f) {
             Quad vv = c;
             // Flag 1 does nothing alone. It scales around the wheels and again around the
             // contrast, so with flags 0, 1 and 3 both scales, 1.2 and 0.9, apply twice.
             if (f[0]) {
               Quad p = vv;
               if (f[1])
                 for (double& x : p) x *= wh.pps[0];
               vv = wh.Step(p, t3, 0.25, f[1]);
             }
             if (f[2])
               for (int k = 0; k < 4; ++k) vv[k] *= tint[k];
             if (f[3]) {
               if (f[1])
                 for (double& x : vv) x *= wh.pps[0];
               // The gain is fixed from the luma before the loop starts, because the loop
               // overwrites vv channel by channel.
               const double G = L(t3, E(Dot3(vv, luma)), 0.25)[3];
               for (double& x : vv) {
                 double q = G * x;
                 // These segments have no offset and ignore G. A channel of exactly 1 gives 0.7,
                 // or 0.63 with flag 1.
                 if (x < 0) q = cmm[0] * x;
                 if (x - 1 >= 0) q = cmm[1] * x;
                 x = q * (f[1] ? wh.pps[1] : 1);
               }
             }
             vv = SaturationStage(vv, f, luma, sat[0], t2, 0.75, 0);
             vv[3] = c[3];
             return vv;
           });
}

}  // namespace
}  // namespace pass_test

namespace pass_test {
namespace {

// A run fails, leaving the destination, when a stage its flags switch on
// reads a unit without a texture; stages that are off need none.
TEST(PanelPassUnits, RunsNeedTheTexturesTheirFlagsRead) {
  struct Case {
    const char* name;
    std::vector<int> flags;
    bool needsTexture;
  };
  // No texture is bound for these runs. BasicCorrection with {2} therefore fails while {0, 2}
  // succeeds, as flag 0 replaces the curve by a gain; Wheels needs its curve even with no flags.
  const Case cases[] = {
      {"MORVEK.Primary", {}, false},           {"MORVEK.Primary", {4, 5}, false},
      {"MORVEK.Primary", {0}, true},           {"MnColor.BasicCorrection", {}, false},
      {"MnColor.BasicCorrection", {2}, true},  {"MnColor.BasicCorrection", {0, 2}, false},
      {"MnColor.BasicCorrection", {3}, true},  {"MnColor.BasicCorrection", {6, 5, 1}, false},
      {"MnColor.BasicCorrection", {4}, true},  {"MnColor.BasicCorrection2", {2}, true},
      {"MnColor.BasicCorrection2", {0, 2, 6}, false}, {"MnColor.LookAdjustments", {2, 3, 5}, false},
      {"MnColor.LookAdjustments", {0}, true},  {"MnColor.LookAdjustments", {1}, true},
      {"MnColor.LookAdjustments", {4}, true},  {"MnColor.ToneCurves", {0}, false},
      {"MnColor.ToneCurves", {1}, true},       {"MnColor.ToneCurves", {2}, true},
      {"MnColor.Wheels", {}, true},            {"MnColor.SecondaryLayer", {1, 2, 5}, false},
      {"MnColor.SecondaryLayer", {0}, true},   {"MnColor.SecondaryLayer", {3}, true},
      {"MnColor.SecondaryLayer", {4}, true},   {"MnColor.SecondaryKey", {}, true},
      {"SecondaryPass1", {}, false},           {"SecondaryPass2", {}, true},
      {"SecondaryPass3", {}, false},           {"MORVEK.LUT.3D", {}, true},
      {"MORVEK.LUT.1D", {}, true},             {"MORVEK.LUT.1D3D", {}, true},
      {"PrimaryRGBCurves", {}, true},          {"Offset(Range)", {}, false},
  };
  // Left empty on purpose of the cases that expect success: a run does not fail for want of a
  // variable.
  Variables v;
  Image src(16, 4, 64, true, 0.5f);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> flags(16, 0);
    for (int k : c.flags) flags[k] = 1;
    CMvCPUShaderExecutor ex;
    // The fill of 3 marks the destination, so a failed run that had written its first pixel would
    // be noticed.
    Image dst(16, 4, 64, true, 3.0f);
    CMvString n(c.name);
    EXPECT_EQ(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, flags.data(), 0), !c.needsTexture)
        << c.name << " flags " << c.flags.size();
    if (c.needsTexture) {
      EXPECT_EQ(dst.At(0, 0)[0], 3.0f) << c.name;
    }
  }
  // The secondary layer's wheels and contrast read unit 3, its saturation
  // curve unit 2.
  const Texture t3 = LayerCurves(), t2 = PanelCurves(2);
  // Each executor has a single unit bound, so a success also shows that the flag does not need the
  // other unit.
  for (auto [flag, unit, ok] : {std::tuple{0, 3, true}, {3, 3, true}, {4, 3, false}, {4, 2, true}, {0, 2, false}}) {
    std::vector<std::uint8_t> flags(16, 0);
    flags[flag] = 1;
    CMvCPUShaderExecutor ex;
    const Texture& t = unit == 3 ? t3 : t2;
    ASSERT_TRUE(ex.BindTexture(t.unit, t.width, t.height, 1, kShaderTexture2D, 4, t.texels.data(), false));
    Image dst(16, 4, 64, true);
    CMvString n("MnColor.SecondaryLayer");
    EXPECT_EQ(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, flags.data(), 0), ok)
        << flag << " " << unit;
  }
}

}  // namespace
}  // namespace pass_test

namespace pass_test {
namespace {

// Each parameter lands at its fixed position (register 63 + position) and
// only under its flags: with every variable set, a register the flags do
// not bind keeps the 0 of a new executor.
TEST(PanelPassParameters, BoundAtTheirPositionsOnlyUnderTheirFlags) {
  struct Case {
    const char* pass;
    std::vector<int> flags;
    std::vector<std::pair<int, const char*>> bound;  // position, name
    std::vector<int> unbound;                         // positions
  };
  // A position in neither list is not checked. The same name can sit at different positions:
  // lumaCoeff is 3 in BasicCorrection, 5 in LookAdjustments and 11 in SecondaryLayer.
  const Case cases[] = {
      {"MORVEK.Primary", {4}, {{1, "luminance"}, {2, "saturationLMH"}, {3, "gainLow"}, {6, "offsetLow"}},
       {4, 5, 7, 8, 9, 10, 11, 12}},
      {"MORVEK.Primary", {4, 5, 6}, {{9, "gammaLow"}, {12, "postSaturationLMH"}}, {4, 10, 11}},
      {"MORVEK.Primary", {0, 2, 8}, {{4, "gainMid"}, {5, "gainHigh"}, {8, "offsetHigh"}, {10, "gammaMid"},
                                     {12, "postSaturationLMH"}}, {9, 11}},
      {"MORVEK.Primary", {}, {{1, "luminance"}}, {2, 3, 6, 9, 12}},
      {"MORVEK.SimplePrimary", {}, {{1, "pregain"}, {4, "postoffset"}}, {5, 6, 7, 8}},
      {"MORVEK.SimplePrimary", {1}, {{5, "luminance"}, {6, "presaturation"}}, {7, 8}},
      {"MORVEK.SimplePrimary", {0, 2}, {{5, "luminance"}, {7, "postsaturation"}, {8, "gamma"}}, {6}},
      {"MnColor.BasicCorrection", {2}, {{3, "lumaCoeff"}, {4, "ExposureMin"}, {5, "ExposureMax"}}, {1, 2, 6, 7, 8}},
      {"MnColor.BasicCorrection", {0, 6}, {{4, "ExposureMin"}, {6, "prePostScale"}, {8, "Specular"}}, {3, 7}},
      {"MnColor.BasicCorrection", {0, 2, 1, 5}, {{1, "tempTint"}, {2, "Saturation"}, {7, "HDRExp"}}, {6, 8}},
      {"MnColor.BasicCorrection2", {0, 3}, {{3, "lumaCoeff"}, {4, "ExposureMax"}, {5, "prePostScale"}}, {6, 7}},
      {"MnColor.BasicCorrection2", {0, 2, 6}, {{6, "HDRExp"}, {7, "Specular"}}, {1, 2}},
      {"MnColor.LookAdjustments", {}, {{5, "lumaCoeff"}}, {1, 2, 3, 4}},
      {"MnColor.LookAdjustments", {3, 5}, {{3, "Vibrance"}, {4, "Saturation"}}, {1, 2}},
      {"MnColor.ToneCurves", {1}, {}, {1}},
      {"MnColor.ToneCurves", {0}, {{1, "prePostScale"}}, {}},
      {"MnColor.Wheels", {}, {{1, "WheelsMinGain"}, {4, "WheelsMaxOffset"}}, {5, 6, 7}},
      {"MnColor.Wheels", {0}, {{5, "prePostScale"}, {6, "Specular"}, {7, "specOffset"}}, {}},
      {"MnColor.SecondaryLayer", {1, 3}, {{5, "prePostScale"}, {9, "contrastMinMax"}, {11, "lumaCoeff"}},
       {1, 2, 3, 4, 6, 7, 8, 10}},
      {"MnColor.SecondaryLayer", {0, 1, 2, 5}, {{1, "WheelsMinGain"}, {6, "Specular"}, {7, "specOffset"},
                                                {8, "tempTint"}, {10, "Saturation"}, {11, "lumaCoeff"}}, {9}},
      {"MORVEK.StereoColorMatch", {}, {{1, "gainLow"}, {4, "offsetLow"}}, {2, 3, 5, 6}},
      {"MORVEK.StereoColorMatch", {0}, {{2, "gainMid"}, {3, "gainHigh"}, {5, "offsetMid"}, {6, "offsetHigh"}}, {}},
  };
  // Names used in the cases must be listed here. For an unknown name value[name] inserts 0, which
  // is also what an unbound register holds.
  const char* names[] = {"luminance", "saturationLMH", "gainLow", "gainMid", "gainHigh", "offsetLow", "offsetMid",
                         "offsetHigh", "gammaLow", "gammaMid", "gammaHigh", "postSaturationLMH", "pregain",
                         "preoffset", "postgain", "postoffset", "presaturation", "postsaturation", "gamma",
                         "tempTint", "Saturation", "lumaCoeff", "ExposureMin", "ExposureMax", "prePostScale",
                         "HDRExp", "Specular", "Vibrance", "WheelsMinGain", "WheelsMinOffset", "WheelsMaxGain",
                         "WheelsMaxOffset", "specOffset", "contrastMinMax"};
  Variables v;
  std::map<std::string, float> value;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // Steps of 1/16 are exact in float, so the registers can be compared for equality. The values
    // are distinct and not 0, running from 0.25 to 2.3125, which tells a wrong variable from a
    // missing one.
    value[names[i]] = 0.25f + 0.0625f * float(i);
    v.Set4(names[i], value[names[i]], 1, 1, 1);
  }
  const Texture t2 = PanelCurves(2), t3 = LayerCurves();
  Image src(16, 2, 64, true, 0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pass << " with " << c.flags.size() << " flags");
    std::vector<std::uint8_t> flags(16, 0);
    for (int k : c.flags) flags[k] = 1;
    // A new executor for each case keeps registers bound by an earlier case from being mistaken
    // for this one's.
    CMvCPUShaderExecutor ex;
    ASSERT_TRUE(ex.BindTexture(2, 1024, 16, 1, kShaderTexture2D, 4, t2.texels.data(), false));
    ASSERT_TRUE(ex.BindTexture(3, 1024, 16, 1, kShaderTexture2D, 4, t3.texels.data(), false));
    Image dst(16, 2, 64, true);
    CMvString n(c.pass);
    ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, flags.data(), 0));
    for (auto [pos, name] : c.bound) EXPECT_EQ(ex.Register(63 + pos)[0], value[name]) << pos << " " << name;
    for (int pos : c.unbound) EXPECT_EQ(ex.Register(63 + pos)[0], 0.0f) << pos;
  }
}

}  // namespace
}  // namespace pass_test

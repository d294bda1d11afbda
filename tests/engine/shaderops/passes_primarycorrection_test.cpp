// The primary correction passes against double-precision references on
// every injected set, every flag alone and the combinations the layer
// produces. Bounds: 5e-6 absolute (fused rounding, values up to 2) and,
// where a power is taken, 7e-4 x |value| more (the power operation: LG2.s's
// reciprocal estimate moves log2 by up to 3.5e-4, times gamma <= 2.2 and
// ln 2, plus 1e-4 from POW.s's 2^f).
#include <set>

#include "pass_reference_panel.h"
#include "tinctor/shaderops/shader_passes.h"

namespace pass_test {
namespace {

// The power acts on the magnitude and the sign is put back; zero counts as positive. With single
// set, the first exponent serves all three channels. Alpha is left alone.
Quad SignPow(Quad v, const Quad& g, bool single = false) {
  for (int c = 0; c < 3; ++c) v[c] = (v[c] < 0 ? -1 : 1) * Pow(std::abs(v[c]), single ? g[0] : g[c]);
  return v;
}
// A factor of 1 changes nothing and 0 leaves the luma in every channel. Alpha goes through the
// same mix, so callers must restore it or ignore it.
Quad Saturate(Quad v, const Quad& luma, double s) {
  const double Y = Dot3(v, luma);
  for (int c = 0; c < 4; ++c) v[c] = s * (v[c] - Y) + Y;
  return v;
}

// The arrays are indexed low, middle, high, and so are the first three components of sat and post.
struct PrimarySettings {
  Quad lum{0.2126, 0.7152, 0.0722, 0}, sat{0.8, 1.2, 0.6, 0}, gain[3], offset[3], gamma[3], post{1.3, 0.7, 1.1, 0};
};

Quad PrimaryReference(const Quad& c, const std::vector<std::uint8_t>& f, const PrimarySettings& s,
                      const Texture& weights) {
  // With neither the three-zone flag 0 nor the single-zone flag 4, the pass returns its input,
  // whatever the other flags say.
  if (!f[0] && !f[4]) return c;
  // The luma of the untouched input drives both the zone weights and the first saturation, in
  // every zone.
  const double Y = Dot3(c, s.lum);
  Quad out{};
  // Flag 0 wins when both modes are asked for; flags 4 to 6 then have no effect.
  if (f[0]) {
    const Quad W = Tex2D(weights, Y * 0.999755859375 + 0.00048828125, 0.0625);
    for (int k = 0; k < 3; ++k) {
      Quad v;
      // Each zone grades the input on its own. Flags 1 to 3 then switch on that zone's power and
      // flags 7 to 9 its second saturation, in this order.
      for (int ch = 0; ch < 4; ++ch) v[ch] = (s.sat[k] * (c[ch] - Y) + Y) * s.gain[k][ch] + s.offset[k][ch];
      if (f[1 + k]) v = SignPow(v, s.gamma[k]);
      if (f[7 + k]) v = Saturate(v, s.lum, s.post[k]);
      // A plain weighted sum of the colour channels; out starts at zero, so the zones simply add
      // up.
      for (int ch = 0; ch < 3; ++ch) out[ch] += W[k] * v[ch];
    }
  } else {
    // The single-zone form uses index 0 of every setting and needs no weight texture.
    for (int ch = 0; ch < 4; ++ch) out[ch] = (s.sat[0] * (c[ch] - Y) + Y) * s.gain[0][ch] + s.offset[0][ch];
    if (f[5]) out = SignPow(out, s.gamma[0]);
    if (f[6]) out = Saturate(out, s.lum, s.post[0]);
  }
  out[3] = c[3];
  return out;
}

TEST(PrimaryCorrectionPasses, PrimaryMatchesItsReferenceUnderEveryFlagSet) {
  // Zone weights that do not sum to 1: the pass does not renormalise them.
  const Texture weights = CurveTexture(2, [](int, int c, double t) {
    // At t = 0.5 the weights are 0.25, 0.6 and 0.25, a sum of 1.1, so a pass that divided by the
    // sum would come out about 9 % darker.
    return c == 0 ? (1 - t) * (1 - t) : c == 1 ? 2.4 * t * (1 - t) : c == 2 ? t * t : 1.0;
  });
  PrimarySettings s;
  const char* zones[3] = {"Low", "Mid", "High"};
  for (int k = 0; k < 3; ++k) {
    // The fourth components are not neutral, so a pass that graded alpha would be caught.
    s.gain[k] = {1.1 - 0.2 * k, 0.9 + 0.1 * k, 1.2, 0.5};
    s.offset[k] = {0.02 * k, -0.03, 0.05, 0.25};
    s.gamma[k] = {1.8 - 0.3 * k, 0.7, 2.2, 1};
  }
  Variables v;
  Set(v, "luminance", s.lum), Set(v, "saturationLMH", s.sat), Set(v, "postSaturationLMH", s.post);
  for (int k = 0; k < 3; ++k) {
    Set(v, std::string("gain") + zones[k], s.gain[k]), Set(v, std::string("offset") + zones[k], s.offset[k]);
    Set(v, std::string("gamma") + zones[k], s.gamma[k]);
  }
  // The last combination sets both modes at once, to check that flag 0 takes precedence.
  const auto flagSets = FlagSets(10, {{0, 1}, {0, 2}, {0, 3}, {0, 7}, {0, 8}, {0, 9}, {0, 1, 2, 3, 7, 8, 9},
                                      {4, 5}, {4, 6}, {4, 5, 6}, {0, 4, 5, 6}});
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    Fill(src, g, -0.3, 1.3);
    // Guarantees at least one negative channel, whatever the random fill produces.
    src.At(0, 0)[0] = -0.5f;
    for (const auto& f : flagSets) {
      SCOPED_TRACE(testing::Message() << "flags " << int(f[0]) << int(f[1]) << int(f[2]) << int(f[3]) << int(f[4])
                                      << int(f[5]) << int(f[6]) << int(f[7]) << int(f[8]) << int(f[9]));
      // True only if a power is really taken: a gamma flag counts only in the mode it belongs to.
      // The other cases get the much tighter relative bound.
      const bool pow = (f[0] && (f[1] || f[2] || f[3])) || (!f[0] && f[4] && f[5]);
      std::vector<const Texture*> tex;
      // The texture is bound only when flag 0 needs it, so the single-zone form must run without
      // one.
      if (f[0]) tex.push_back(&weights);
      CheckFlagged("MORVEK.Primary", src, v, f, tex,
                   [&](int x, int y) { return PrimaryReference(Px(src, x, y), f, s, weights); }, 5e-6,
                   pow ? 7e-4 : 1e-6);
    }
  }
}

TEST(PrimaryCorrectionPasses, PrimaryReadsOnlyTheParametersItsFlagsBind) {
  // Single-zone: the mid and high settings and the low gamma stay unread
  // unless flag 5 asks.
  Variables v;
  // The low saturation of 1 is neutral. The 5s, like the 9s in the middle gain, would change the
  // result plainly if they were read.
  Set(v, "luminance", {0.3, 0.6, 0.1, 0}), Set(v, "saturationLMH", {1, 5, 5, 0});
  Set(v, "gainLow", {2, 2, 2, 1}), Set(v, "offsetLow", {0.1, 0.1, 0.1, 0});
  Set(v, "gainMid", {9, 9, 9, 9}), Set(v, "gammaLow", {2, 2, 2, 1}), Set(v, "postSaturationLMH", {0, 0, 0, 0});
  Image src(16, 8, 64, true, 0.25f);
  // With a gain of 2 and an offset of 0.1 this channel becomes -0.9, while the 0.25 elsewhere
  // becomes 0.6.
  src.At(0, 0)[0] = -0.5f;
  std::vector<std::uint8_t> f(16, 0);
  // Single zone with neither its power nor its second saturation: a gamma read by mistake would
  // turn 0.6 into 0.36, and a post-saturation of 0 would turn the pixel at (0, 0) grey.
  f[4] = 1;
  CheckFlagged("MORVEK.Primary", src, v, f, {}, [&](int x, int y) {
    Quad c = Px(src, x, y);
    for (int k = 0; k < 3; ++k) c[k] = c[k] * 2 + 0.1;
    return c;
  }, 1e-6);
  // With flag 5 a negative channel keeps its sign: -0.4 squared is -0.16.
  f[5] = 1;
  CheckFlagged("MORVEK.Primary", src, v, f, {}, [&](int x, int y) {
    Quad c = Px(src, x, y);
    for (int k = 0; k < 3; ++k) {
      const double t = c[k] * 2 + 0.1;
      c[k] = t < 0 ? -t * t : t * t;
    }
    return c;
  }, 5e-6, 7e-4);
}

TEST(PrimaryCorrectionPasses, SimpleAndOneLinePassesMatchTheirReferences) {
  const Quad pregain{1.2, 0.9, 1.1, 0.5}, preoffset{0.05, -0.02, 0.01, 0.3}, postgain{0.9, 1.1, 1.0, 2};
  const Quad postoffset{-0.01, 0.02, 0.03, 0.1}, lum{0.2126, 0.7152, 0.0722, 0}, presat{0.7, 1.2, 0.9, 0};
  const Quad postsat{1.3, 0.8, 1.1, 0}, gamma{2.2, 0.8, 1.6, 1}, gain{1.5, 0.5, 1.25, 3}, offset{0.1, -0.2, 0.05, 0.5};
  const Quad saturation{0.6, 1.4, 1.1, 2};
  Variables v;
  Set(v, "pregain", pregain), Set(v, "preoffset", preoffset), Set(v, "postgain", postgain);
  Set(v, "postoffset", postoffset), Set(v, "luminance", lum), Set(v, "presaturation", presat);
  Set(v, "postsaturation", postsat), Set(v, "gamma", gamma), Set(v, "gain", gain), Set(v, "offset", offset);
  // The 9s must stay unread: "Linearize" takes one exponent for all three channels.
  Set(v, "saturation", saturation), Set(v, "Gamma", {2.4, 9, 9, 9});
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w + 1);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    Fill(src, g, -0.3, 1.3);
    // The pairs and the triple matter because each stage works on the result of the one before.
    for (const auto& f : FlagSets(3, {{0, 1}, {1, 2}, {0, 1, 2}})) {
      SCOPED_TRACE(testing::Message() << "flags " << int(f[0]) << int(f[1]) << int(f[2]));
      CheckFlagged("MORVEK.SimplePrimary", src, v, f, {}, [&](int x, int y) {
        const Quad c = Px(src, x, y);
        Quad q = c;
        // The stages run in the order pre-saturation, pre gain and offset, power, post gain and
        // offset, post-saturation; the flag numbers do not follow it.
        if (f[1]) {
          const double Y = Dot3(q, lum);
          for (int k = 0; k < 4; ++k) q[k] = presat[k] * (q[k] - Y) + Y;
        }
        for (int k = 0; k < 4; ++k) q[k] = q[k] * pregain[k] + preoffset[k];
        if (f[0]) q = SignPow(q, gamma);
        for (int k = 0; k < 4; ++k) q[k] = q[k] * postgain[k] + postoffset[k];
        if (f[2]) {
          // The luma is taken again here, from the graded colour, not reused from the first
          // saturation.
          const double Y = Dot3(q, lum);
          for (int k = 0; k < 4; ++k) q[k] = postsat[k] * (q[k] - Y) + Y;
        }
        // The steps above also run over alpha, so the source's value has to be put back at the
        // end.
        q[3] = c[3];
        return q;
      }, 5e-6, f[0] ? 7e-4 : 1e-6);
    }
    CheckPass("MORVEK.GainOffset", src, v, [&](int x, int y) {
      Quad c = Px(src, x, y);
      for (int k = 0; k < 3; ++k) c[k] = c[k] * gain[k] + offset[k];
      return c;
    }, 5e-6);
    // Unlike the gain and offset pass before it, this one shifts alpha as well, here by 0.5.
    CheckPass("Offset", src, v, [&](int x, int y) {
      Quad c = Px(src, x, y);
      for (int k = 0; k < 4; ++k) c[k] += offset[k];
      return c;
    }, 5e-6);
    CheckPass("SaturationGain", src, v, [&](int x, int y) {
      Quad c = Px(src, x, y);
      const double Y = Dot3(c, lum);
      for (int k = 0; k < 3; ++k) c[k] = (saturation[k] * (c[k] - Y) + Y) * gain[k];
      return c;
    }, 5e-6);
    // The braces set only the first exponent, and the final true makes the reference use it for
    // all three channels.
    CheckFlagged("Linearize", src, v, {}, {}, [&](int x, int y) { return SignPow(Px(src, x, y), {2.4}, true); },
                 5e-6, 7e-4 * 2.4 / 2.2);
  }
}

TEST(PrimaryCorrectionPasses, OffsetWithoutAlphaVariableKeepsAlpha) {
  Variables v;
  // Only one component is set. The bound can be zero because 0.5 + 0.25 is exact in binary
  // floating point.
  v.Set("offset.x", 0.25);
  Image src(16, 4, 64, true, 0.5f);
  CheckPass("Offset", src, v, [&](int x, int y) {
    Quad c = Px(src, x, y);
    c[0] += 0.25;
    return c;
  }, 0);
}

}  // namespace
}  // namespace pass_test

namespace pass_test {
namespace {

// Every pass of these families is one of the engine's known keys, once,
// found by it, and with a setup, a kernel and unit 0 among its units.
TEST(PanelPassTable, FamiliesHoldKnownKeysOnce) {
  std::set<std::uint32_t> known;
  // An entry with a zero key is identified by the hash of its name instead.
  for (const SMvShaderPassKey& k : ShaderPassKeys()) known.insert(k.key ? k.key : CMvString(k.name).GetHash(true));
  std::set<std::uint32_t> built;
  std::size_t count = 0;
  for (auto family : {ShaderPasses_PrimaryCorrection(), ShaderPasses_ColorPanelBasic(), ShaderPasses_ColorPanelLook(),
                      ShaderPasses_SecondaryKey(), ShaderPasses_Lut(), ShaderPasses_ZoneRange(),
                      ShaderPasses_BayerRaw(), ShaderPasses_StereoPQ()})
    for (const SMvShaderPass& q : family) {
      ++count;
      EXPECT_TRUE(known.count(q.key)) << std::hex << q.key;
      // The set is shared by all the families, so a key listed twice is caught even if the two
      // entries sit in different families.
      EXPECT_TRUE(built.insert(q.key).second) << std::hex << q.key;
      EXPECT_NE(FindShaderPass(q.key), nullptr);
      EXPECT_NE(q.setup, nullptr);
      EXPECT_NE(q.kernel, nullptr);
      EXPECT_TRUE(q.units & kPassUnit0);
    }
  // 6 + 2 + 4 + 4 + 4 + 4 + 9 + 3 passes.
  EXPECT_EQ(count, 36u);
  // Looks passes up by name as well, which exercises the path from name to key that the loop above
  // does not.
  for (const char* name : {"MORVEK.Primary", "MnColor.Wheels", "SecondaryPass3", "MORVEK.LUT.1D3D",
                           "SaturationGain(Range)", "SQDeBayerGBRG", "Rec709ToPQ"})
    EXPECT_NE(FindShaderPass(CMvString(name)), nullptr) << name;
}

}  // namespace
}  // namespace pass_test

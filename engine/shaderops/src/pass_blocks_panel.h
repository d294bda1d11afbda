// Building blocks of the primary-correction, colour-panel, secondary-key and
// LUT passes: the curve-row lookup, the encoded coordinate, the
// hue-preserving remap, the highlight weight, the saturation stage, the
// unit-range extension, the directional smoothings, the HLS key and the
// sign-preserving powers, written once over the op table.
#pragma once

#include "pass_blocks.h"

namespace Tinctor::passes {

// A component of a register: (register, component).
struct Ref {
  std::uint32_t reg, comp;
};

// Scratch: r16 to r21 and r116 to r119 (the HLS blocks use r22 to r31 and
// r112 to r115, so the key may call them).
struct PanelBlocks : Blocks {
  static constexpr std::uint32_t kZero = 96, kFour = 100, kMinusOne = 107, kSixteenth = 111;

  bool Flag(std::uint32_t k) const { return e.passFlags && e.passFlags[k]; }

  void Pow(std::uint32_t d, std::uint32_t comp, std::uint32_t a, std::uint32_t acomp, Ref b) const {
    F(kShaderOpPowComponent, C(d, comp), C(a, acomp), C(b.reg, b.comp));
  }
  // d.rgb = pow(a.rgb, b.rgb) (or b.x for all with single); d.w = a.w.
  void Pow3(std::uint32_t d, std::uint32_t a, std::uint32_t b, bool single = false) const {
    if (d != a) Move(d, a);
    for (std::uint32_t c = 0; c < 3; ++c) Pow(d, c, a, c, {b, single ? 0u : c});
  }
  // Sign-preserving power of v with exponents g on r, g and b; alpha kept.
  void SignPow(std::uint32_t d, std::uint32_t v, std::uint32_t g, bool single = false) const {
    Select(16, v, kMinusOne, kOne);
    Abs(17, v);
    Pow3(17, 17, g, single);
    Mul(d, 17, 16);
  }
  // d = v < 0 ? -1 : 1 per component.
  void Sign(std::uint32_t d, std::uint32_t v) const { Select(d, v, kMinusOne, kOne); }

  // d (all components) = min or max of a.r, a.g, a.b.
  void Min3(std::uint32_t d, std::uint32_t a) const {
    Broadcast(118, a, 0);
    Broadcast(119, a, 1);
    Min(118, 118, 119);
    Broadcast(119, a, 2);
    Min(d, 118, 119);
  }
  void Max3(std::uint32_t d, std::uint32_t a) const {
    Broadcast(118, a, 0);
    Broadcast(119, a, 1);
    Max(118, 118, 119);
    Broadcast(119, a, 2);
    Max(d, 118, 119);
  }

  // Curve-row lookup: the 2-D texel row of unit `unit` at
  // (x.comp x scale + offset, row), linear along the row.
  void Curve(std::uint32_t d, std::uint32_t unit, Ref x, Ref scale, Ref offset, Ref row) const {
    F(kShaderOpMadComponent, C(118, 0), C(x.reg, x.comp), C(scale.reg, scale.comp), C(offset.reg, offset.comp));
    F(kShaderOpMoveComponent, C(118, 1), C(row.reg, row.comp));
    Tex2D(d, 118, unit);
  }
  void Tex2D(std::uint32_t d, std::uint32_t coord, std::uint32_t unit) const {
    e.Op<ShaderTexOpFn>(kShaderOpSampleRowLinear2D)(R(d), R(coord), e.texturePtr[unit]);
  }
  // Encoded coordinate: d = pow(v, 0.454545454545) on r, g and b.
  void Encode(std::uint32_t d, std::uint32_t v, std::uint32_t gammaConst) const { Pow3(d, v, gammaConst, true); }

  // Hue-preserving remap of p by curve outputs q (all components); `eps`
  // holds 1e-10. mn, mx come from p as it enters.
  void Remap(std::uint32_t d, std::uint32_t p, std::uint32_t q, std::uint32_t eps) const {
    Min3(16, p);
    Max3(17, p);
    Min3(18, q);
    Max3(19, q);
    Sub(17, 17, 16);
    Broadcast(20, eps, 0);
    Max(17, 17, 20);  // max(mx - mn, 1e-10)
    Sub(19, 19, 18);  // qx - qn
    Sub(20, p, 16);
    Mul(20, 20, 19);
    Rcp(17, 17);
    Mul(20, 20, 17);
    Add(d, 20, 18);
  }

  // Highlight weight: sat((v - 0.8) x 5).
  void Highlight(std::uint32_t d, std::uint32_t v, std::uint32_t c08, std::uint32_t c5) const {
    Broadcast(118, c08, 0);
    Sub(d, v, 118);
    Broadcast(118, c5, 0);
    Mul(d, d, 118);
    Sat(d, d);
  }

  // Saturation stage on v: flag 4 the curve of unit 2 (row and component k,
  // relative chroma mapped by scale and offset), else flag 5 the factor
  // sat.x; luma weights in luma, 1e-10 in eps.
  void SaturationStage(std::uint32_t v, std::uint32_t luma, std::uint32_t sat, std::uint32_t eps, Ref scale,
                       Ref offset, Ref row, std::uint32_t k) const {
    if (Flag(4)) {
      Dot3(16, v, luma);   // Y
      Sub(17, v, 16);      // d
      Sub(18, kOne, 16);
      Select(18, 17, 16, 18);  // room: Y where d < 0, else 1 - Y
      Broadcast(19, eps, 0);
      Max(18, 18, 19);
      Abs(19, 17);
      for (std::uint32_t c = 0; c < 3; ++c) {
        F(kShaderOpRcpComponent, C(18, c), C(18, c));
        F(kShaderOpMulComponent, C(19, c), C(19, c), C(18, c));
      }
      Max3(19, 19);  // rel
      Curve(20, 2, {19, 0}, scale, offset, row);
      Broadcast(20, 20, k);
      Mad(v, 20, 17, 16);
    } else if (Flag(5)) {
      Dot3(16, v, luma);
      Sub(17, v, 16);
      Broadcast(18, sat, 0);
      Mad(v, 18, 17, 16);
    }
  }

  // Unit-range extension of v after mapping m of sat(v), into d.
  void Extend(std::uint32_t d, std::uint32_t v, std::uint32_t m) const {
    Sat(16, v);
    Sub(16, v, 16);  // o
    Sub(17, kOne, m);
    Mad(17, 17, 16, m);
    Add(18, kOne, 16);
    Mul(18, m, 18);
    Select(d, v, 17, 18);
  }

  // Texel of unit `unit` at coord offset by (dx, dy) (constant components,
  // reg 0 for none), nearest and clamped.
  void FetchAt(std::uint32_t d, std::uint32_t unit, std::uint32_t coord, Ref dx, Ref dy) const {
    Move(21, coord);
    if (dx.reg) AddComp(21, kX, coord, dx.reg, dx.comp);
    if (dy.reg) AddComp(21, kY, coord, dy.reg, dy.comp);
    Fetch(d, 21, unit);
  }

  // Built-in constant holding the small integer k (|k| <= 4, k != 0, -4).
  static Ref Int(int k) {
    switch (k) {
      case -3: return {103, 0};
      case -2: return {101, 0};
      case -1: return {107, 0};
      case 1: return {97, 0};
      case 2: return {98, 0};
      case 3: return {99, 0};
      case 4: return {100, 0};
      default: return {0, 0};
    }
  }

  // Directional smoothing of unit 0 around the pixel (centre c), with the
  // threshold pair t (x dark, y bright), range weights rw and the luma
  // weights lw (divided by the line's pixel count + 1); big: the 5x5 form.
  // Uses r8 to r15.
  void Smooth(std::uint32_t d, std::uint32_t c, std::uint32_t t, std::uint32_t rw, std::uint32_t lw, bool big) const {
    static constexpr int kBig[4][4][2] = {{{-2, 0}, {-1, 0}, {1, 0}, {2, 0}},
                                          {{2, -2}, {1, -1}, {-1, 1}, {-2, 2}},
                                          {{0, -2}, {0, -1}, {0, 1}, {0, 2}},
                                          {{-2, -2}, {-1, -1}, {1, 1}, {2, 2}}};
    static constexpr int kSmall[4][2][2] = {
        {{-1, 0}, {1, 0}}, {{-1, 1}, {1, -1}}, {{0, 1}, {0, -1}}, {{1, 1}, {-1, -1}}};
    const std::uint32_t n = big ? 4 : 2;
    Dot3(14, c, lw);   // the centre's luma share
    Dot3(15, c, rw);   // the centre's range measure
    Move(8, c);        // accumulated colour
    Move(9, kZero);    // n
    for (std::uint32_t l = 0; l < 4; ++l) {
      Move(10, 15);  // max
      Move(11, 15);  // min
      for (std::uint32_t i = 0; i < n; ++i) {
        const int* o = big ? kBig[l][i] : kSmall[l][i];
        FetchAt(13, 0, kCoord, Int(o[0]), Int(o[1]));
        if (i == 0) {
          Move(12, 13);
        } else {
          Add(12, 12, 13);
        }
        Dot3(13, 13, rw);
        Max(10, 10, 13);
        Min(11, 11, 13);
      }
      Sub(10, 10, 11);   // range
      Dot3(11, 12, lw);
      Add(11, 11, 14);
      Sat(11, 11);       // mean
      Broadcast(13, t, 1);
      Broadcast(116, t, 0);
      Lerp(13, 11, 13, 116);  // threshold
      F(kShaderOpStepLess, R(13), R(10), R(13));  // selected
      Add(9, 9, 13);
      Mad(8, 13, 12, 8);
    }
    Mul(9, 9, big ? kFour : kTwo);
    Add(9, 9, kOne);
    Rcp(9, 9);
    Mul(d, 8, 9);
  }

  // HLS key of v: the product of the hue, lightness and saturation curves
  // of unit 2 (row in row, coordinates mapped by scale and offset), blended
  // towards 1 - k by invert. Uses the HLS block (r22 to r31, r112 to r115).
  void HlsKey(std::uint32_t d, std::uint32_t v, std::uint32_t invert, Ref scale, Ref offset, Ref row) const {
    Hls(8, 9, 10, v);
    Curve(11, 2, {8, 0}, scale, offset, row);
    Curve(12, 2, {9, 0}, scale, offset, row);
    Broadcast(11, 11, 0);
    Broadcast(12, 12, 1);
    Mul(11, 11, 12);
    Curve(12, 2, {10, 0}, scale, offset, row);
    Broadcast(12, 12, 2);
    Mul(11, 11, 12);  // k
    Sub(12, kOne, 11);
    Lerp(d, invert, 12, 11);
  }

  // ST 2084 encoding with sign of v.rgb (m1, c2, c1, c3, m2 in pq..pq+4);
  // d.w = v.w.
  void Pq(std::uint32_t d, std::uint32_t v, std::uint32_t pq) const {
    Sign(16, v);
    Abs(17, v);
    Pow3(17, 17, pq, true);  // y = |v|^m1
    Broadcast(18, pq + 1, 0);
    Broadcast(19, pq + 2, 0);
    Mad(18, 18, 17, 19);  // c1 + c2 y
    Broadcast(19, pq + 3, 0);
    Mad(19, 19, 17, kOne);  // 1 + c3 y
    for (std::uint32_t c = 0; c < 3; ++c) {
      F(kShaderOpRcpComponent, C(19, c), C(19, c));
      F(kShaderOpMulComponent, C(18, c), C(18, c), C(19, c));
    }
    Pow3(18, 18, pq + 4, true);
    Mul(18, 18, 16);
    if (d != v) Move(d, v);
    WriteMasked(d, 18, 11);
  }
};

}  // namespace Tinctor::passes

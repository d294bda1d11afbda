// Building blocks of the grading, range and three-zone passes: the
// neighbourhood average, HLS decomposition, HLS range mask, zone weights
// and zone HLS recomposition, written once over the op table.
#pragma once

#include <initializer_list>

#include "pass_common.h"
#include "tinctor/foundation/MvString.h"

namespace Tinctor::passes {

// Register numbers the blocks use as scratch: r16 to r31 and r112 to r119.
struct Blocks : Ops {
  // Fixed pass constants every user of the blocks sets.
  static constexpr std::uint32_t kHlsGuard = 62;   // (1e-10, 2.000001, 0, 1)
  static constexpr std::uint32_t kHuePhases = 63;  // (0, 1/3, 2/3, 0)
  static constexpr std::uint32_t kOne = 97, kTwo = 98, kSixth = 102, kHalf = 108;

  void Broadcast(std::uint32_t d, std::uint32_t a, std::uint32_t comp) const {
    F(kShaderOpBroadcastComponent, R(d), R(a) + comp);
  }
  void Sub(std::uint32_t d, std::uint32_t a, std::uint32_t b) const { F(kShaderOpSub, R(d), R(a), R(b)); }
  void Max(std::uint32_t d, std::uint32_t a, std::uint32_t b) const { F(kShaderOpMax, R(d), R(a), R(b)); }
  void Min(std::uint32_t d, std::uint32_t a, std::uint32_t b) const { F(kShaderOpMin, R(d), R(a), R(b)); }
  void Sat(std::uint32_t d, std::uint32_t a) const { F(kShaderOpSaturate, R(d), R(a)); }
  void Abs(std::uint32_t d, std::uint32_t a) const { F(kShaderOpAbs, R(d), R(a)); }
  void Neg(std::uint32_t d, std::uint32_t a) const { F(kShaderOpNegate, R(d), R(a)); }
  void Frc(std::uint32_t d, std::uint32_t a) const { F(kShaderOpFraction, R(d), R(a)); }
  void Rcp(std::uint32_t d, std::uint32_t a) const { F(kShaderOpRcpBroadcast, R(d), R(a)); }
  // d = a >= 0 ? c : b
  void Select(std::uint32_t d, std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
    F(kShaderOpSelectNonNegative, R(d), R(a), R(b), R(c));
  }
  // d = a b + (1 - a) c
  void Lerp(std::uint32_t d, std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
    F(kShaderOpLerp, R(d), R(a), R(b), R(c));
  }
  void Dot3(std::uint32_t d, std::uint32_t a, std::uint32_t b) const { F(kShaderOpDot3, R(d), R(a), R(b)); }
  // d.xyz = the 3x3 matrix of rows r[row0], r[row0 + 1], r[row0 + 2] times
  // a.xyz, through scratch t; d.w keeps its value.
  void Matrix3(std::uint32_t d, std::uint32_t t, std::uint32_t a, std::uint32_t row0) const {
    for (std::uint32_t k = 0; k < 3; ++k) {
      Dot3(t, a, row0 + k);
      WriteMasked(d, t, k + 1);
    }
  }
  // Components of a under the mask (1 x, 2 y, 3 z, 4 w, 15 all) into d.
  void WriteMasked(std::uint32_t d, std::uint32_t a, std::uint32_t maskIndex) const {
    e.Op<ShaderMaskOpFn>(kShaderOpWriteMasked)(R(d), R(a), maskIndex << 4);
  }
  void Swizzle(std::uint32_t d, std::uint32_t a, std::uint32_t x, std::uint32_t y, std::uint32_t z,
               std::uint32_t w) const {
    e.Op<ShaderSwizzleOpFn>(kShaderOpSwizzle)(R(d), R(a), 4 * x, 4 * y, 4 * z, 4 * w);
  }

  // Block 1: invSum (center c + corner (4 corners) + side (4 sides)) of
  // unit `unit` around coordinate register `coord`; offsets in r32-r34.
  void NeighbourAverage(std::uint32_t d, std::uint32_t unit, std::uint32_t coord, std::uint32_t center,
                        std::uint32_t side, std::uint32_t corner, std::uint32_t invSum) const {
    Fetch(16, coord, unit);
    Mul(16, 16, center);
    Move(17, coord);
    AddComp(17, kX, coord, 32, kX);
    Move(18, coord);
    AddComp(18, kX, coord, 33, kX);
    Move(19, 17);
    AddComp(19, kY, coord, 32, kY);
    Fetch(20, 19, unit);
    Move(19, 18);
    AddComp(19, kY, coord, 32, kY);
    Fetch(21, 19, unit);
    Add(20, 20, 21);
    Move(19, 17);
    AddComp(19, kY, coord, 33, kY);
    Fetch(21, 19, unit);
    Add(20, 20, 21);
    Move(19, 18);
    AddComp(19, kY, coord, 33, kY);
    Fetch(21, 19, unit);
    Add(20, 20, 21);
    Mad(16, 20, corner, 16);
    Fetch(20, 17, unit);
    Fetch(21, 18, unit);
    Add(20, 20, 21);
    Move(19, coord);
    AddComp(19, kY, coord, 32, kY);
    Fetch(21, 19, unit);
    Add(20, 20, 21);
    AddComp(19, kY, coord, 33, kY);
    Fetch(21, 19, unit);
    Add(20, 20, 21);
    Mad(16, 20, side, 16);
    Mul(d, 16, invSum);
  }

  // Block 2: hue, lightness and saturation of p, each broadcast into its
  // own register.
  void Hls(std::uint32_t h, std::uint32_t l, std::uint32_t s, std::uint32_t p) const {
    Broadcast(22, p, 0);
    Broadcast(23, p, 1);
    Broadcast(24, p, 2);
    Max(25, 22, 23);
    Max(25, 25, 24);
    Sat(25, 25);  // M
    Min(26, 22, 23);
    Min(26, 26, 24);
    Sat(26, 26);  // m
    Broadcast(112, kHlsGuard, 0);
    Sub(27, 25, 26);
    Max(27, 27, 112);  // D
    Add(28, 25, 26);   // M + m
    Sat(29, p);
    Swizzle(30, 29, 1, 2, 0, 3);
    Swizzle(31, 29, 2, 0, 1, 3);
    Sub(30, 30, 31);
    Rcp(31, 27);
    Mul(30, 30, 31);
    Mul(30, 30, kSixth);
    Add(30, 30, kHuePhases);  // (hR, hG, hB, .)
    Mul(l, 28, kHalf);
    // S = 0.5 - L >= 0 ? D / s : D / (2.000001 - s)
    Broadcast(113, kHlsGuard, 1);
    Sub(113, 113, 28);
    Rcp(113, 113);
    Mul(113, 27, 113);
    Rcp(114, 28);
    Mul(114, 27, 114);
    Sub(115, kHalf, l);
    Select(s, 115, 113, 114);
    // Blue, then red where r - M >= 0, then green where g - M >= 0.
    Broadcast(113, 30, 2);
    Broadcast(114, 30, 0);
    Sub(115, 22, 25);
    Select(113, 115, 113, 114);
    Broadcast(114, 30, 1);
    Sub(115, 23, 25);
    Select(113, 115, 113, 114);
    Frc(h, 113);
  }

  // Block 3: the range mask (broadcast) of (h, l, s) against middle,
  // tolerance and its reciprocal (x hue, y lightness, z saturation).
  void RangeMask(std::uint32_t d, std::uint32_t h, std::uint32_t l, std::uint32_t s, std::uint32_t middle,
                 std::uint32_t tolerance, std::uint32_t oneOverTolerance) const {
    Move(22, h);
    WriteMasked(22, l, 2);
    WriteMasked(22, s, 3);
    Sub(22, 22, middle);
    Abs(22, 22);
    Sub(23, 22, kOne);
    Abs(23, 23);
    Min(23, 23, 22);
    WriteMasked(22, 23, 1);  // the hue distance wraps
    Sub(22, tolerance, 22);
    Mul(22, 22, oneOverTolerance);
    Sat(22, 22);
    F(kShaderOpMulComponent, C(22, 0), C(22, 0), C(22, 1));
    F(kShaderOpMulComponent, C(22, 0), C(22, 0), C(22, 2));
    Broadcast(d, 22, 0);
  }

  // Block 4: zone weights (broadcast) of the luminance y (broadcast).
  void ZoneWeights(std::uint32_t wl, std::uint32_t wm, std::uint32_t wh, std::uint32_t y, std::uint32_t rcpLowMid,
                   std::uint32_t midHigh, std::uint32_t rcpOneMinusMidHigh) const {
    Broadcast(22, rcpLowMid, 0);
    Mul(22, y, 22);
    Sub(22, kOne, 22);
    Sat(wl, 22);
    Broadcast(22, midHigh, 0);
    Sub(22, y, 22);
    Sat(22, 22);
    Broadcast(23, rcpOneMinusMidHigh, 0);
    Mul(wh, 22, 23);
    Sub(22, kOne, wl);
    Sub(22, 22, wh);
    Sat(wm, 22);
  }

  // Block 5: the four zone colours rgb[0..3] of (h, l, s) shifted by the
  // zone vectors; hue centres, slopes and intercepts in centres..+2.
  void ZoneRecompose(const std::uint32_t rgb[4], std::uint32_t h, std::uint32_t l, std::uint32_t s,
                     std::uint32_t shiftH, std::uint32_t shiftL, std::uint32_t shiftS, std::uint32_t centres) const {
    Add(24, l, shiftL);
    Sat(24, 24);  // L4
    Add(25, s, shiftS);
    Sat(25, 25);  // S4
    Add(26, h, shiftH);
    Frc(26, 26);  // H4
    Hsl(rgb, 24, 25, 26, centres);
  }

  // Steps 2 and 3 of block 5 over lightness l4, saturation s4 and hue h4
  // (component k belongs to colour k; n colours).
  // negatedCentres: the centres register holds minus the hue centres.
  void Hsl(const std::uint32_t* rgb, std::uint32_t l4, std::uint32_t s4, std::uint32_t h4, std::uint32_t centres,
           std::uint32_t n = 4, bool negatedCentres = false) const {
    Sub(27, l4, kHalf);
    Neg(28, s4);
    Select(28, 27, s4, 28);  // t
    Mad(29, 28, l4, l4);
    Sub(30, 29, 28);
    Select(29, 27, 29, 30);  // m2
    Mul(30, kTwo, l4);
    Sub(30, 30, 29);  // m1
    for (std::uint32_t k = 0; k < n; ++k) {
      Broadcast(31, h4, k);
      if (negatedCentres) {
        Add(31, 31, centres);
      } else {
        Sub(31, 31, centres);
      }
      Abs(31, 31);
      Mad(31, 31, centres + 1, centres + 2);
      Sat(31, 31);
      F(kShaderOpMixComponents, R(rgb[k]), R(31), R(29) + k, R(30) + k);
    }
  }
};

// Pass variables in order into c64, c65, ...
inline void SetParameters(CMvCPUShaderExecutor& e, std::initializer_list<const char*> names) {
  std::uint32_t reg = 64;
  for (const char* n : names) e.SetConstantFromVariable(reg++, n);
}

// The two fixed constants the HLS blocks read.
inline void SetHlsConstants(CMvCPUShaderExecutor& e) {
  e.SetConstant4(Blocks::kHlsGuard, 1e-10, 2.000001, 0, 1);
  e.SetConstant4(Blocks::kHuePhases, 0, 0.3333333333, 0.6666666667, 0);
}

// The hue centres, slopes and intercepts that ZoneRecompose and Hsl read at
// `centres`: (1/2, 1/3, 2/3, 0), (6, -6, -6, 6) and (-1, 2, 2, -1).
inline void SetHueConstants(CMvCPUShaderExecutor& e, std::uint32_t centres) {
  e.SetConstant4(centres, 0.5, 0.3333333333, 0.6666666667, 0);
  e.SetConstant4(centres + 1, 6, -6, -6, 6);
  e.SetConstant4(centres + 2, -1, 2, 2, -1);
}

}  // namespace Tinctor::passes

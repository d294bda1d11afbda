// Neighbour taps and small helpers of the effect passes: a texel of a unit
// at the pixel's position moved by offsets held in constant components.
#pragma once

#include "pass_blocks.h"

namespace Tinctor::passes {

// One offset: component `comp` of register `reg`; reg 0 means no offset.
struct Off {
  std::uint32_t reg = 0, comp = 0;
};

struct Taps : Blocks {
  // The scratch register of tap coordinates.
  static constexpr std::uint32_t kTapCoord = 119, kCoordXYXY = 118, kTapCoordZW = 117;
  static constexpr std::uint32_t kZero = 96, kFour = 100, kMinusTwo = 101, kMinusThree = 103, kNinth = 105,
                                 kMinusOne = 107, kThird = 109, kQuarter = 110, kSixteenth = 111;

  // d = nearest texel of unit at coord + (dx, dy); negate subtracts both.
  void Tap(std::uint32_t d, std::uint32_t unit, std::uint32_t coord, Off dx, Off dy, bool negate = false) const {
    if (!dx.reg && !dy.reg) {
      Fetch(d, coord, unit);
      return;
    }
    const std::uint32_t op = negate ? kShaderOpSubComponent : kShaderOpAddComponent;
    Move(kTapCoord, coord);
    if (dx.reg) F(op, C(kTapCoord, kX), C(coord, kX), C(dx.reg, dx.comp));
    if (dy.reg) F(op, C(kTapCoord, kY), C(coord, kY), C(dy.reg, dy.comp));
    Fetch(d, kTapCoord, unit);
  }
  // The tap at the position packed as (x, y) in components 2i, 2i + 1 of
  // the constants from `base` (two positions a constant).
  void TapPair(std::uint32_t d, std::uint32_t unit, std::uint32_t coord, std::uint32_t base, std::uint32_t i) const {
    const std::uint32_t reg = base + i / 2, c = 2 * (i % 2);
    Tap(d, unit, coord, Off{reg, c}, Off{reg, c + 1});
  }
  // Taps along one axis from coordinate register coord: AxisBase once,
  // then each AxisTap moves only its own axis.
  void AxisBase(std::uint32_t coord) const { Move(kTapCoord, coord); }
  void AxisTap(std::uint32_t d, std::uint32_t unit, std::uint32_t coord, bool vertical, Off o,
               bool negate = false) const {
    const std::uint32_t axis = vertical ? kY : kX;
    F(negate ? kShaderOpSubComponent : kShaderOpAddComponent, C(kTapCoord, axis), C(coord, axis), C(o.reg, o.comp));
    Fetch(d, kTapCoord, unit);
  }
  // The two taps packed as (x, y, x, y) in constant reg: PairBase once with
  // the coordinate register, then each TapPairs adds one constant.
  void PairBase(std::uint32_t coord) const { F(kShaderOpSwizzleXYXY, R(kCoordXYXY), R(coord)); }
  void TapPairs(std::uint32_t d0, std::uint32_t d1, std::uint32_t unit, std::uint32_t reg) const {
    Add(kTapCoord, kCoordXYXY, reg);
    Fetch(d0, kTapCoord, unit);
    F(kShaderOpSwizzleZWZW, R(kTapCoordZW), R(kTapCoord));
    Fetch(d1, kTapCoordZW, unit);
  }
  // Offsets along one axis, three a constant in x, y, z (the tap order of
  // the separable blurs: +1, -1, +2, -2, ...).
  static Off Linear(std::uint32_t base, std::uint32_t i) { return Off{base + i / 3, i % 3}; }
  void TapAxis(std::uint32_t d, std::uint32_t unit, std::uint32_t coord, bool vertical, Off o) const {
    if (vertical) {
      Tap(d, unit, coord, Off{}, o);
    } else {
      Tap(d, unit, coord, o, Off{});
    }
  }
  // sum = tap x w + sum over 2 n taps in the order +1, -1, +2, ... (the
  // pair at distance i + 1 weighted by register weights + i), each tap
  // first raised to `floor` when floor is set.
  void BlurTaps(std::uint32_t sum, std::uint32_t unit, std::uint32_t coord, bool vertical, std::uint32_t offsets,
                std::uint32_t n, std::uint32_t weights, std::uint32_t floor, std::uint32_t tap) const {
    AxisBase(coord);
    for (std::uint32_t i = 0; i < 2 * n; ++i) {
      AxisTap(tap, unit, coord, vertical, Linear(offsets, i));
      if (floor) Max(tap, tap, floor);
      Mad(sum, tap, weights + i / 2, sum);
    }
  }
  void Floor(std::uint32_t d, std::uint32_t a) const { F(kShaderOpFloor, R(d), R(a)); }
  void Rsq(std::uint32_t d, std::uint32_t a) const { F(kShaderOpRsqBroadcast, R(d), R(a)); }
  void StepLess(std::uint32_t d, std::uint32_t a, std::uint32_t b) const { F(kShaderOpStepLess, R(d), R(a), R(b)); }
  void StepGe(std::uint32_t d, std::uint32_t a, std::uint32_t b) const {
    F(kShaderOpStepGreaterEqual, R(d), R(a), R(b));
  }
  // d.comp = a.ac op b.bc
  void CompOp(std::uint32_t op, std::uint32_t d, std::uint32_t dc, std::uint32_t a, std::uint32_t ac, std::uint32_t b,
              std::uint32_t bc) const {
    F(op, C(d, dc), C(a, ac), C(b, bc));
  }
  // d = a with the source alpha of c, into the result.
  void OutWithAlpha(std::uint32_t d, std::uint32_t c) const {
    WriteMasked(d, c, 4);
    Move(kResult, d);
  }
  // The scotopic luminance V = t Y with t = (1 / X)(Y + Z) + 1, t = t k1 + k2,
  // of xyz (x, y, z), into component 0 of d (scratch t).
  void Scotopic(std::uint32_t d, std::uint32_t xyz, std::uint32_t t, std::uint32_t k1, std::uint32_t k2) const {
    F(kShaderOpRcpComponent, C(t, 0), C(xyz, 0));
    F(kShaderOpAddComponent, C(t, 1), C(xyz, 1), C(xyz, 2));
    F(kShaderOpMadComponent, C(t, 0), C(t, 0), C(t, 1), C(kOne, 0));
    F(kShaderOpMadComponent, C(t, 0), C(t, 0), C(k1, 0), C(k2, 0));
    F(kShaderOpMulComponent, C(d, 0), C(t, 0), C(xyz, 1));
  }
};

}  // namespace Tinctor::passes

// The scanline resampling over the including file's eight-lane helpers
// (F8/I8 and LdF, StF, SetF, AddF, SubF, MulF, MinF, AbsF, RcpF, MaskF,
// LdI, StI, SetI, AddI, Mul16, CmpGtI, AndI, AnyI, FloorI, CvtF) and its
// accumulator (Acc, AccZero, AccAdd, AccStore).

using u8 = std::uint8_t;
using i32 = std::int32_t;
using u32 = std::uint32_t;

inline F8 Gather(const float* table, I8 index) {
  alignas(32) i32 at[8];
  alignas(32) float v[8];
  StI(at, index);
  for (int k = 0; k < 8; ++k) v[k] = table[at[k]];
  return LdF(v);
}

inline void ResampleImpl(const float* table, float* dst, float* dstEnd, SScanlineResampleParams* p, const u8* src) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr((saved | 0x2000u) & ~0x4000u);  // round toward minus infinity
  const F8 xStep = SetF(p->xStep), yStep = SetF(p->yStep);
  const F8 xOrigin = SetF(p->xOrigin), yOrigin = SetF(p->yOrigin);
  const F8 xScale = SetF(p->xScale), yScale = SetF(p->yScale);
  const F8 maxIndex = SetF(1023.0f), seed = SetF(kWeightSumSeed);
  const I8 zero = SetI(0), one = SetI(1);
  const I8 rowLow = SetI(p->rowLow), rowHigh = SetI(p->rowHigh), rowEnd = SetI(p->rowEnd);
  const I8 colLow = SetI(p->colLow), colEnd = SetI(p->colEnd);
  F8 x = LdF(p->x), y = LdF(p->y);
  alignas(32) i32 iyA[8], okA[8], colA[8], off[8];
  alignas(32) float weA[8];
  u32 rowBase[8], rowOff[8];
  for (; dst < dstEnd; dst += 32) {
    Acc acc;
    AccZero(acc);
    F8 sum = seed;
    x = AddF(x, xStep);
    y = AddF(y, yStep);
    StF(p->x, x);
    StF(p->y, y);
    const I8 ix = AddI(FloorI(AddF(x, xOrigin)), one);
    const I8 iy = AddI(FloorI(AddF(y, yOrigin)), one);
    const I8 col0 = AddI(Mul16(ix), one);
    const I8 overlaps = AndI(AndI(CmpGtI(iy, rowLow), CmpGtI(rowHigh, iy)),
                             AndI(CmpGtI(colEnd, col0), CmpGtI(AddI(col0, colLow), zero)));
    if (AnyI(overlaps)) {
      StI(iyA, iy);
      for (int k = 0; k < 8; ++k)
        rowBase[k] = static_cast<u32>(p->rowBase) -
                     static_cast<u32>(static_cast<i32>(static_cast<double>(iyA[k]) * p->rowStride));
      for (u32 i = 0; i < p->tapsY; ++i) {
        const I8 r = AddI(iy, SetI(static_cast<i32>(i)));
        const F8 wy = Gather(table, FloorI(MinF(AbsF(MulF(SubF(CvtF(r), y), yScale)), maxIndex)));
        const I8 r1 = AddI(r, one);
        const I8 rowValid = AndI(CmpGtI(r1, zero), CmpGtI(rowEnd, r1));
        for (int k = 0; k < 8; ++k) rowOff[k] = rowBase[k] - (i + 1) * static_cast<u32>(p->rowDelta);
        for (u32 j = 0; j < p->tapsX; ++j) {
          const I8 c = AddI(ix, SetI(static_cast<i32>(j)));
          const F8 wx = Gather(table, FloorI(MinF(AbsF(MulF(SubF(CvtF(c), x), xScale)), maxIndex)));
          const F8 w = MulF(wx, wy);
          sum = AddF(sum, w);
          const I8 colE = AddI(Mul16(c), one);
          const I8 ok = AndI(rowValid, AndI(CmpGtI(colE, zero), CmpGtI(colEnd, colE)));
          StF(weA, MaskF(w, ok));
          StI(okA, ok);
          StI(colA, colE);
          for (int k = 0; k < 8; ++k)
            off[k] = okA[k] ? static_cast<i32>(rowOff[k] + static_cast<u32>(colA[k] - 1)) : p->fallbackOffset;
          AccAdd(acc, weA, off, src);
        }
      }
    }
    const F8 r = RcpF(sum);
    AccStore(dst, acc, SubF(AddF(r, r), MulF(MulF(sum, r), r)));
  }
  _mm_setcsr(saved);
}

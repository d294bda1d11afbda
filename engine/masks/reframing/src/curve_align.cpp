/*
 * Compares every later curve with the first, key by key, and resamples one that differs at the
 * first curve's times. KeyAt tells whether the old curve had a key of its own at such a time.
 */
#include "curve_align.h"

#include <cmath>

namespace MvReframingDetail {

u32 KeyAt(const CMvAnimation& c, double time) {
  const u32 k = c.FindKey(time, 0);
  if (k == CMvAnimation::kNoKey || k >= c.GetKeyCount()) return CMvAnimation::kNoKey;
  return std::fabs(c.GetKeys()[k].time - time) < 1e-9 ? k : CMvAnimation::kNoKey;
}

void AlignKeyTimes(CMvAnimation* const* curves, u32 count) {
  const CMvAnimation& first = *curves[0];
  for (u32 i = 1; i < count; ++i) {
    CMvAnimation& c = *curves[i];
    bool same = c.GetKeyCount() == first.GetKeyCount();
    for (u32 k = 0; same && k < c.GetKeyCount(); ++k)
      same = std::fabs(c.GetKeys()[k].time - first.GetKeys()[k].time) < 1e-9;
    if (same) continue;
    // Built aside and assigned after the loop, because KeyAt and Evaluate must still see the old
    // keys of c.
    CMvAnimation aligned(c.GetInterpolation(), c.GetExtrapolation());
    for (u32 k = 0; k < first.GetKeyCount(); ++k) {
      const double t = first.GetKeys()[k].time;
      const u32 own = KeyAt(c, t);
      const bool into = own != CMvAnimation::kNoKey ? c.GetKeys()[own].interpolateInto != 0
                                                    : first.GetKeys()[k].interpolateInto != 0;
      aligned.SetKey(c.GetKeyCount() ? c.Evaluate(t) : 0.0, t, into);
    }
    c = aligned;
  }
}

}  // namespace MvReframingDetail

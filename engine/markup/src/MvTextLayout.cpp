// Box layout, moving laid-out elements, hit testing and the background image.
#include <cmath>

#include "tinctor/drawing/MvSimpleDrawing.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/markup/MvTextRenderer.h"
#include "tinctor/text/MvFont.h"

namespace {

// Edge arithmetic is done in 64 bits and brought back here, so a coordinate past the i32 range
// stops at the limit and does not wrap: 2147483647 plus 5 stays 2147483647.
i32 Sat(i64 v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : i32(v); }

// Each edge saturates on its own, so a rectangle pushed against the end of the i32 range loses
// size and does not turn inside out.
void Move(CMvRect& r, i64 dx, i64 dy) {
  r.Set(Sat(r.left + dx), Sat(r.top + dy), Sat(r.right + dx), Sat(r.bottom + dy));
}

// The vertical advance of a paragraph laid out in its last run's style. Without
// usable face metrics the face counts as one em high.
i32 ParagraphAdvance(const CMvTextRenderer::CParagraph& p, i32 scale) {
  // Only the last run counts, however many sizes the paragraph mixes. A paragraph built without a
  // style has no run and takes no height.
  const CMvTextStyle* run = p.runs.GetTail();
  if (!run) return 0;
  double em = double(scale) * double(run->size);
  if (run->font && run->font->GetUnitsPerEm() > 0)
    em = em * double(run->font->GetRawHeight()) / double(run->font->GetUnitsPerEm());
  const double h = std::ceil(em);
  // The bound keeps the conversion to an integer in range for very large sizes.
  const double clamped = h > 1e9 ? 1e9 : h < -1e9 ? -1e9 : h;
  // Size 10 at scale 1 without face metrics: em is 10, (10 + 1) * 0.6 + 0.5 is 7.1, and the
  // advance is 7.
  return i32((i64(clamped) + 1) * 0.6 + 0.5);
}

}  // namespace

// ------------------------------------------------------------ active elements

CMvActiveElementsContainer::~CMvActiveElementsContainer() { Clear(); }

// The container deletes the element in Clear, so the caller must not delete it or add it twice.
void CMvActiveElementsContainer::Add(CMvActiveElement* element) { m_elements.AddTail(element); }

// Right and bottom edges are outside: a rectangle from 10 to 20 holds x = 10 but not x = 20, so
// neighbours that share an edge never both match.
CMvActiveElement* CMvActiveElementsContainer::HitTest(const CMvPoint& p) const {
  // The index range means something only when an element is present, so the empty case leaves
  // before the loop reads it.
  if (m_elements.GetFirst() == kMvNotFound) return nullptr;
  for (u32 i = m_elements.GetLowestUsed(); i <= m_elements.GetHighestUsed(); ++i) {
    CMvActiveElement* e = m_elements.GetAt(i);
    if (e && e->rect.left <= p.x && p.x < e->rect.right && e->rect.top <= p.y && p.y < e->rect.bottom) return e;
  }
  return nullptr;
}

// The elements are deleted first because the loop needs the index range that the reset gives up.
// Afterwards the container can be filled again.
void CMvActiveElementsContainer::Clear() {
  if (m_elements.GetFirst() != kMvNotFound)
    for (u32 i = m_elements.GetLowestUsed(); i <= m_elements.GetHighestUsed(); ++i) delete m_elements.GetAt(i);
  m_elements.ResetWindow();
}

// ------------------------------------------------------------ image objects

CMvTextObjectSimpleFrameBuffer::~CMvTextObjectSimpleFrameBuffer() {
  // Images found in the resource archive are passed in as not owned and outlive this object.
  if (m_owned) delete m_image;
}

// An object without an image measures 0 by 0 and draws nothing, so callers need no check of their
// own.
u32 CMvTextObjectSimpleFrameBuffer::GetWidth() const { return m_image ? m_image->GetWidth() : 0; }
u32 CMvTextObjectSimpleFrameBuffer::GetHeight() const { return m_image ? m_image->GetHeight() : 0; }

void CMvTextObjectSimpleFrameBuffer::Draw(CMvSimpleFrameBuffer& target, const CMvPoint& at, const CMvRect& clip) {
  if (!m_image) return;
  CMvRect k = clip;
  i32 p[2] = {at.x, at.y};
  if (target.IsDoubledResolution()) {
    p[0] = Sat(i64(p[0]) * 2);
    p[1] = Sat(i64(p[1]) * 2);
    k.ScaleUp(true);
  }
  // The source rectangle stays in the image's own pixels; the doubling above touches only the
  // position and the clip.
  const i32 src[4] = {0, 0, i32(m_image->GetWidth()), i32(m_image->GetHeight())};
  const i32 c[4] = {k.left, k.top, k.right, k.bottom};
  CMvSimpleDrawing::Blit(target, *m_image, src, p, c, true);
}

// ------------------------------------------------------------ layout

void CMvTextRenderer::CParagraph::Offset(const CMvPoint& delta) {
  // A zero move must return here, as the end of this method marks the paragraph's layout as no
  // longer valid.
  if (delta.x == 0 && delta.y == 0) return;
  for (CMvListNode* n = caretMoves.GetHeadPosition(); n;) {
    SCaretMove* m = caretMoves.GetNext(n);
    m->x = Sat(i64(m->x) + delta.x);
    m->y = Sat(i64(m->y) + delta.y);
  }
  // Empty bounds mean that there is nothing measured, so they are left as they are and not moved
  // to a place.
  if (!bounds.IsEmpty()) Move(bounds, delta.x, delta.y);
  layoutValid = 0;
}

// Moves the whole subtree without laying it out again. lastLayout moves too, because Layout works
// out its next shift from it; left behind, the same shift would be applied again on the next call.
void CMvTextRenderer::CTextBox::Offset(const CMvPoint& delta) {
  if (delta.x == 0 && delta.y == 0) return;
  for (CMvListNode* n = children.GetHeadPosition(); n;) children.GetNext(n)->Offset(delta);
  Move(lastLayout, delta.x, delta.y);
  if (!bounds.IsEmpty()) Move(bounds, delta.x, delta.y);
}

// Searches depth first in the order the children were added, so where elements overlap the earlier
// one wins.
CMvActiveElement* CMvTextRenderer::CTextBox::HitTest(const CMvPoint& p) const {
  for (CMvListNode* n = children.GetHeadPosition(); n;)
    if (CMvActiveElement* e = children.GetNext(n)->HitTest(p)) return e;
  return nullptr;
}

// Places the box in two passes: paragraphs first, to learn the size of the content and the
// alignment shift, then nested boxes inside the rectangle that results. y is an output for the
// caller; its incoming value is not used.
void CMvTextRenderer::CTextBox::Layout(const CMvRect& area, i32& y, CTabStops*, bool force, i32 scale) {
  // An area of the same size needs only a move. Last laid out at (0, 0) with 200 by 100, a box
  // that does not depend on height and now gets (10, 5) with 200 by 300 is shifted by (10, 5). The
  // reset value of lastLayout has a width of -1, so a box not yet laid out goes on to the full
  // layout for any area of real width.
  if (!force && area.Width() == lastLayout.Width() &&
      (area.Height() == lastLayout.Height() || !heightDependent)) {
    Offset(CMvPoint(Sat(i64(area.left) - lastLayout.left), Sat(i64(area.top) - lastLayout.top)));
    return;
  }
  // Both are set before the early return below, so a box whose crop is empty keeps empty bounds
  // and is not computed again for the same size.
  lastLayout = area;
  bounds = CMvRect::Empty();

  CMvRect r = area;
  // The crop is computed at scale 1 and then enlarged, so positions given in the markup keep their
  // meaning on a doubled-resolution target.
  if (scale > 1) r.ScaleDown(true);
  const u32 rw = u32(std::max(0, r.Width())), rh = u32(std::max(0, r.Height()));
  CMvRect crop;
  position.ComputeRect(rw, rh, crop, true);
  r = crop;
  if (r.IsEmpty()) return;
  if (scale > 1) r.ScaleUp(true);
  // The crop was computed from a width and height alone, relative to a corner at 0, 0; this moves
  // it to the area.
  Move(r, area.left, area.top);

  const i64 s = scale;
  // The content rectangle is the box less its margins, which are held at scale 1. At scale 2, a
  // left and right margin of 10 turn a box from 0 to 200 into content from 20 to 180.
  CMvRect c(Sat(r.left + s * margins.left), Sat(r.top + s * margins.top), Sat(r.right - s * margins.right),
            Sat(r.bottom - s * margins.bottom));
  y = c.top;
  // Stops left from the last layout must go before the list is handed to the paragraphs.
  tabStops.clear();

  // First pass, paragraphs only. Nested boxes wait, since their area depends on the bounds and
  // alignment found below.
  for (CMvListNode* n = children.GetHeadPosition(); n;) {
    CTextElement* e = children.GetNext(n);
    if (e->IsTextBox()) continue;
    auto* p = static_cast<CParagraph*>(e);
    if (p->IsEmpty()) continue;
    p->Layout(c, y, &tabStops, force, scale);
    y = Sat(i64(y) + ParagraphAdvance(*p, scale));
    if (!p->bounds.IsEmpty()) {
      // The margins are added back, so the box's bounds cover its border space and not just its
      // text.
      const CMvRect& pb = p->bounds;
      bounds.Union(CMvRect(Sat(pb.left - s * margins.left), Sat(pb.top - s * margins.top),
                           Sat(pb.right + s * margins.right), Sat(pb.bottom + s * margins.bottom)));
    }
  }

  CMvRect& b = bounds;
  i64 dx = 0, dy = 0;
  // Without a width, and without both a left and a right edge, the box is as wide as its content.
  // If it hangs on its right edge, the content is pushed there: content from 0 to 60 in a crop
  // that ends at 200 gets dx = 140.
  if (!position.width.IsSet() && (!position.left.IsSet() || !position.right.IsSet())) {
    if (b.left < b.right && position.right.IsSet()) {
      dx = i64(r.right) - b.right;
      Move(b, dx, 0);
    }
  } else {
    dx = i64(r.left) - b.left;
    // With a fixed width the bounds take the whole crop and the content is aligned inside it.
    // Content 60 wide in a crop 200 wide leaves a slack of 140: left moves by 0, centre by 70,
    // right by 140.
    const i64 slack = i64(r.Width()) - i64(b.right) + b.left;
    if (hAlign == 1) dx += slack;
    if (hAlign == 2) dx += slack / 2;
    b.left = r.left;
    b.right = r.right;
  }
  // The same choice for the vertical axis; the default vAlign of 3 takes no share of the slack and
  // so stays at the top.
  if (!position.height.IsSet() && (!position.top.IsSet() || !position.bottom.IsSet())) {
    if (b.top < b.bottom && position.bottom.IsSet()) {
      dy = i64(r.bottom) - b.bottom;
      Move(b, 0, dy);
    }
  } else {
    dy = i64(r.top) - b.top;
    const i64 slack = i64(r.Height()) - i64(b.bottom) + b.top;
    if (vAlign == 4) dy += slack;
    if (vAlign == 2) dy += slack / 2;
    b.top = r.top;
    b.bottom = r.bottom;
  }

  // For a nested box, r is drawn in to the content on the anchored sides before its own children
  // are placed in it. The root passes its crop on unchanged.
  if (parent) {
    if (b.left < b.right) {
      if (position.left.IsSet() || position.width.IsSet()) r.left = b.left;
      if (position.right.IsSet() || position.width.IsSet()) r.right = b.right;
    } else if (position.left.IsSet()) {
      // A box without content still gets a width of one at its anchor: anchored left at 40, it
      // spans 40 to 41.
      b.left = r.left;
      b.right = Sat(i64(r.left) + 1);
    } else if (position.right.IsSet()) {
      b.left = r.right;
      b.right = Sat(i64(r.right) + 1);
    }
    if (b.top < b.bottom) {
      if (position.top.IsSet() || position.height.IsSet()) r.top = b.top;
      if (position.bottom.IsSet() || position.height.IsSet()) r.bottom = b.bottom;
    } else if (position.top.IsSet()) {
      b.top = r.top;
      b.bottom = Sat(i64(r.top) + 1);
    } else if (position.bottom.IsSet()) {
      b.top = r.bottom;
      b.bottom = Sat(i64(r.bottom) + 1);
    }
  }

  const CMvPoint delta(Sat(dx), Sat(dy));
  // Second pass. Paragraphs were placed before the alignment was known and are moved by it now;
  // nested boxes are laid out in the final r and need no move. Each nested box keeps its own tab
  // stops, hence the null.
  for (CMvListNode* n = children.GetHeadPosition(); n;) {
    CTextElement* e = children.GetNext(n);
    if (!e->IsTextBox()) {
      e->Offset(delta);
      continue;
    }
    i32 childY = c.top;
    e->Layout(r, childY, nullptr, force, scale);
    // Bounds grow to take in nested boxes, even where these reach beyond the crop.
    b.Union(e->bounds);
  }
}

// While the last layout holds, the answer is a moved copy of the bounds; unlike Layout, this
// leaves the children and lastLayout where they are.
void CMvTextRenderer::CTextBox::LayoutAt(CMvRect& outBounds, const CMvRect& area, bool force, i32 scale) {
  if (!force && area.Width() == lastLayout.Width() &&
      (area.Height() == lastLayout.Height() || !heightDependent)) {
    outBounds = bounds;
    if (!outBounds.IsEmpty())
      Move(outBounds, i64(area.left) - lastLayout.left, i64(area.top) - lastLayout.top);
    return;
  }
  i32 y = area.top;
  Layout(area, y, nullptr, force, scale);
  outBounds = bounds;
}

// ------------------------------------------------------------ drawing

void CMvTextRenderer::SetBackgroundImage(CMvSimpleFrameBuffer* image, u32 mode, const CMvPoint& offset) {
  backgroundImage = image;
  backgroundMode = mode;
  backgroundOffset = offset;
}

void CMvTextRenderer::Draw(CMvSimpleFrameBuffer& target, const CMvRect& area, const CMvRect* clip, CMvRect* outBounds,
                           bool force, bool centre) {
  // Without content the background image is not drawn either, and needsLayout stays set for a
  // later call.
  if (area.IsEmpty() || rootBox->children.IsEmpty()) return;
  CMvRect k = clip ? *clip : area;
  // Nothing visible means no layout; the pending flag survives, so the next visible draw does the
  // work.
  if (!k.Intersect(CMvRect(0, 0, Sat(target.GetWidth()), Sat(target.GetHeight())))) return;
  i32 y = area.top;
  rootBox->Layout(area, y, nullptr, needsLayout || force, target.IsDoubledResolution() ? 2 : 1);
  needsLayout = 0;

  if (backgroundImage) {
    const i64 w = backgroundImage->GetWidth(), h = backgroundImage->GetHeight();
    const i32 src[4] = {0, 0, i32(w), i32(h)};
    const i64 ox = i64(area.left) + backgroundOffset.x, oy = i64(area.top) + backgroundOffset.y;
    if (backgroundMode == 0) {
      CMvRect t = area;
      if (!t.Intersect(k)) return;
      // An empty image has no tiles to step by.
      if (w > 0 && h > 0) {
        const i32 c[4] = {t.left, t.top, t.right, t.bottom};
        // Rounds towards minus infinity so that the first tile starts at or before the left edge.
        // With that edge at 0, an offset of 10 and tiles 32 wide, -10 / 32 gives -1 and the first
        // tile starts at -22. Plain division would give 0 and leave the first ten pixels bare.
        auto floorDiv = [](i64 a, i64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        const i64 x0 = ox + floorDiv(t.left - ox, w) * w;
        const i64 y0 = oy + floorDiv(t.top - oy, h) * h;
        for (i64 ty = y0; ty < t.bottom; ty += h)
          for (i64 tx = x0; tx < t.right; tx += w) {
            const i32 at[2] = {i32(tx), i32(ty)};
            CMvSimpleDrawing::Blit(target, *backgroundImage, src, at, c, true);
          }
      }
    } else {
      // A single image is cut by the clip and not by the area, so it can reach beyond the area
      // when the caller's clip is larger.
      const i32 c[4] = {k.left, k.top, k.right, k.bottom};
      i32 at[2];
      if (backgroundMode == 1) {
        at[0] = Sat(ox);
        at[1] = Sat(oy);
      } else {
        // An image 50 wide in an area from 0 to 200 starts at 100 - 25 = 75, plus the offset.
        at[0] = Sat((i64(area.left) + area.right) / 2 - w / 2 + backgroundOffset.x);
        at[1] = Sat((i64(area.top) + area.bottom) / 2 - h / 2 + backgroundOffset.y);
      }
      CMvSimpleDrawing::Blit(target, *backgroundImage, src, at, c, true);
    }
  }

  const CMvRect& rb = rootBox->bounds;
  // The content is centred only while it stands at the area's left edge. The shift also moves
  // lastLayout, so the next Draw first moves the box back to the area and then centres it afresh;
  // the shifts do not add up.
  if (centre && rb.left == area.left && rb.Width() < area.Width())
    rootBox->Offset(CMvPoint((area.Width() - rb.Width()) / 2, 0));
  // The rectangle is widened and not overwritten, so a caller can collect the bounds of several
  // draws and must set its starting value.
  if (outBounds) outBounds->Union(rootBox->bounds);
}

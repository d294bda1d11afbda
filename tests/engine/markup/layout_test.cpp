// Box layout, moving laid-out documents, hit testing and background images,
// the images judged by pixman.
#include <gtest/gtest.h>
#include <pixman.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "markup_dump.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/text/MvFont.h"

using namespace markup_test;

namespace {

const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The face height and units per em as FreeType reports them.
struct FaceMetrics {
  // Both stay 0 when the font cannot be read, which the test using them turns into a failure
  // before it divides.
  long height = 0, unitsPerEm = 0;
};
// FreeType returns 0 for success, hence the negated FT_New_Face. The library is released on both
// paths once it has been opened, and the face before it.
FaceMetrics DejaVuMetrics() {
  FaceMetrics m;
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) return m;
  FT_Face face;
  if (!FT_New_Face(lib, kFontPath, 0, &face)) {
    m.height = face->height;
    m.unitsPerEm = face->units_per_EM;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return m;
}

// Returns null when the file is missing or empty. The bytes are copied into a new[] block because
// CreateFromMemory is given a raw pointer; nothing here frees that block after the hand-over.
CMvFont* LoadDejaVu() {
  std::ifstream in(kFontPath, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.empty()) return nullptr;
  u8* data = new u8[bytes.size()];
  std::memcpy(data, bytes.data(), bytes.size());
  return CMvFont::CreateFromMemory(data, u32(bytes.size()));
}

// (h + 1) x 0.6 + 0.5, truncated, with h the rounded-up line height in pixels.
i32 Advance(double h) { return i32((std::ceil(h) + 1) * 0.6 + 0.5); }

// 0x10003 announces a block with a font and a size. A new style is made for each renderer, which
// is handed the pointer, while the font stays with the test.
CMvTextStyle* BaseWith(CMvFont* font) { return new CMvTextStyle("p", 0x10003, font, 10, 0xFFFFFFFF, 0, 0, 0); }

// Looks at direct children only and returns null if none is a box. GetNext hands out the element
// and moves n on, so the loop needs no step of its own.
R::CTextBox* FirstBox(const R::CTextBox& b) {
  for (CMvListNode* n = b.children.GetHeadPosition(); n;) {
    R::CTextElement* e = b.children.GetNext(n);
    if (e->IsTextBox()) return static_cast<R::CTextBox*>(e);
  }
  return nullptr;
}

TEST(MarkupLayout, ParagraphAdvanceFromTheFaceMetrics) {
  const FaceMetrics m = DejaVuMetrics();
  ASSERT_GT(m.unitsPerEm, 0) << "fonts-dejavu-core is needed";
  CMvFont* font = LoadDejaVu();
  ASSERT_NE(font, nullptr);
  for (i32 scale : {1, 2}) {
    CMvTextRenderer r(BaseWith(font));
    // Three paragraphs (10, 28 and 10 pixels); the empty one between is skipped.
    ASSERT_TRUE(r.Parse("<BORDER 3 4>a<h1>b</h1><BR>c"));
    const double em = double(m.height) / double(m.unitsPerEm);
    // Each paragraph is rounded by itself before adding, so the heights must not be summed first.
    // With a line height of 10.2, Advance gives ceil 11, plus 1 is 12, times 0.6 plus 0.5 is 7.7,
    // so 7. The second BORDER number is the top margin and grows with the scale; the area's top of
    // 100 does not.
    const i32 expected = 100 + 4 * scale + Advance(scale * 10 * em) + Advance(scale * 28 * em) +
                         Advance(scale * 10 * em);
    i32 y = 0;
    // y comes back as an absolute position below the last paragraph, with the area's top included.
    r.GetRootBox()->Layout(CMvRect(50, 100, 350, 400), y, nullptr, true, scale);
    EXPECT_EQ(y, expected) << "scale " << scale;
  }
  // Deleted after the loop, when the renderers whose base styles point to the font are gone.
  delete font;
}

TEST(MarkupLayout, ParagraphWithoutFontAdvancesByOneEm) {
  // Without a resource archive the style manager has no fonts.
  for (i32 scale : {1, 2}) {
    CMvTextRenderer r;
    ASSERT_TRUE(r.Parse("a<h2>b"));
    i32 y = 0;
    r.GetRootBox()->Layout(CMvRect(0, 10, 300, 300), y, nullptr, true, scale);
    // At scale 1 the advances are 11 x 0.6 + 0.5 = 7 and 21 x 0.6 + 0.5 = 13, so y is 10 + 7 + 13
    // = 30. At scale 2 they are 13 and 25, and y is 48.
    EXPECT_EQ(y, 10 + Advance(scale * 10.0) + Advance(scale * 20.0)) << "scale " << scale;
  }
}

// One markup laid out in one area at one scale, with the rectangles expected as the text that
// Rect() writes.
struct BoxCase {
  const char* markup;
  CMvRect area;
  i32 scale;
  const char* root;    // root box bounds
  const char* nested;  // first nested box bounds and last layout
};

TEST(MarkupLayout, BoxGeometry) {
  // At scale 2 the first box is cut out of a 150 x 150 area as 10,20,60,50, doubled to
  // 20,40,120,100 and moved by 100,200. The one-pixel area of the last row stays one pixel when
  // halved, so it doubles to two. A box that was never laid out keeps an inverted last layout,
  // with left one above right, which is not the value of CMvRect::Empty().
  const BoxCase cases[] = {
      {"<TEXTBOX position=\"L10 T20 W50 H30\" border=2>x</TEXTBOX>", {100, 200, 400, 500}, 1, "110,220,160,250",
       "110,220,160,250 last100,200,400,500"},
      // Doubled: the crop is taken at half size and doubled.
      {"<TEXTBOX position=\"L10 T20 W50 H30\" border=2>x</TEXTBOX>", {100, 200, 400, 500}, 2, "120,240,220,300",
       "120,240,220,300 last100,200,400,500"},
      // An odd area: halved sizes round up, the doubled crop is moved by the full origin.
      {"<TEXTBOX position=\"L10 T20 W50 H30\">x</TEXTBOX>", {101, 201, 401, 501}, 2, "121,241,221,301",
       "121,241,221,301 last101,201,403,503"},
      // Anchored without a size: a one-pixel rectangle at the anchored edges.
      {"<TEXTBOX position=\"R10 T5\">x</TEXTBOX>", {0, 0, 300, 200}, 1, "290,5,291,6", "290,5,291,6 last0,0,300,200"},
      {"<TEXTBOX position=\"L7 B9\">x</TEXTBOX>", {0, 0, 300, 200}, 1, "7,191,8,192", "7,191,8,192 last0,0,300,200"},
      {"<TEXTBOX>a<TEXTBOX position=\"L10 T10 W20 H20\"></TEXTBOX></TEXTBOX>", {0, 0, 100, 100}, 1, "0,0,100,100",
       "0,0,100,100 last0,0,100,100"},
      // An empty area: no layout below the root.
      {"<TEXTBOX>x</TEXTBOX>", {10, 10, 10, 50}, 1, "empty", "empty last2147483647,2147483647,2147483646,2147483646"},
      {"<TEXTBOX>x</TEXTBOX>", {10, 10, 11, 11}, 2, "10,10,12,12", "10,10,12,12 last10,10,12,12"},
  };
  for (const BoxCase& c : cases) {
    CMvTextRenderer r;
    ASSERT_TRUE(r.Parse(c.markup));
    CMvRect bounds;
    // LayoutAt sets bounds itself, so the rectangle needs no preparation here; Draw instead adds
    // to what it is given.
    r.GetRootBox()->LayoutAt(bounds, c.area, true, c.scale);
    EXPECT_EQ(Rect(bounds), c.root) << c.markup << " scale " << c.scale;
    const R::CTextBox* b = FirstBox(*r.GetRootBox());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Rect(b->bounds) + " last" + Rect(b->lastLayout), c.nested) << c.markup << " scale " << c.scale;
  }
}

TEST(MarkupLayout, NestedBoxesInsideTheirParent) {
  CMvTextRenderer r;
  ASSERT_TRUE(r.Parse("<TEXTBOX position=\"L10 T10 W100 H50\"><TEXTBOX position=\"L5 T5 W10 H10\"></TEXTBOX>"
                      "</TEXTBOX>"));
  CMvRect bounds;
  r.GetRootBox()->LayoutAt(bounds, CMvRect(0, 0, 200, 200), true, 1);
  const R::CTextBox* outer = FirstBox(*r.GetRootBox());
  const R::CTextBox* inner = FirstBox(*outer);
  // The inner position counts from the outer box, whose corner is at 10,10, so L5 T5 lands at
  // 15,15.
  EXPECT_EQ(Rect(inner->bounds), "15,15,25,25");
  // lastLayout holds the area a box was laid out in, here the outer box's rectangle, and not the
  // box's own bounds.
  EXPECT_EQ(Rect(inner->lastLayout), "10,10,110,60");
  EXPECT_EQ(Rect(bounds), "10,10,110,60");
}

// The caller owns the buffer. A zero width or height skips Allocate and gives a buffer without
// pixels, which the empty-image test relies on.
CMvSimpleFrameBuffer* Buffer(u32 w, u32 h, bool doubled = false) {
  auto* fb = new CMvSimpleFrameBuffer(doubled);
  if (w && h) fb->Allocate(w, h, 4, true, 0);
  return fb;
}

TEST(MarkupDraw, LaysOutOnceAndOffsetsMovedAreas) {
  CMvTextRenderer r;
  ASSERT_TRUE(r.Parse("<TEXTBOX position=\"L10 T10 W30 H20\">x</TEXTBOX>"));
  std::unique_ptr<CMvSimpleFrameBuffer> target(Buffer(200, 200));
  // Draw unites the laid-out bounds with the rectangle passed in, so each one starts as Empty to
  // show a single draw's result.
  CMvRect b1 = CMvRect::Empty();
  r.Draw(*target, CMvRect(0, 0, 100, 100), nullptr, &b1, false, false);
  EXPECT_EQ(Rect(b1), "10,10,40,30");
  EXPECT_FALSE(r.NeedsLayout());

  // A changed position shows whether the next draw lays the box out again.
  R::CTextBox* box = FirstBox(*r.GetRootBox());
  // The position is changed directly, without the renderer being told. While draws go on reporting
  // left 10, the earlier layout is in use; left 50 would prove a new one.
  box->position.left.Set(50, false);
  CMvRect b2 = CMvRect::Empty();
  r.Draw(*target, CMvRect(0, 0, 100, 100), nullptr, &b2, false, false);
  EXPECT_EQ(Rect(b2), "10,10,40,30");
  CMvRect b3 = CMvRect::Empty();
  // Same size, moved by 10,5: the old bounds are shifted from 10,10 to 20,15 without reading the
  // changed position.
  r.Draw(*target, CMvRect(10, 5, 110, 105), nullptr, &b3, false, false);
  EXPECT_EQ(Rect(b3), "20,15,50,35");
  CMvRect b4 = CMvRect::Empty();
  // The fifth argument forces a layout, and only now does the changed left edge count: 10 + 50 =
  // 60.
  r.Draw(*target, CMvRect(10, 5, 110, 105), nullptr, &b4, true, false);
  EXPECT_EQ(Rect(b4), "60,15,90,35");
  // A new parse lays out again.
  box->position.left.Set(0, false);
  ASSERT_TRUE(r.Parse("y"));
  CMvRect b5 = CMvRect::Empty();
  r.Draw(*target, CMvRect(10, 5, 110, 105), nullptr, &b5, false, false);
  EXPECT_EQ(Rect(b5), "10,15,40,35");
}

TEST(MarkupDraw, HeightDependenceDecidesALayout) {
  std::unique_ptr<CMvSimpleFrameBuffer> target(Buffer(200, 200));
  // A text box makes the root height-dependent: a new height lays out again.
  CMvTextRenderer r;
  // H50% ties the box to the height of the area, so a stale layout would show at once: 50 at
  // height 100, 30 at height 60.
  ASSERT_TRUE(r.Parse("<TEXTBOX position=\"L0 T0 W30 H50%\"></TEXTBOX>"));
  CMvRect b = CMvRect::Empty();
  r.Draw(*target, CMvRect(0, 0, 100, 100), nullptr, &b, false, false);
  EXPECT_EQ(Rect(b), "0,0,30,50");
  b = CMvRect::Empty();
  r.Draw(*target, CMvRect(0, 0, 100, 60), nullptr, &b, false, false);
  EXPECT_EQ(Rect(b), "0,0,30,30");
  b = CMvRect::Empty();
  r.Draw(*target, CMvRect(0, 0, 120, 60), nullptr, &b, false, false);  // a new width always does
  EXPECT_EQ(Rect(b), "0,0,30,30");
  EXPECT_EQ(Rect(r.GetRootBox()->lastLayout), "0,0,120,60");

  // Plain text does not: the last layout stays.
  CMvTextRenderer p;
  ASSERT_TRUE(p.Parse("plain"));
  p.Draw(*target, CMvRect(0, 0, 100, 100), nullptr, nullptr, false, false);
  p.Draw(*target, CMvRect(0, 0, 100, 60), nullptr, nullptr, false, false);
  // The old height of 100 in lastLayout proves that the second draw reused the first layout.
  EXPECT_EQ(Rect(p.GetRootBox()->lastLayout), "0,0,100,100");
  p.Draw(*target, CMvRect(0, 0, 100, 60), nullptr, nullptr, true, false);
  EXPECT_EQ(Rect(p.GetRootBox()->lastLayout), "0,0,100,60");
  // Y makes it height-dependent too.
  ASSERT_TRUE(p.Parse("<Y 5>"));
  p.Draw(*target, CMvRect(0, 0, 100, 60), nullptr, nullptr, false, false);
  p.Draw(*target, CMvRect(0, 0, 100, 70), nullptr, nullptr, false, false);
  EXPECT_EQ(Rect(p.GetRootBox()->lastLayout), "0,0,100,70");
}

TEST(MarkupDraw, CentringAndNothingToDraw) {
  std::unique_ptr<CMvSimpleFrameBuffer> target(Buffer(300, 100));
  CMvTextRenderer r;
  ASSERT_TRUE(r.Parse("<TEXTBOX position=\"L0 T0 W50 H20\"></TEXTBOX>"));
  // A start value other than Empty shows the union: 1,1,2,2 with the centred box 75,0,125,20 gives
  // 1,0,125,20.
  CMvRect b(1, 1, 2, 2);
  r.Draw(*target, CMvRect(0, 0, 201, 100), nullptr, &b, false, true);
  EXPECT_EQ(Rect(b), "1,0,125,20");  // moved by (201 - 50) / 2, united with what b held
  EXPECT_EQ(Rect(FirstBox(*r.GetRootBox())->bounds), "75,0,125,20");

  // No children: no layout, bounds untouched, nothing drawn.
  CMvTextRenderer empty;
  std::unique_ptr<CMvSimpleFrameBuffer> image(Buffer(4, 4));
  std::memset(image->GetData(), 0xFF, 64);
  empty.SetBackgroundImage(image.get(), 0, CMvPoint());
  std::memset(target->GetData(), 0, 300 * 100 * 4);
  CMvRect e(5, 5, 6, 6);
  // Layout and centring are both requested, yet a document without children is left before either,
  // and before its background image is drawn.
  empty.Draw(*target, CMvRect(0, 0, 100, 100), nullptr, &e, true, true);
  EXPECT_EQ(Rect(e), "5,5,6,6");
  EXPECT_EQ(target->GetData()[0], 0);
  // A clip outside the target: nothing either.
  const CMvRect outside(400, 0, 500, 10);
  r.Draw(*target, CMvRect(0, 0, 100, 100), &outside, &b, true, false);
  // A layout without centring would have put the box at 0,0,50,20 and pulled the left edge to 0.
  // The 1 shows that Draw returned before adding any bounds.
  EXPECT_EQ(Rect(b), "1,0,125,20");
}

// Writes through the row pointers, so it does not depend on how the rows lie in memory. With
// opaque set, the fourth byte of each pixel becomes 255; copying and alpha blending then give the
// same result, which lets the tests compare against a plain copy.
void FillRandom(CMvSimpleFrameBuffer& fb, std::mt19937& rng, bool opaque) {
  for (u32 y = 0; y < fb.GetHeight(); ++y) {
    u8* row = fb.GetRows()[y];
    for (u32 x = 0; x < fb.GetWidth() * 4; ++x) row[x] = u8(rng());
    if (opaque)
      for (u32 x = 0; x < fb.GetWidth(); ++x) row[x * 4 + 3] = 255;
  }
}

// A pixman image over a copy of fb's rows.
struct PixmanCopy {
  // pixman works directly on this memory. Composited pixels can therefore be read back from bits,
  // and the vector must not be resized or freed while image is in use.
  std::vector<uint32_t> bits;
  pixman_image_t* image = nullptr;
  u32 w, h;
  explicit PixmanCopy(CMvSimpleFrameBuffer& fb) : bits(fb.GetWidth() * fb.GetHeight()), w(fb.GetWidth()), h(fb.GetHeight()) {
    for (u32 y = 0; y < h; ++y) std::memcpy(&bits[y * w], fb.GetRows()[y], w * 4);
    // The stride is given in bytes, w * 4, because the copy packs its rows without gaps.
    image = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(w), int(h), bits.data(), int(w * 4));
  }
  // Drops the only reference. A copied PixmanCopy would drop it a second time, so objects of this
  // type are not to be copied.
  ~PixmanCopy() { pixman_image_unref(image); }
};

// Mode 0 tiles the image, 1 places it once at the area's corner, and the other values centre it; 7
// stands for those. The clip counts only when hasClip is set.
struct BackgroundCase {
  u32 mode;
  CMvRect area;
  CMvPoint offset;
  bool hasClip;
  CMvRect clip;
};

TEST(MarkupDraw, BackgroundImagesMatchPixman) {
  const BackgroundCase cases[] = {
      {0, {3, 2, 37, 29}, {5, 0}, false, {}},
      {0, {0, 0, 40, 30}, {5, 0}, true, {2, 1, 33, 20}},
      {0, {4, 4, 30, 25}, {-13, 22}, true, {0, 0, 100, 100}},
      {0, {-5, -5, 50, 50}, {0, 0}, false, {}},
      {0, {0, 0, 40, 30}, {0, 0}, true, {20, 10, 25, 12}},
      {1, {3, 2, 37, 29}, {5, 0}, false, {}},
      {1, {3, 2, 37, 29}, {-4, 7}, true, {0, 0, 10, 12}},
      {1, {30, 25, 60, 60}, {0, 0}, false, {}},
      {2, {3, 2, 37, 29}, {0, 0}, false, {}},
      {2, {0, 0, 40, 30}, {1, -2}, true, {16, 12, 22, 40}},
      {7, {1, 1, 20, 20}, {0, 0}, false, {}},
  };
  // A fixed seed repeats the same pixels on every run, so a failure can be reproduced.
  std::mt19937 rng(36);
  std::unique_ptr<CMvSimpleFrameBuffer> image(Buffer(10, 7));
  FillRandom(*image, rng, true);
  PixmanCopy src(*image);
  for (const BackgroundCase& c : cases) {
    std::unique_ptr<CMvSimpleFrameBuffer> target(Buffer(40, 30));
    FillRandom(*target, rng, false);
    PixmanCopy expected(*target);

    // A given clip takes the place of the area as the limit, and the target's size limits both. In
    // modes 1 and 2 the image may therefore show outside the area when the clip reaches further.
    CMvRect k = c.hasClip ? c.clip : c.area;
    k.Intersect(CMvRect(0, 0, 40, 30));
    if (c.mode == 0) {
      CMvRect t = c.area;
      if (t.Intersect(k)) {
        pixman_image_set_repeat(src.image, PIXMAN_REPEAT_NORMAL);
        // The tile grid starts at the area's corner plus the offset. For area left 3 and offset 5
        // it starts at 8, so column 3 reads source column -5, which the repeat turns into column 5
        // of the 10-pixel image.
        const i32 ox = c.area.left + c.offset.x, oy = c.area.top + c.offset.y;
        pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, expected.image, t.left - ox, t.top - oy, 0, 0,
                                 t.left, t.top, t.Width(), t.Height());
      }
    } else {
      pixman_image_set_repeat(src.image, PIXMAN_REPEAT_NONE);
      i32 x, y;
      if (c.mode == 1) {
        x = c.area.left + c.offset.x;
        y = c.area.top + c.offset.y;
      } else {
        // The edges are added before halving, and each division drops its remainder. For the area
        // 3,2,37,29 this gives x = 20 - 5 = 15 and y = 15 - 3 = 12.
        x = (c.area.left + c.area.right) / 2 - 10 / 2 + c.offset.x;
        y = (c.area.top + c.area.bottom) / 2 - 7 / 2 + c.offset.y;
      }
      CMvRect d(x, y, x + 10, y + 7);
      // For mode 1 with offset -4,7 and clip 0,0,10,12, the image starts at -1,9 and only 0,9,9,12
      // remains. Subtracting x and y then skips the source column that was cut off.
      if (d.Intersect(k))
        pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, expected.image, d.left - x, d.top - y, 0, 0,
                                 d.left, d.top, d.Width(), d.Height());
    }

    CMvTextRenderer r;
    // Some content is needed, because a document without children draws no background. No font is
    // loaded, so the text must not add pixels that the reference lacks.
    ASSERT_TRUE(r.Parse("x"));
    r.SetBackgroundImage(image.get(), c.mode, c.offset);
    r.Draw(*target, c.area, c.hasClip ? &c.clip : nullptr, nullptr, false, false);
    // Counts differing rows over the whole target, so a pixel painted outside the limits fails as
    // much as a wrong one inside.
    int wrong = 0;
    for (u32 y = 0; y < 30; ++y)
      wrong += std::memcmp(target->GetRows()[y], &expected.bits[y * 40], 40 * 4) != 0;
    EXPECT_EQ(wrong, 0) << "mode " << c.mode << " area " << Rect(c.area) << " offset " << c.offset.x << ","
                        << c.offset.y;
  }
}

TEST(MarkupDraw, TileColumnsStartLeftOfTheArea) {
  // A 10-pixel tile with offset (5, 0): the area's first column is the tile's column 5.
  std::unique_ptr<CMvSimpleFrameBuffer> tile(Buffer(10, 1));
  for (u32 x = 0; x < 10; ++x) {
    u8* p = tile->GetRows()[0] + x * 4;
    // The first byte names the tile column. Its values 0 to 9 cannot be confused with the 0xEE
    // that fills the target.
    p[0] = u8(x);
    p[1] = p[2] = 0;
    p[3] = 255;
  }
  std::unique_ptr<CMvSimpleFrameBuffer> target(Buffer(30, 2));
  std::memset(target->GetData(), 0xEE, 30 * 2 * 4);
  CMvTextRenderer r;
  ASSERT_TRUE(r.Parse("x"));
  r.SetBackgroundImage(tile.get(), 0, CMvPoint(5, 0));
  r.Draw(*target, CMvRect(2, 0, 27, 2), nullptr, nullptr, false, false);
  // Each pixel's first byte: its tile column, or "." where nothing was drawn.
  std::string row;
  // Reads the second row although the tile is one pixel high, which checks the vertical repeat as
  // well.
  for (u32 x = 0; x < 30; ++x) {
    const u8 v = target->GetRows()[1][x * 4];
    row += v == 0xEE ? '.' : char('0' + v);
  }
  // The area covers columns 2 to 26. The grid starts at 2 + 5 = 7, and the five columns before it
  // are filled with the end of a tile.
  EXPECT_EQ(row, "..5678901234567890123456789...");
}

TEST(MarkupDraw, EmptyBackgroundImageDrawsNothing) {
  std::unique_ptr<CMvSimpleFrameBuffer> empty(Buffer(0, 0));
  std::unique_ptr<CMvSimpleFrameBuffer> target(Buffer(20, 20));
  std::memset(target->GetData(), 0x11, 20 * 20 * 4);
  CMvTextRenderer r;
  ASSERT_TRUE(r.Parse("<TEXTBOX position=\"L0 T0 W5 H5\"></TEXTBOX>"));
  for (u32 mode : {0u, 1u, 2u}) {
    r.SetBackgroundImage(empty.get(), mode, CMvPoint(3, 3));
    CMvRect b = CMvRect::Empty();
    r.Draw(*target, CMvRect(0, 0, 20, 20), nullptr, &b, true, false);
    // The layout still runs and reports the box, even though there is no image to draw.
    EXPECT_EQ(Rect(b), "0,0,5,5") << mode;
  }
  // The box has neither fill nor stroke, so any changed byte would come from the background. The
  // fatal check stops at the first one instead of reporting up to 1600.
  for (u32 i = 0; i < 20 * 20 * 4; ++i) ASSERT_EQ(target->GetData()[i], 0x11);
}

TEST(MarkupDraw, ImageObjectsBlendAndDouble) {
  std::unique_ptr<CMvSimpleFrameBuffer> image(Buffer(3, 2));
  std::mt19937 rng(7);
  FillRandom(*image, rng, true);
  // The last argument says whether the object owns its image. It is false here because the
  // unique_ptr already frees it.
  CMvTextObjectSimpleFrameBuffer object("img", image.get(), false);
  EXPECT_EQ(object.GetName(), "img");
  EXPECT_EQ(object.GetWidth(), 3u);
  EXPECT_EQ(object.GetHeight(), 2u);

  std::unique_ptr<CMvSimpleFrameBuffer> plain(Buffer(10, 10));
  std::memset(plain->GetData(), 0, 400);
  // The image covers columns 2 to 4 and the clip ends before 4. In the checks below, byte 8 is
  // pixel 2, the 8 compared bytes are pixels 2 and 3, and byte 16 + 3 is the alpha of pixel 4,
  // which must stay 0.
  object.Draw(*plain, CMvPoint(2, 1), CMvRect(0, 0, 4, 10));  // the clip cuts the last column
  EXPECT_EQ(std::memcmp(plain->GetRows()[1] + 8, image->GetRows()[0], 8), 0);
  EXPECT_EQ(plain->GetRows()[1][16 + 3], 0);
  EXPECT_EQ(std::memcmp(plain->GetRows()[2] + 8, image->GetRows()[1], 8), 0);

  std::unique_ptr<CMvSimpleFrameBuffer> doubled(Buffer(20, 20, true));
  std::memset(doubled->GetData(), 0, 1600);
  object.Draw(*doubled, CMvPoint(2, 1), CMvRect(0, 0, 4, 10));  // doubled: at (4, 2), clip to x 8
  // Position, clip and image are all doubled for such a target, so one source pixel fills a 2 x 2
  // block; the first lies at 4,2.
  for (u32 y : {2u, 3u})
    for (u32 x : {4u, 5u}) EXPECT_EQ(std::memcmp(doubled->GetRows()[y] + x * 4, image->GetRows()[0], 4), 0);
  // Column 7 maps back to (7 - 4) / 2 = 1 and row 5 to (5 - 2) / 2 = 1, the second pixel of the
  // second source row.
  EXPECT_EQ(std::memcmp(doubled->GetRows()[5] + 7 * 4, image->GetRows()[1] + 4, 4), 0);
  // Column 8 is the first one beyond the doubled clip, and row 1 in the next check lies just above
  // the image.
  EXPECT_EQ(doubled->GetRows()[2][8 * 4 + 3], 0);
  EXPECT_EQ(doubled->GetRows()[1][4 * 4 + 3], 0);

  auto* owned = new CMvTextObjectSimpleFrameBuffer("own", Buffer(2, 2), true);
  delete owned;  // frees its image (the leak check sees it)
}

TEST(MarkupHitTest, EdgesMiss) {
  CMvTextRenderer r;
  ASSERT_TRUE(r.Parse("a<TEXTBOX>b</TEXTBOX>"));
  auto* root = r.GetRootBox();
  // The paragraph opened by "a" is the root's first child and the box follows it, which makes the
  // cast valid and puts the paragraph first in the search.
  auto* para = static_cast<R::CParagraph*>(root->children.GetHead());
  auto* nestedPara = static_cast<R::CParagraph*>(FirstBox(*root)->children.GetHead());
  auto* first = new CMvActiveElement;
  first->rect = CMvRect(10, 10, 20, 20);
  auto* second = new CMvActiveElement;
  second->rect = CMvRect(0, 0, 100, 100);
  // The elements are added by hand, as no layout has been run. The test does not delete them; they
  // are left to the lists.
  para->activeElements.Add(first);
  nestedPara->activeElements.Add(second);
  // Left and top edges belong to an element, right and bottom do not. The point 10,10 lies in both
  // rectangles and finds the root paragraph's element; 20,15 just misses that one and falls
  // through to the nested box.
  const std::pair<CMvPoint, CMvActiveElement*> cases[] = {
      {{10, 10}, first},   {{19, 19}, first},    {{20, 15}, second}, {{15, 20}, second},
      {{99, 99}, second},  {{100, 50}, nullptr}, {{50, 100}, nullptr}, {{-1, 0}, nullptr},
  };
  for (const auto& [p, e] : cases) EXPECT_EQ(root->HitTest(p), e) << p.x << "," << p.y;
  // After this, first is not used again, and a point it used to cover reaches the nested element.
  para->activeElements.Clear();
  EXPECT_EQ(para->activeElements.GetCount(), 0u);
  EXPECT_EQ(root->HitTest(CMvPoint(15, 15)), second);
}

TEST(MarkupLayout, OffsetMovesWhatIsLaidOut) {
  CMvTextRenderer r;
  ASSERT_TRUE(r.Parse("<TEXTBOX position=\"L1 T2 W3 H4\"></TEXTBOX>"));
  CMvRect b;
  r.GetRootBox()->LayoutAt(b, CMvRect(0, 0, 50, 50), true, 1);
  auto* para = static_cast<R::CParagraph*>(r.GetRootBox()->children.GetHead());
  // Set by hand so that a reset can be seen: moving by 0,0 must keep the mark, while a real move
  // must clear it.
  para->layoutValid = 1;
  para->caretMoves.AddTail(new R::SCaretMove{3, 4});
  r.GetRootBox()->Offset(CMvPoint(0, 0));
  EXPECT_EQ(para->layoutValid, 1);
  r.GetRootBox()->Offset(CMvPoint(10, -1));
  EXPECT_EQ(para->layoutValid, 0);
  EXPECT_EQ(para->caretMoves.GetHead()->x, 13);
  EXPECT_EQ(para->caretMoves.GetHead()->y, 3);
  // An empty rectangle stays empty when moved; shifting its edges like ordinary ones would make it
  // compare unequal to Empty().
  EXPECT_EQ(Rect(para->bounds), "empty");
  EXPECT_EQ(Rect(r.GetRootBox()->bounds), "11,1,14,5");
  EXPECT_EQ(Rect(r.GetRootBox()->lastLayout), "10,-1,60,49");
  EXPECT_EQ(Rect(FirstBox(*r.GetRootBox())->lastLayout), "10,-1,60,49");
  // LayoutAt on a moved area of the same size reports the moved bounds.
  CMvRect moved;
  // The area has the same 50 x 50 size and no layout is forced, so the box at 1,2 is only shifted,
  // to 21,2.
  r.GetRootBox()->LayoutAt(moved, CMvRect(20, 0, 70, 50), false, 1);
  EXPECT_EQ(Rect(moved), "21,2,24,6");
}

}  // namespace

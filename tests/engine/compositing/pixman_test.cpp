// "*overp" and "*over" against pixman's OVER on float RGBA.
#include <pixman.h>

#include <random>

#include "fixture.h"

using namespace compositing_test;

namespace {

struct SImage {
  u32 w, h;
  std::vector<float> px;  // RGBA, packed rows
};

// Alpha is settled before the colour because premultiplying scales by it, which keeps colour at or
// below alpha. An opaque image draws no random number for alpha, so the flag also changes the
// colours a given seed yields.
SImage RandomImage(u32 w, u32 h, std::mt19937& rng, bool premultiply, bool opaque) {
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  SImage im{w, h, std::vector<float>(size_t(w) * h * 4)};
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    float* p = &im.px[i * 4];
    p[3] = opaque ? 1.0f : d(rng);
    for (int c = 0; c < 3; ++c) p[c] = premultiply ? d(rng) * p[3] : d(rng);
  }
  return im;
}

std::unique_ptr<CMvComplexFrameBuffer> ToFrame(const SImage& im) {
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(im.w, im.h, FloatRGBA(im.w)));
  for (u32 y = 0; y < im.h; ++y) b->WriteSpanFloat(y, 0, im.w, &im.px[size_t(y) * im.w * 4], true);
  return b;
}

// The background is taken by value because pixman composites into its pixels, and that copy is
// returned. Strides are in bytes: four floats of four bytes per pixel, so 37 pixels make 592.
// Unreferencing the images does not free pixels supplied by the caller.
SImage PixmanOver(const SImage& fg, SImage bg) {
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_rgba_float, int(fg.w), int(fg.h),
                               reinterpret_cast<uint32_t*>(const_cast<float*>(fg.px.data())), int(fg.w * 16));
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_rgba_float, int(bg.w), int(bg.h),
                                               reinterpret_cast<uint32_t*>(bg.px.data()), int(bg.w * 16));
  pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, int(bg.w), int(bg.h));
  pixman_image_unref(s);
  pixman_image_unref(d);
  return bg;
}

SImage Render(const char* expr, const SImage& bg, const SImage& fg) {
  CMvCPUCompositingEngine engine;
  CMvSimpleCompDataProvider provider;
  auto B = ToFrame(bg), F = ToFrame(fg);
  provider.RegisterFrame(CMvString("B"), B.get(), nullptr);
  provider.RegisterFrame(CMvString("F"), F.get(), nullptr);
  auto out = Ramp(bg.w, bg.h);
  // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function with a
  // result.
  EXPECT_TRUE(RenderInto(engine, expr, &provider, out.get(), bg.w, bg.h)) << engine.GetLastError();
  SImage r{bg.w, bg.h, std::vector<float>(bg.px.size())};
  for (u32 y = 0; y < bg.h; ++y) out->ReadSpanFloat(y, 0, bg.w, &r.px[size_t(y) * bg.w * 4]);
  return r;
}

// Both sides must work out fg + bg * (1 - alpha) to the same bits; 0.3 at alpha 0.5 over 0.4 gives
// 0.5.
TEST(CompositingPixman, PremultipliedOverAgreesOverAnyBackground) {
  std::mt19937 rng(7);
  const SImage bg = RandomImage(37, 11, rng, true, false), fg = RandomImage(37, 11, rng, true, false);
  const SImage want = PixmanOver(fg, bg), got = Render("B|F|*overp 1", bg, fg);
  for (size_t i = 0; i < want.px.size(); ++i) ASSERT_EQ(got.px[i], want.px[i]) << i;
}

TEST(CompositingPixman, StraightOverAgreesOverAnOpaqueBackground) {
  std::mt19937 rng(11);
  const SImage bg = RandomImage(29, 9, rng, false, true), fg = RandomImage(29, 9, rng, false, false);
  SImage pre = fg;  // pixman takes premultiplied colour
  for (size_t i = 0; i < pre.px.size(); i += 4)
    for (int c = 0; c < 3; ++c) pre.px[i + c] *= pre.px[i + 3];
  const SImage want = PixmanOver(pre, bg), got = Render("B|F|*over 1", bg, fg);
  for (size_t i = 0; i < want.px.size(); ++i) ASSERT_NEAR(got.px[i], want.px[i], 1e-6f) << i;
}

}  // namespace

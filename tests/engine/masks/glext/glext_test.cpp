// Extension access against a real OpenGL context (Mesa's off-screen renderer).
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tinctor/glext/MvOpenGLExtensions.h"
#include "tinctor/glext/testing/MvOpenGLExtensionsTesting.h"
#include "tinctor/storage/MvLog.h"

// LeakSanitizer looks this function up by its plain C name, hence the extern "C". Leaks with one
// of these libraries in their allocation stack are not reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\nleak:libgallium\n"; }

namespace {

// Owns a context together with its 16 x 16 RGBA buffer of 1024 bytes. Mesa renders into that
// memory, so it has to live as long as the context: the destructor body destroys the context
// first, and the vector is freed after it.
class Context {
 public:
  Context() : m_pixels(16 * 16 * 4) {
    m_ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (m_ctx) OSMesaMakeCurrent(m_ctx, m_pixels.data(), GL_UNSIGNED_BYTE, 16, 16);
  }
  ~Context() {
    if (m_ctx) OSMesaDestroyContext(m_ctx);
  }
  // Also false when the context exists but could not be made current.
  bool Ok() const { return m_ctx && OSMesaGetCurrentContext() == m_ctx; }

 private:
  std::vector<unsigned char> m_pixels;
  OSMesaContext m_ctx = nullptr;
};

// Asks the driver for its names one by one, independently of the code under test. Needs a current
// context; without glGetStringi the result is empty, which is why callers check the size first.
std::vector<std::string> ListedExtensions() {
  std::vector<std::string> names;
  auto getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(OSMesaGetProcAddress("glGetStringi"));
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; getStringi && i < n; ++i)
    names.emplace_back(reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, GLuint(i))));
  return names;
}

class RecordingLog : public CMvLog {
 public:
  void Log(const char* channel, const char* format, ...) override {
    char buf[512];
    va_list a;
    va_start(a, format);
    // Longer messages are cut to 511 characters plus the terminator.
    std::vsnprintf(buf, sizeof buf, format, a);
    va_end(a);
    // Joins channel and text with a bar, so one string comparison covers both.
    lines.push_back(std::string(channel) + "|" + buf);
  }
  void Write(const char*) override {}
  std::vector<std::string> lines;
};

class GLExtensions : public ::testing::Test {
 protected:
  // The kept answers are shared by the whole process, so each test drops them before and after
  // itself; otherwise presets from one test would answer the next.
  void SetUp() override { ForgetOpenGLExtensions(); }
  void TearDown() override { ForgetOpenGLExtensions(); }
};

TEST_F(GLExtensions, EveryListedNameIsSupportedItsPrefixesAndTailsAreNot) {
  Context c;
  ASSERT_TRUE(c.Ok());
  const auto listed = ListedExtensions();
  ASSERT_GT(listed.size(), 20u);
  const std::set<std::string> set(listed.begin(), listed.end());
  for (const auto& name : listed) EXPECT_TRUE(IsOpenGLExtensionSupported(name.c_str())) << name;
  size_t refused = 0;
  for (const auto& name : listed)
    for (size_t k = 1; k < name.size(); ++k) {
      // For GL_ARB_multitexture and k = 12 this gives GL_ARB_multi and texture. A plain substring
      // search in the driver's list would accept both.
      const std::string prefix = name.substr(0, k), tail = name.substr(k);
      // Some names are the beginning of another listed name and are rightly supported, so they are
      // left out.
      if (!set.count(prefix)) {
        EXPECT_FALSE(IsOpenGLExtensionSupported(prefix.c_str())) << prefix;
        ++refused;
      }
      if (!set.count(tail)) {
        EXPECT_FALSE(IsOpenGLExtensionSupported(tail.c_str())) << tail;
        ++refused;
      }
    }
  EXPECT_GT(refused, listed.size());
  EXPECT_FALSE(IsOpenGLExtensionSupported(""));
  EXPECT_FALSE(IsOpenGLExtensionSupported(nullptr));
  // Two listed names with a space between them look like a piece of the driver's list but are no
  // single name.
  EXPECT_FALSE(IsOpenGLExtensionSupported((listed.front() + " " + listed.back()).c_str()));
}

// No context at the first question must not make every later answer false.
TEST_F(GLExtensions, AQuestionBeforeAnyContextDoesNotStick) {
  // The test means something only if no earlier context is still current.
  ASSERT_EQ(OSMesaGetCurrentContext(), nullptr);
  EXPECT_FALSE(IsOpenGLExtensionSupported("GL_ARB_multitexture"));
  Context c;
  ASSERT_TRUE(c.Ok());
  const auto listed = ListedExtensions();
  ASSERT_FALSE(listed.empty());
  ASSERT_TRUE(std::count(listed.begin(), listed.end(), "GL_ARB_multitexture"));
  // The same name that was refused above: that refusal must not have been kept.
  EXPECT_TRUE(IsOpenGLExtensionSupported("GL_ARB_multitexture"));
}

// The context's string dies with the context; the kept answers do not depend
// on it (the leak checker's build reads freed memory otherwise).
TEST_F(GLExtensions, AnswersOutliveTheContext) {
  std::vector<std::string> listed;
  {
    Context c;
    ASSERT_TRUE(c.Ok());
    listed = ListedExtensions();
    ASSERT_GT(listed.size(), 3u);
    // One question while the context lives, so that the list is fetched and kept.
    EXPECT_TRUE(IsOpenGLExtensionSupported(listed[0].c_str()));
  }
  ASSERT_EQ(OSMesaGetCurrentContext(), nullptr);
  // Churn the heap a little so that freed blocks are reused.
  std::vector<std::string> churn(200, std::string(4000, 'x'));
  // This name was not asked before, so its answer must come from a kept copy of the list, not from
  // a kept answer.
  EXPECT_TRUE(IsOpenGLExtensionSupported(listed[1].c_str()));
  EXPECT_TRUE(IsOpenGLExtensionSupported(listed.back().c_str()));
  EXPECT_FALSE(IsOpenGLExtensionSupported("GL_NOT_an_extension"));
}

TEST_F(GLExtensions, KeptAnswersComeBeforeAnySearch) {
  Context c;
  ASSERT_TRUE(c.Ok());
  PresetOpenGLExtension("GL_TEST_invented", true);
  // Contradicts the real driver on purpose, which shows that the preset answer wins over the
  // search.
  PresetOpenGLExtension("GL_ARB_multitexture", false);
  EXPECT_TRUE(IsOpenGLExtensionSupported("GL_TEST_invented"));
  EXPECT_FALSE(IsOpenGLExtensionSupported("GL_ARB_multitexture"));
  // A name without a preset still goes to the driver's list.
  EXPECT_TRUE(IsOpenGLExtensionSupported("GL_ARB_texture_non_power_of_two"));
}

TEST_F(GLExtensions, ReportLinesAndNoneForAnEmptyCache) {
  RecordingLog log;
  // Nothing has been asked yet, so not even the heading may appear. The next call checks that a
  // null log is accepted.
  LogOpenGLExtensions(&log);
  EXPECT_TRUE(log.lines.empty());
  LogOpenGLExtensions(nullptr);
  Context c;
  ASSERT_TRUE(c.Ok());
  EXPECT_TRUE(IsOpenGLExtensionSupported("GL_ARB_multitexture"));
  EXPECT_FALSE(IsOpenGLExtensionSupported("GL_ARB_multi"));
  // Asking again must not add a second line: three questions about two names give one heading and
  // two lines.
  EXPECT_TRUE(IsOpenGLExtensionSupported("GL_ARB_multitexture"));
  LogOpenGLExtensions(&log);
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], "OGLExtensions|OpenGL extensions queried (in no particular order):");
  // The lines come in no fixed order, so all but the heading are compared as a set.
  const std::set<std::string> rest(log.lines.begin() + 1, log.lines.end());
  EXPECT_EQ(rest, (std::set<std::string>{"OGLExtensions|  GL_ARB_multitexture: supported",
                                         "OGLExtensions|  GL_ARB_multi: unsupported"}));
}

TEST_F(GLExtensions, EntryPointTable) {
  Context c;
  ASSERT_TRUE(c.Ok());
  LoadOpenGLExtensionFunctions();
  // Taken after loading, since the table is a copy.
  const SMvOpenGLExtensionFunctions t = GetOpenGLExtensionFunctions();
  // The wgl entry points belong to Windows and stay null with this renderer.
  EXPECT_EQ(t.wglSwapIntervalEXT, nullptr);
  EXPECT_EQ(t.wglEnumerateVideoDevicesNV, nullptr);
  EXPECT_EQ(t.wglBindVideoDeviceNV, nullptr);
  EXPECT_NE(t.glTexImage3DEXT, nullptr);
  EXPECT_NE(t.glTexSubImage3DEXT, nullptr);
  ASSERT_TRUE(IsOpenGLExtensionSupported("GL_ARB_vertex_buffer_object"));
  ASSERT_NE(t.glGenBuffersARB, nullptr);
  ASSERT_NE(t.glDeleteBuffersARB, nullptr);
  GLuint b = 0;
  // Calling through the pointers shows that they work, which a non-null check alone cannot.
  t.glGenBuffersARB(1, &b);
  EXPECT_NE(b, 0u);
  t.glDeleteBuffersARB(1, &b);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  // Mesa hands out a pointer even for a name no driver has: a pointer proves nothing.
  EXPECT_NE(OSMesaGetProcAddress("glTestInventedEntryPointXYZ"), nullptr);
  // So a caller has to ask for the extension by name before it uses an entry point.
  EXPECT_FALSE(IsOpenGLExtensionSupported("GL_NV_present_video"));
}

TEST_F(GLExtensions, DefaultStateReadBack) {
  Context c;
  ASSERT_TRUE(c.Ok());
  // The values set from here on differ from the ones expected afterwards, so the checks cannot
  // pass just because nothing was touched.
  glClearColor(0.3f, 0.2f, 0.1f, 1);
  glClearDepth(1.0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 8);
  glPixelZoom(2, 3);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(1, 2, 3);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 10, 0, 10, -1, 1);
  ApplyDefaultOpenGLState();
  GLfloat cc[4], dr[2], zoom[2], mv[16], pj[16];
  GLdouble depth = -1;
  GLint v = 0;
  glGetFloatv(GL_COLOR_CLEAR_VALUE, cc);
  EXPECT_EQ(std::vector<float>(cc, cc + 4), std::vector<float>(4, 0.f));
  glGetDoublev(GL_DEPTH_CLEAR_VALUE, &depth);
  EXPECT_EQ(depth, 0.0);
  glGetFloatv(GL_DEPTH_RANGE, dr);
  EXPECT_EQ(dr[0], 0.5f);
  EXPECT_EQ(dr[1], 1.0f);
  glGetIntegerv(GL_FOG_COORDINATE_SOURCE, &v);
  EXPECT_EQ(v, GL_FOG_COORDINATE);
  glGetFloatv(GL_ZOOM_X, &zoom[0]);
  glGetFloatv(GL_ZOOM_Y, &zoom[1]);
  EXPECT_EQ(zoom[0], 1.f);
  EXPECT_EQ(zoom[1], 1.f);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &v);
  EXPECT_EQ(v, 4);
  glGetIntegerv(GL_PACK_ALIGNMENT, &v);
  EXPECT_EQ(v, 4);
  glGetIntegerv(GL_MATRIX_MODE, &v);
  // The modelview matrix is reset, yet the mode ends on projection, so later matrix calls act on
  // the projection.
  EXPECT_EQ(v, GL_PROJECTION);
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  // In a 4 x 4 matrix stored as 16 values the diagonal is at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(mv[i], i % 5 == 0 ? 1.f : 0.f) << i;
  glGetFloatv(GL_PROJECTION_MATRIX, pj);
  // glOrtho from 0 to 10 scales x by 2 / 10 = 0.2, and that scale must survive.
  EXPECT_FLOAT_EQ(pj[0], 0.2f);  // the projection is left as it was
  glGetIntegerv(GL_BLEND_SRC, &v);
  EXPECT_EQ(v, GL_ONE);
  glGetIntegerv(GL_BLEND_DST, &v);
  EXPECT_EQ(v, GL_ONE_MINUS_SRC_ALPHA);
  // Drops any error left from the checks above before new ones are caused on purpose.
  glGetError();
  glBindTexture(GL_TEXTURE_2D, 0);
  // Neither value is a valid enum, so both calls raise an error that the clearing has to remove.
  glEnable(0x1234);
  glMatrixMode(0x4321);
  ClearOpenGLErrors();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Three-component formats map to the four-component format of the same precision; other values,
// zero included, come back unchanged. No context is needed.
TEST(GLExtensionFormats, RGBACounterparts) {
  const std::pair<u32, u32> cases[] = {{GL_RGB, GL_RGBA},
                                       {GL_RGB8, GL_RGBA8},
                                       {GL_RGB32F_ARB, GL_RGBA32F_ARB},
                                       {GL_RGB16F_ARB, GL_RGBA16F_ARB},
                                       {GL_RGBA, GL_RGBA},
                                       {GL_RGBA8, GL_RGBA8},
                                       {GL_LUMINANCE, GL_LUMINANCE},
                                       {0, 0}};
  for (auto [in, out] : cases) EXPECT_EQ(GetRGBAInternalFormat(in), out) << in;
}

// Frame-buffer workers ask while others do: the cache must stay whole.
TEST(GLExtensionThreads, ManyThreadsAsk) {
  // This test does not use the fixture, so it drops the kept answers itself, here and at the end.
  ForgetOpenGLExtensions();
  Context c;
  ASSERT_TRUE(c.Ok());
  // A context is current only in the thread that made it so. The workers have none and depend on
  // the list fetched here.
  ASSERT_TRUE(IsOpenGLExtensionSupported("GL_ARB_multitexture"));  // string kept
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the elements are read after the joins, so no lock
  // is needed.
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 400; ++i) {
        // The name is different for each thread and round, so every question adds an entry while
        // other threads read the cache.
        const std::string name = "GL_TEST_" + std::to_string(t) + "_" + std::to_string(i);
        if (IsOpenGLExtensionSupported(name.c_str())) ++wrong[t];
        if (!IsOpenGLExtensionSupported("GL_ARB_multitexture")) ++wrong[t];
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0);
  RecordingLog log;
  LogOpenGLExtensions(&log);
  // One heading, 8 x 400 = 3200 invented names and the one real name make 3202 lines; a lost or
  // doubled entry would change the count.
  EXPECT_EQ(log.lines.size(), 1u + 8 * 400 + 1);
  ForgetOpenGLExtensions();
}

}  // namespace

/*
 * Turns the registered cases into parameterised tests. Each case's builder runs under each profile
 * of injected features, and the first profile to yield a given kernel becomes one instance for
 * that case. The test injects that profile again, rebuilds the recipe and hands it to the case's
 * check. Two further tests hold the builders' choices against the kernel registry. googletest
 * evaluates the instance list during its initialisation, so cases must be registered before then.
 */
#include "pixel_harness.h"

#include <gtest/gtest.h>

#include <set>

namespace pixel_test {

namespace {
// A multiple of 64, so the guard keeps the alignment of the base and the offset alone sets the
// misalignment of the data.
constexpr size_t kGuard = 64;
constexpr u8 kPoison = 0xA5;
}  // namespace

// Bit i of requiredFeatures stands for entry i of the detected features: a mask of binary 101
// needs entries 0 and 2. An unlisted kernel counts as runnable.
bool Runnable(OpKernel kernel) {
  const auto* info = fastfb::FindPixelKernel(kernel);
  if (!info) return true;
  const u8* detected = CMvCPUInfo::GetInstance().detectedFeatures[0];
  for (u32 i = 0; i < 20; ++i)
    if ((info->requiredFeatures >> i & 1) && !detected[i]) return false;
  return true;
}

std::string Name(OpKernel kernel) {
  const auto* info = fastfb::FindPixelKernel(kernel);
  return info ? info->name : "unlisted";
}

namespace {
// The length is tested first because s.size() - n is unsigned and would wrap for a short name.
bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}
}  // namespace

bool Fused(OpKernel kernel) {
  const std::string n = Name(kernel);
  return EndsWith(n, "_FMA3") || EndsWith(n, "_FMA4") || n == "ResampleLinearFloat_AVX2";
}

bool Wide(OpKernel kernel) {
  const std::string n = Name(kernel);
  // Suffixes match exactly, so "_AVX" does not cover "_AVX2" and both are listed.
  for (const char* t : {"_AVX", "_AVX2", "_FMA3", "_FMA4", "_XOP"})
    if (EndsWith(n, t)) return true;
  return false;
}

std::vector<SCase>& Cases() {
  // Built on first use, so registrars in other translation units may run in any order during
  // static initialisation.
  static std::vector<SCase> cases;
  return cases;
}

CRegister::CRegister(std::vector<SCase> cases) {
  for (auto& c : cases) Cases().push_back(std::move(c));
}

CBuffer::CBuffer(size_t bytes, size_t offset) : m_bytes(bytes) {
  // Room for an offset of up to 64, rounded up because aligned_alloc wants a multiple of the
  // alignment: 100 bytes need 292 and get 320.
  const size_t size = (kGuard + 64 + bytes + kGuard + 63) / 64 * 64;
  m_base = static_cast<u8*>(std::aligned_alloc(64, size));
  std::memset(m_base, kPoison, size);
  m_data = m_base + kGuard + offset;
}

CBuffer::~CBuffer() { std::free(m_base); }

bool CBuffer::GuardsIntact() const {
  // Starts at the base, so the offset bytes are guarded too.
  for (const u8* p = m_base; p < m_data; ++p)
    if (*p != kPoison) return false;
  for (size_t i = 0; i < kGuard; ++i)
    if (m_data[m_bytes + i] != kPoison) return false;
  return true;
}

void FillRandom(void* p, size_t bytes, std::mt19937& rng) {
  u8* b = static_cast<u8*>(p);
  for (size_t i = 0; i < bytes; ++i) b[i] = u8(rng());
}

void FillFloats(float* p, size_t n, std::mt19937& rng, float lo, float hi) {
  std::uniform_real_distribution<float> d(lo, hi);
  for (size_t i = 0; i < n; ++i) p[i] = d(rng);
}

std::string Compare(const void* got, const void* want, size_t bytes, const std::string& what) {
  const u8* a = static_cast<const u8*>(got);
  const u8* b = static_cast<const u8*>(want);
  for (size_t i = 0; i < bytes; ++i)
    if (a[i] != b[i]) {
      std::ostringstream os;
      os << what << ": byte " << i << " of " << bytes << " is 0x" << std::hex << int(a[i]) << ", expected 0x" << int(b[i]);
      return os.str();
    }
  return {};
}

namespace {

struct SInstance {
  // Points into the vector of Cases(), so a case added after enumeration could leave it dangling.
  const SCase* c;
  const kernel_test::SProfile* profile;
  OpKernel kernel;
};

std::vector<SInstance> Instances() {
  std::vector<SInstance> out;
  for (const SCase& c : Cases()) {
    std::set<OpKernel> seen;
    for (const auto& p : kernel_test::Profiles()) {
      kernel_test::CInjectedFeatures inject(p);
      std::unique_ptr<CMvOpRecipe> r(c.build());
      // The set is per case: two cases that share a kernel both test it.
      if (!r || !seen.insert(r->kernel).second) continue;
      out.push_back({&c, &p, r->kernel});
    }
  }
  return out;
}

class PixelVariant : public ::testing::TestWithParam<SInstance> {};

TEST_P(PixelVariant, MatchesTheReference) {
  const SInstance& v = GetParam();
  // The features stay injected through the check, so that a check may
  // build further recipes of the same variant.
  kernel_test::CInjectedFeatures inject(*v.profile);
  std::unique_ptr<CMvOpRecipe> r(v.c->build());
  ASSERT_TRUE(r);
  ASSERT_EQ(r->kernel, v.kernel);
  if (!Runnable(r->kernel)) GTEST_SKIP() << Name(r->kernel) << " is built but this processor cannot run it";
  const std::string problem = v.c->check(*r);
  EXPECT_TRUE(problem.empty()) << Name(r->kernel) << ": " << problem;
}

INSTANTIATE_TEST_SUITE_P(All, PixelVariant, ::testing::ValuesIn(Instances()),
                         [](const ::testing::TestParamInfo<SInstance>& info) {
                           // googletest wants unique alphanumeric names. Cases differing only in
                           // punctuation, such as "a-b" and "a b", would collide.
                           std::string n = info.param.c->family + "_" + info.param.c->name + "_" + info.param.profile->name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// A builder never picks a variant that executes more than the features it
// was given: the registry's needs of the chosen variant lie in the profile.
TEST(PixelVariants, ChoicesNeedNoMoreThanTheProfile) {
  for (const SCase& c : Cases())
    for (const auto& p : kernel_test::Profiles()) {
      kernel_test::CInjectedFeatures inject(p);
      std::unique_ptr<CMvOpRecipe> r(c.build());
      if (!r) continue;
      const auto* info = fastfb::FindPixelKernel(r->kernel);
      ASSERT_TRUE(info) << c.name << ": the chosen kernel is not listed";
      // Needs of binary 110 under a profile of 010 leave 100, which fails.
      EXPECT_EQ(info->requiredFeatures & ~kernel_test::FeatureMask(p), 0u)
          << c.family << " " << c.name << " chose " << info->name << " under " << p.name;
    }
}

// A listed variant that no profile reaches is dead or wrongly chosen; the
// 256-bit power with fused instructions is not chosen by design.
TEST(PixelVariants, EveryListedVariantIsChosenSomewhere) {
  std::set<OpKernel> chosen;
  // Enumeration only builds recipes, so coverage does not depend on what this processor can run.
  for (const SInstance& v : Instances()) chosen.insert(v.kernel);
  for (const auto& e : fastfb::PixelKernelList())
    if (std::string(e.name) != "PowerF32_AVX2") {
      EXPECT_TRUE(chosen.count(e.kernel)) << e.name << " is never chosen";
    }
}

}  // namespace
}  // namespace pixel_test

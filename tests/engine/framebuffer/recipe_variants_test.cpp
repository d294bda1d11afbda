// Every recipe case under every feature profile: the builder's choice, then
// that variant against the case's reference. Variants this processor lacks
// are chosen (and named) but skipped, never passed.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "kernel_harness.h"

using namespace kernel_test;

namespace {

struct SInstance {
  const SCase* c;
  const SProfile* profile;
  OpKernel kernel;
};

// Test lines show the case and the variant, not the instance's bytes.
void PrintTo(const SInstance& v, std::ostream* os) { *os << v.c->name << " " << KernelName(v.kernel); }

std::vector<SInstance> Instances() {
  std::vector<SInstance> out;
  for (const SCase& c : Cases()) {
    std::set<OpKernel> seen;
    for (const SProfile& p : Profiles()) {
      CInjectedFeatures inject(p);
      std::unique_ptr<CMvOpRecipe> r(c.build());
      if (!r || !seen.insert(r->kernel).second) continue;
      out.push_back({&c, &p, r->kernel});
    }
  }
  return out;
}

class RecipeVariant : public ::testing::TestWithParam<SInstance> {};

TEST_P(RecipeVariant, MatchesTheReference) {
  const SInstance& v = GetParam();
  std::unique_ptr<CMvOpRecipe> r;
  {
    CInjectedFeatures inject(*v.profile);
    r.reset(v.c->build());
  }
  ASSERT_TRUE(r);
  ASSERT_EQ(r->kernel, v.kernel) << "the choice depends on nothing but the features";
  if (!Runnable(r->kernel)) GTEST_SKIP() << KernelName(r->kernel) << " is built but this processor cannot run it";
  const std::string problem = Check(*v.c, *r);
  EXPECT_TRUE(problem.empty()) << problem;
}

INSTANTIATE_TEST_SUITE_P(All, RecipeVariant, ::testing::ValuesIn(Instances()),
                         [](const ::testing::TestParamInfo<SInstance>& info) {
                           std::string n = info.param.c->family + "_" + info.param.c->name + "_" +
                                           info.param.profile->name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// A builder never picks a variant that executes more than the features it
// was given: the registry's needs of the chosen variant lie in the profile.
TEST(RecipeVariants, ChoicesNeedNoMoreThanTheProfile) {
  for (const SCase& c : Cases())
    for (const SProfile& p : Profiles()) {
      CInjectedFeatures inject(p);
      std::unique_ptr<CMvOpRecipe> r(c.build());
      if (!r) continue;
      const auto* info = fastfb::FindRecipeKernel(r->kernel);
      ASSERT_TRUE(info) << c.name << ": the chosen kernel is not listed";
      EXPECT_EQ(info->requiredFeatures & ~FeatureMask(p), 0u) << c.name << " chose " << info->name << " under " << p.name;
    }
}

// Every listed variant is what some builder picks for some features (a
// variant no profile reaches is dead or wrongly chosen), except those the
// builders never select by design.
TEST(RecipeVariants, EveryListedVariantIsChosenSomewhere) {
  std::set<OpKernel> chosen;
  for (const SInstance& v : Instances()) chosen.insert(v.kernel);
  const std::set<std::string> unchosen = {"ConvertFloatToHalf_SSE41"};
  for (const auto& e : fastfb::RecipeKernelList())
    if (!unchosen.count(e.name)) {
      EXPECT_TRUE(chosen.count(e.kernel)) << e.name << " is never chosen";
    }
}

}  // namespace

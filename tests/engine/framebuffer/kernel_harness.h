// The variant harness of the recipe kernels: feature profiles injected into
// the kernel feature set, the cases each family registers (a builder call, a
// scalar reference written from the kernel's rules, the row shapes), and the
// runner that checks a chosen variant against its reference over many
// widths and row offsets with guard bytes around every row.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/framebuffer/OpRecipe.h"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace kernel_test {

// A named kernel feature set: the bytes the builders read while it is
// injected.
struct SProfile {
  const char* name;
  std::vector<Tinctor::CpuFeature> features;
};
const std::vector<SProfile>& Profiles();
// The profile as a mask of the registry's kind (bit i: CpuFeature i).
u32 FeatureMask(const SProfile& profile);

// Sets the kernel feature set for its lifetime, then puts the old one back.
class CInjectedFeatures {
 public:
  explicit CInjectedFeatures(const SProfile& profile);
  ~CInjectedFeatures();
  CInjectedFeatures(const CInjectedFeatures&) = delete;
  CInjectedFeatures& operator=(const CInjectedFeatures&) = delete;

 private:
  u8 m_saved[20];
};

// Whether this processor (its detected set) has what the kernel needs.
bool Runnable(OpKernel kernel);
std::string KernelName(OpKernel kernel);

// What a reference sees: the same row pointers the kernel got.
struct SRows {
  u8* dst[4];
  const u8* src[4];
  u32 count;  // source units
  const CMvOpRecipe* recipe;
};

using Reference = std::function<void(const SRows&)>;
using Generator = std::function<void(u8* bytes, size_t n, std::mt19937& rng)>;

struct SCase {
  std::string family;
  std::string name;  // letters, digits and underscores
  std::function<CMvOpRecipe*()> build;
  Reference reference;
  u32 srcRows = 1;  // above 1: src is an array of row pointers
  u32 dstRows = 1;  // above 1: dst is an array of row pointers
  bool srcArray = false, dstArray = false;
  u32 pixelBytes = 4;  // source bytes a pixel, to turn widths into counts
  bool inPlace = false;  // also run with dst == src
  Generator generate;    // random bytes when empty
  bool sweep16 = false;  // also one row of every 16-bit code, 0..65535
};

// Families append their cases at static initialisation.
std::vector<SCase>& Cases();
struct CRegister {
  explicit CRegister(std::vector<SCase> cases);
};

// Runs one recipe against the case's reference: widths 0..67 turned into
// counts, every row offset the kernel's alignment allows, guard bytes
// checked. Returns an empty text or the first difference.
std::string Check(const SCase& c, const CMvOpRecipe& recipe);

// Little helpers for references.
template <class T>
T Get(const u8* p, size_t i) {
  T v;
  std::memcpy(&v, p + i * sizeof(T), sizeof(T));
  return v;
}
template <class T>
void Put(u8* p, size_t i, T v) {
  std::memcpy(p + i * sizeof(T), &v, sizeof(T));
}

}  // namespace kernel_test

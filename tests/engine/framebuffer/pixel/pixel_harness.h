// Variants of the pixel families under injected feature sets: each builder
// call is made under every profile, and each distinct kernel it gives is
// run against a reference written from the kernel's rules. Variants this
// processor lacks are skipped, never passed.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../kernel_harness.h"
#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"

namespace pixel_test {

using kernel_test::Get;
using kernel_test::Put;

bool Runnable(OpKernel kernel);
std::string Name(OpKernel kernel);
// The variant name says whether its float arithmetic fuses, and whether it
// is one of the 256-bit forms.
bool Fused(OpKernel kernel);
bool Wide(OpKernel kernel);

// A check runs a recipe over its widths and returns the first difference.
struct SCase {
  std::string family, name;
  std::function<CMvOpRecipe*()> build;
  std::function<std::string(const CMvOpRecipe&)> check;
};
std::vector<SCase>& Cases();
struct CRegister {
  explicit CRegister(std::vector<SCase> cases);
};

// Bytes with 64 poisoned guard bytes on both sides, at an offset from a
// 64-byte boundary.
class CBuffer {
 public:
  CBuffer(size_t bytes, size_t offset);
  ~CBuffer();
  CBuffer(const CBuffer&) = delete;
  CBuffer& operator=(const CBuffer&) = delete;
  u8* Data() { return m_data; }
  template <class T>
  T* As() {
    return reinterpret_cast<T*>(m_data);
  }
  bool GuardsIntact() const;

 private:
  u8* m_base;
  u8* m_data;
  size_t m_bytes;
};

// A source row that ends exactly where its allocation ends, so that a read
// past it is caught under the address sanitizer.
class CExactRow {
 public:
  CExactRow(size_t bytes, size_t offset) : m_store(new u8[bytes + offset]), m_offset(offset) {}
  u8* Data() { return m_store.get() + m_offset; }

 private:
  std::unique_ptr<u8[]> m_store;
  size_t m_offset;
};

void FillRandom(void* p, size_t bytes, std::mt19937& rng);
void FillFloats(float* p, size_t n, std::mt19937& rng, float lo, float hi);

inline float Rcp(float d) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(d))); }

// The first byte that differs, described; empty when equal.
std::string Compare(const void* got, const void* want, size_t bytes, const std::string& what);

}  // namespace pixel_test

// Load grows the value index once for the values it read, not by the
// index's step per value: the bytes it allocates grow linearly with the
// number of values. And a failed allocation anywhere in Load is a failed
// load, never an exception. Both through this program's own operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "tinctor/storage/MvStorageXMLFile.h"

namespace {
std::atomic<unsigned long long> g_allocated{0};
// When not 0, the allocation that brings it to 0 fails.
std::atomic<long> g_failCountdown{0};
bool FailThisOne() { return g_failCountdown.load() > 0 && --g_failCountdown == 0; }
// Out of line, so that the compiler does not pair a replaced new with free.
__attribute__((noinline)) void Release(void* p) noexcept { std::free(p); }
}

void* operator new(std::size_t n) {
  g_allocated += n;
  if (FailThisOne()) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_allocated += n;
  if (FailThisOne()) return nullptr;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

unsigned long long BytesAllocatedByLoad(unsigned values) {
  std::string xml = "<values>\n";
  for (unsigned i = 0; i < values; ++i)
    xml += "  <V" + std::to_string(i) + ">\"" + std::to_string(i * 7u) + "\"</V" + std::to_string(i) + ">\n";
  xml += "</values>\n";
  CMvString text(xml.c_str());
  CMvStorageXMLFile st(&text, CMvString("values"), false);
  const unsigned long long before = g_allocated;
  EXPECT_TRUE(st.Load());
  const unsigned long long bytes = g_allocated - before;
  EXPECT_EQ(st.GetValueCount(), values);
  return bytes;
}

TEST(StorageLoad, AllocationGrowsLinearlyWithTheValues) {
  const unsigned long long small = BytesAllocatedByLoad(2000);
  const unsigned long long large = BytesAllocatedByLoad(16000);
  // Eight times the values: about eight times the bytes. Growing by 128
  // entries per step would allocate some 20 times as much.
  EXPECT_LT(double(large) / double(small), 11.0) << small << " " << large;
}

// Each allocation of a load fails once in turn: Load returns (false or, when
// the failure hit nothing it needs, true) and throws nothing.
TEST(StorageLoad, RunningOutOfMemoryIsAFailedLoad) {
  std::string xml = "<values>";
  for (int i = 0; i < 40; ++i)
    xml += "<G" + std::to_string(i % 3) + "><V" + std::to_string(i) + ">\"a &amp; b " + std::string(40, 'x') +
           "\"</V" + std::to_string(i) + "></G" + std::to_string(i % 3) + ">";
  xml += "</values>";
  CMvString text(xml.c_str());
  CMvStorageXMLFile st(&text, CMvString("values"), false);
  bool failedOnce = false;
  for (long k = 1; k < 2000; ++k) {
    g_failCountdown = k;
    bool ok = false;
    bool threw = false;
    try {
      ok = st.Load();
    } catch (...) {
      threw = true;
    }
    const bool hit = g_failCountdown.load() == 0;
    g_failCountdown = 0;
    ASSERT_FALSE(threw) << k;
    if (!hit) break;  // every allocation has failed once
    failedOnce |= !ok;
  }
  EXPECT_TRUE(failedOnce);
  ASSERT_TRUE(st.Load());
  EXPECT_EQ(st.GetValueCount(), 40u);
}

}  // namespace

// Load grows the value index once for the values it read, not by the
// index's step per value: the bytes it allocates grow linearly with the
// number of values. Counted through this program's own operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "tinctor/storage/MvStorageXMLFile.h"

namespace {
std::atomic<unsigned long long> g_allocated{0};
}

void* operator new(std::size_t n) {
  g_allocated += n;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_allocated += n;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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

}  // namespace

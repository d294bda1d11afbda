#include "run_memory.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "os/os_memory.h"
#include "tinctor/foundation/MvObjectBase.h"

namespace Tinctor {
namespace {

// Each block starts with its size, one alignment unit before what the run
// gets.
constexpr std::size_t kHeader = 64;
// Blocks from this size on ask for 2 MiB pages and are kept when freed: a
// two-pass run over a 4096x2160 picture takes a 141 MB pass buffer, whose
// fresh pages took longer to fault in than the passes took to fill them.
constexpr std::size_t kKeptBytes = std::size_t{8} << 20;
// At most two kept blocks and this many bytes; never destroyed, as runs
// may end after static objects.
constexpr std::size_t kKeptLimit = std::size_t{1} << 30;

struct SKept {
  std::mutex lock;
  void* blocks[2] = {nullptr, nullptr};  // oldest first
  std::size_t bytes[2] = {0, 0};
};

SKept& Kept() {
  static SKept* kept = new SKept;
  return *kept;
}

std::size_t& SizeOf(void* raw) { return *static_cast<std::size_t*>(raw); }

}  // namespace

void* ShaderRunAllocate(std::size_t bytes) {
  const std::size_t rounded = (bytes + 63) & ~std::size_t{63};
  if (!rounded || rounded > SIZE_MAX - kHeader) return nullptr;
  void* raw = nullptr;
  if (rounded >= kKeptBytes) {
    SKept& k = Kept();
    std::lock_guard<std::mutex> guard(k.lock);
    for (int i = 1; i >= 0 && !raw; --i) {
      // A kept block of the size or up to a third more.
      if (k.blocks[i] && k.bytes[i] >= rounded && k.bytes[i] - rounded <= rounded / 3) {
        raw = k.blocks[i];
        k.blocks[i] = nullptr;
        k.bytes[i] = 0;
      }
    }
  }
  if (!raw) {
    raw = std::aligned_alloc(64, rounded + kHeader);
    if (!raw) return nullptr;
    SizeOf(raw) = rounded;
    if (rounded >= kKeptBytes) mvos::AdviseLargePages(raw, rounded + kHeader);
  }
  return static_cast<char*>(raw) + kHeader;
}

void ShaderRunFree(void* block) {
  if (!block) return;
  void* raw = static_cast<char*>(block) - kHeader;
  const std::size_t size = SizeOf(raw);
  void* freed[2] = {nullptr, nullptr};
  if (size >= kKeptBytes && size <= kKeptLimit) {
    SKept& k = Kept();
    std::lock_guard<std::mutex> guard(k.lock);
    freed[0] = k.blocks[0];
    k.blocks[0] = k.blocks[1], k.bytes[0] = k.bytes[1];
    k.blocks[1] = raw, k.bytes[1] = size;
    if (k.bytes[0] + size > kKeptLimit) freed[1] = k.blocks[0], k.blocks[0] = nullptr, k.bytes[0] = 0;
  } else {
    freed[0] = raw;
  }
  std::free(freed[0]);
  std::free(freed[1]);
}

void ReleaseRunBlock(CMvSharedObject* block) { block->ReleaseReference(); }

}  // namespace Tinctor

#include "DecoderPool.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "HostSuites.h"
#include "ModuleInit.h"

namespace {

// Allocates and constructs one instance through the host allocator; null on failure,
// also when the development library gives no instance.
F65DecoderPtr MakeDecoder(uint32_t deviceKind, bool& failed) {
    void* memory = HostSuites::Allocate(sizeof(F65Decoder));
    if (memory == nullptr) {
        failed = true;
        return {};
    }
    F65Decoder* decoder = new (memory) F65Decoder(deviceKind);
    F65DecoderPtr ptr(decoder, DestroyF65Decoder);
    // An instance without its library instance could never develop a frame.
    if (!decoder->HasLibrary()) {
        failed = true;
        return {};
    }
    return ptr;
}

}  // namespace

bool DecoderPool::Create(bool processorMode) {
    {
        // Release must not allocate: it runs in unwinding.
        std::lock_guard<PoolMutex> lock(mutex_);
        free_.reserve(free_.size() + count_);
        members_.reserve(members_.size() + count_);
    }
    F65Decoder probe(0);
    const uint32_t deviceKind = probe.Initialize(0, processorMode);
    for (uint32_t i = 0; i < count_; ++i) {
        const uint32_t index = processorMode ? i : i / 2;
        bool failed = false;
        F65DecoderPtr decoder = MakeDecoder(deviceKind, failed);
        if (failed) return false;
        const uint32_t r = decoder->Initialize(index, processorMode);
        if (r == 0) {
            if (i != 0) break;
            decoder->ClearGPUFlag();
        } else if (r == 1 && !processorMode && i > 0) {
            break;  // only the first instance may run on an OpenCL processor device
        }
        decoder->SetIndex(i);
        std::lock_guard<PoolMutex> lock(mutex_);
        members_.push_back(decoder.get());
        free_.push_back(std::move(decoder));
        available_.notify_all();
    }
    return true;
}

F65DecoderPtr DecoderPool::Acquire() {
    std::unique_lock<PoolMutex> lock(mutex_);
    // With no instance in the pool at all nothing would ever come back: fail at once.
    while (free_.empty() && !members_.empty()) available_.wait(mutex_);
    if (free_.empty()) return {};
    F65DecoderPtr decoder = std::move(free_.back());
    free_.pop_back();
    return decoder;
}

void DecoderPool::Release(F65DecoderPtr instance) noexcept {
    if (!instance) return;
    std::lock_guard<PoolMutex> lock(mutex_);
    // Instances lent before the pool was emptied are not taken back.
    if (std::find(members_.begin(), members_.end(), instance.get()) == members_.end()) return;
    free_.push_back(std::move(instance));
    available_.notify_all();
}

bool DecoderPool::Destroy() {
    std::vector<F65DecoderPtr> dropped;
    {
        std::lock_guard<PoolMutex> lock(mutex_);
        dropped.swap(free_);
        members_.clear();
        available_.notify_all();
    }
    return true;
}

uint32_t DecoderPool::GetCount() {
    std::lock_guard<PoolMutex> lock(mutex_);
    return uint32_t(free_.size());
}

uint32_t DecoderPool::GetOwnedCount() {
    std::lock_guard<PoolMutex> lock(mutex_);
    return uint32_t(members_.size());
}

bool UseCPUDecoding() { return true; }

namespace {

// imInit fills the module's pool and imShutdown empties it.
struct PoolHooks {
    PoolHooks() {
        LifecycleHooks& hooks = ModuleLifecycleHooks();
        hooks.useCPUDecoding = &UseCPUDecoding;
        hooks.createDecoderPool = [](bool cpuMode) { return TheDecoderPool().Create(cpuMode); };
        hooks.decoderCount = [] { return TheDecoderPool().GetCount(); };
        hooks.destroyDecoderPool = [] { TheDecoderPool().Destroy(); };
    }
} gPoolHooks;

}  // namespace

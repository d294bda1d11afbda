/*
 * Shares host suites among counted users under one mutex. A suite is acquired from the host on
 * first request and answered from the map until the last user shuts down.
 */
#include "SuiteCache.h"

#include <mutex>

#include "hostapi/suites.h"

using namespace hostapi;

void SuiteCache::Initialize(const void* basicSuite) {
    std::lock_guard lock(mutex_);
    ++users_;
    // Later users keep the basic suite already held; theirs is taken only when there is none.
    if (users_ == 1 || basicSuite_ == nullptr) basicSuite_ = basicSuite;
}

void SuiteCache::Shutdown() {
    std::lock_guard lock(mutex_);
    if (users_ == 0) return;
    if (--users_ != 0) return;
    if (basicSuite_ != nullptr) {
        auto release = SlotOf<ReleaseSuiteFn>(basicSuite_, kBasicRelease);
        // Each entry stands for one host acquire, as cache hits make none. The stored name pointer
        // is used again here, so names must live until then.
        for (const auto& [key, suite] : suites_) release(key.first, key.second);
    }
    suites_.clear();
    basicSuite_ = nullptr;
}

int32_t SuiteCache::AcquireSuite(const char* name, int32_t version, const void** out) {
    std::lock_guard lock(mutex_);
    if (basicSuite_ == nullptr) return kSuiteCacheNoBasicSuite;
    const Key key{name, version};
    if (auto it = suites_.find(key); it != suites_.end()) {
        *out = it->second;
        return 0;
    }
    const int32_t code = SlotOf<AcquireSuiteFn>(basicSuite_, kBasicAcquire)(name, version, out);
    // Only a suite the host handed over is cached: a cached failure would later be
    // answered as success, and Shutdown would release what was never acquired.
    if (code == 0) suites_[key] = *out;
    return code;
}

const void* SuiteCache::GetBasicSuite() {
    std::lock_guard lock(mutex_);
    return basicSuite_;
}

const void* SuiteCache::GetSuite(const char* name, int32_t version) {
    const void* suite = nullptr;
    return AcquireSuite(name, version, &suite) == 0 ? suite : nullptr;
}

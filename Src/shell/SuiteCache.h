// A reference-counted cache of acquired host suites, keyed by the address of the
// suite's name and its version. The selectors do not use it; it serves views that
// keep suites for their lifetime.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "zelcore/RecursiveMutex.h"

class SuiteCache {
public:
    SuiteCache() = default;
    SuiteCache(const SuiteCache&) = delete;
    SuiteCache& operator=(const SuiteCache&) = delete;

    // The module's one cache (a static object of the module).
    static SuiteCache& Instance() noexcept;

    void Initialize(const void* basicSuite);
    // The last user releases every cached suite and forgets the basic suite.
    void Shutdown();
    // kSuiteCacheNoBasicSuite before Initialize, else the basic suite's code; out unchanged
    // without a basic suite.
    int32_t AcquireSuite(const char* name, int32_t version, const void** out);
    const void* GetBasicSuite();
    // The suite, or null when it cannot be acquired.
    const void* GetSuite(const char* name, int32_t version);

private:
    using Key = std::pair<const char*, int32_t>;  // the name's address, not its text
    std::map<Key, const void*> suites_;
    zelcore::RecursiveMutex mutex_;
    uint32_t users_ = 0;
    const void* basicSuite_ = nullptr;
};

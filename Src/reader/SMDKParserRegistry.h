// Process-wide map from the host's clip identifier to a reference-counted entry
// holding the clip's parser, so that every user of a clip shares one parser.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include <boost/shared_ptr.hpp>
#include <zelcore/RecursiveMutex.h>

#include "ReaderMemory.h"

class SMDKParser;

struct SMDKParserEntry {
    uint32_t referenceCount = 0;
    boost::shared_ptr<SMDKParser> parser;  // empty until the open selector creates it
};

class SMDKParserRegistry {
public:
    using Slot = boost::shared_ptr<SMDKParser>;

    static SMDKParserRegistry& Instance();

    // The entry's parser slot with its count raised; the caller fills an empty slot.
    static bool Acquire(uint32_t clipId, Slot*& slot);
    // The slot of a registered clip, or null.
    static Slot* Get(uint32_t clipId);
    // A copy of a registered clip's parser, taken under the lock; empty when none.
    static boost::shared_ptr<SMDKParser> GetParser(uint32_t clipId);
    // Lowers the count; the entry goes at 0.
    static void Release(uint32_t clipId);
    // The count of a registered clip (0 when not registered).
    static uint32_t ReferenceCount(uint32_t clipId);

    SMDKParserRegistry() = default;
    SMDKParserRegistry(const SMDKParserRegistry&) = delete;
    SMDKParserRegistry& operator=(const SMDKParserRegistry&) = delete;

private:
    using EntryMap = std::map<int32_t, boost::shared_ptr<SMDKParserEntry>, std::less<int32_t>,
                              HostAllocator<std::pair<const int32_t, boost::shared_ptr<SMDKParserEntry>>>>;

    EntryMap entries_;
    zelcore::RecursiveMutex mutex_;
};

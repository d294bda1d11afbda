/*
 * Keeps one counted entry per clip identifier and hands out its parser, either as a slot to fill
 * or as a shared copy. Acquire and Release must be paired, because the entry lives while its count
 * is above 0. Each operation locks the registry's mutex, but a slot pointer is used after that
 * lock is gone.
 */
#include "SMDKParserRegistry.h"

#include <exception>
#include <mutex>

#include "SMDKParser.h"

namespace {

// Identifiers above INT32_MAX become negative keys, 0xFFFFFFFF becoming -1, and stay distinct.
int32_t Key(uint32_t clipId) { return static_cast<int32_t>(clipId); }

}  // namespace

bool SMDKParserRegistry::Acquire(uint32_t clipId, Slot*& slot) {
    SMDKParserRegistry& self = Instance();
    std::lock_guard<zelcore::RecursiveMutex> lock(self.mutex_);
    try {
        // The lookup inserts an empty entry for a new clip. It stays in the map if creation fails
        // below, so the other methods also test for an empty entry.
        boost::shared_ptr<SMDKParserEntry>& entry = self.entries_[Key(clipId)];
        if (!entry) {
            SMDKParserEntry* created = HostNew<SMDKParserEntry>();
            if (created == nullptr) {
                slot = nullptr;
                return false;
            }
            entry = boost::shared_ptr<SMDKParserEntry>(created, HostDeleter(), HostAllocator<SMDKParserEntry>());
        }
        ++entry->referenceCount;
        slot = &entry->parser;
        return true;
    } catch (const std::exception&) {
        slot = nullptr;
        return false;
    }
}

// Does not raise the count: the pointer is good just as long as someone's Acquire keeps the entry.
SMDKParserRegistry::Slot* SMDKParserRegistry::Get(uint32_t clipId) {
    SMDKParserRegistry& self = Instance();
    std::lock_guard<zelcore::RecursiveMutex> lock(self.mutex_);
    const auto it = self.entries_.find(Key(clipId));
    if (it == self.entries_.end() || !it->second) return nullptr;
    return &it->second->parser;
}

boost::shared_ptr<SMDKParser> SMDKParserRegistry::GetParser(uint32_t clipId) {
    SMDKParserRegistry& self = Instance();
    std::lock_guard<zelcore::RecursiveMutex> lock(self.mutex_);
    const auto it = self.entries_.find(Key(clipId));
    if (it == self.entries_.end() || !it->second) return {};
    // The copy keeps the parser alive even if the entry is released right after.
    return it->second->parser;
}

void SMDKParserRegistry::Release(uint32_t clipId) {
    SMDKParserRegistry& self = Instance();
    std::lock_guard<zelcore::RecursiveMutex> lock(self.mutex_);
    const auto it = self.entries_.find(Key(clipId));
    if (it == self.entries_.end()) return;
    if (!it->second) {
        self.entries_.erase(it);  // the slot of a failed entry creation holds nothing
        return;
    }
    if (it->second->referenceCount > 0) --it->second->referenceCount;
    // Invalidates slot pointers to this entry; the parser itself lives on while copies from
    // GetParser exist.
    if (it->second->referenceCount == 0) self.entries_.erase(it);
}

uint32_t SMDKParserRegistry::ReferenceCount(uint32_t clipId) {
    SMDKParserRegistry& self = Instance();
    std::lock_guard<zelcore::RecursiveMutex> lock(self.mutex_);
    const auto it = self.entries_.find(Key(clipId));
    return (it == self.entries_.end() || !it->second) ? 0 : it->second->referenceCount;
}

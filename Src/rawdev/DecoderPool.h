// The process-wide pool of development instances. Acquire waits while every instance is
// lent out, and fails at once when the pool holds none at all (never filled, or emptied
// at shutdown), so no borrower can wait forever.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "F65Decoder.h"

using F65DecoderPtr = std::shared_ptr<F65Decoder>;

// Mutex and condition variable that need no constructor, so the pool is constant-
// initialised and usable before any other static object is built.
class PoolMutex {
public:
    void lock() { pthread_mutex_lock(&mutex_); }
    void unlock() { pthread_mutex_unlock(&mutex_); }
    pthread_mutex_t* native() { return &mutex_; }

private:
    pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
};

class PoolCondition {
public:
    void wait(PoolMutex& mutex) { pthread_cond_wait(&cond_, mutex.native()); }
    void notify_all() { pthread_cond_broadcast(&cond_); }

private:
    pthread_cond_t cond_ = PTHREAD_COND_INITIALIZER;
};

class DecoderPool {
public:
    constexpr DecoderPool() = default;
    ~DecoderPool() = default;
    DecoderPool(const DecoderPool&) = delete;
    DecoderPool& operator=(const DecoderPool&) = delete;

    // Fills the pool; false only when an allocation fails (earlier instances stay).
    bool Create(bool processorMode);
    // An instance, waiting while all are lent; empty at once when the pool has none.
    F65DecoderPtr Acquire();
    // Never throws: the free list holds room for every member.
    void Release(F65DecoderPtr instance) noexcept;
    // Empties the pool; lent instances go when their borrowers drop them, and waiting
    // borrowers return empty-handed.
    bool Destroy();
    // Instances held (not lent out).
    uint32_t GetCount();
    // Instances that belong to the pool, lent or not.
    uint32_t GetOwnedCount();

private:
    uint32_t count_ = 2;
    std::vector<F65DecoderPtr> free_;
    std::vector<const F65Decoder*> members_;  // every instance of the current fill
    PoolMutex mutex_;
    PoolCondition available_;
};

// An instance borrowed for a scope: it goes back to the pool on every path, an exception
// included (an instance lost in unwinding would shrink the pool for good).
class BorrowedDecoder {
public:
    explicit BorrowedDecoder(DecoderPool& pool) : pool_(pool), decoder_(pool.Acquire()) {}
    ~BorrowedDecoder() { pool_.Release(std::move(decoder_)); }
    BorrowedDecoder(const BorrowedDecoder&) = delete;
    BorrowedDecoder& operator=(const BorrowedDecoder&) = delete;

    explicit operator bool() const { return decoder_ != nullptr; }
    F65Decoder* operator->() const { return decoder_.get(); }
    F65Decoder& operator*() const { return *decoder_; }
    // Gives the instance back now.
    void Return() { pool_.Release(std::move(decoder_)); }

private:
    DecoderPool& pool_;
    F65DecoderPtr decoder_;
};

// The module's pool (a static object, constant-initialised).
DecoderPool& TheDecoderPool() noexcept;

// The module always develops on the processor.
bool UseCPUDecoding();

// The process-wide scheduler of asynchronous frame requests: a staging list (element
// read), a work list (asked for by the host, developed by the workers) and a finished
// list (developed host frames waiting to be collected), one worker thread per pooled
// development instance, and per clip the format data a worker configures an instance with.
//
// Lock order: finished, work, staging, then an importer's own mutex; released in the
// reverse order. The clip-map mutex is taken alone, except by an importer's close, which
// takes it inside all three list mutexes (no path takes a list mutex while holding it). The pool's mutex is never held together with any of these.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include "ColorSpacePreference.h"
#include "F65EssenceBuffer.h"
#include "FinishedFrame.h"

class F65AcquisitionMetadata;

struct FrameRequest {
    uint32_t frame = 0xFFFFFFFF;
    uint32_t clipId = 0xFFFFFFFF;
    F65EssenceBuffer element{16};
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelFormat = 0x78726762;  // 'bgrx'
    uint32_t colorSpace = ColorSpacePreference;
    uint8_t inProgress = 0;
    // Which queued request this is: a worker's result or failure belongs to exactly the
    // request it took, never to a later one with the same key.
    uint64_t serial = 0;
    // The importer that queued it: two importers of one clip never take, cancel or flush
    // each other's requests.
    const void* owner = nullptr;
    // Failed read or development attempts so far, and when the next may start.
    uint32_t attempts = 0;
    std::chrono::steady_clock::time_point notBefore{};

    RequestKey Key() const { return RequestKey{frame, width, height, pixelFormat, clipId, colorSpace}; }
};

// What an asynchronous importer registers for its clip (owned by the importer).
struct ImporterFormatData {
    uint8_t rawHQ = 0;
    uint8_t highFrameRate = 0;
    uint8_t is2048x1080 = 0;
    uint32_t cameraModel = 0;
    F65AcquisitionMetadata* metadata = nullptr;
};

struct RequestMatch {
    uint32_t kind = 0;  // 0 every entry of the clip id, 1 the exact key
    RequestKey key;
    const void* owner = nullptr;  // null: any importer's
    bool Matches(const RequestKey& k, const void* o) const {
        if (owner != nullptr && o != owner) return false;
        return kind == 0 ? k.clipId == key.clipId : k == key;
    }
};

// A finished frame built from a key and a handle.
FinishedFrame MakeRequestKey(uint32_t clipId, uint32_t frame, uint32_t width, uint32_t height, uint32_t pixelFormat,
                             uint64_t handle, uint32_t colorSpace);

class RequestManager {
public:
    // A failing read or development is tried this often in all, with a growing pause
    // between tries, before its request fails.
    static constexpr uint32_t kMaxAttempts = 4;
    // Idle workers develop staged requests before the host asks for them while fewer than
    // this many frames are in development or wait to be collected.
    static constexpr size_t kDevelopAhead = 4;
    static std::chrono::milliseconds RetryDelay(uint32_t failedAttempts);

    RequestManager() = default;
    ~RequestManager();
    RequestManager(const RequestManager&) = delete;
    RequestManager& operator=(const RequestManager&) = delete;

    static RequestManager& Instance();

    void StartWorkers(uint32_t count);
    void StopWorkers();
    // Workers running (readable from any thread).
    uint32_t WorkerCount() const { return workerCount_.load(); }

    // Several importers may register one clip; the clip stays registered while any does.
    void RegisterImporter(uint32_t clipId, ImporterFormatData* data);
    // Removes the importer's registration and every entry it queued (nothing could collect
    // them any more); the clip stays registered for its other importers. Takes all locks.
    void UnregisterImporter(uint32_t clipId, ImporterFormatData* data, const void* owner);
    bool IsRegistered(uint32_t clipId);

    // The caller holds the mutexes of the lists touched (LockAll for several). Searches
    // look at one importer's entries (owner), or at every importer's when owner is null.
    void AddStagedRequest(const FrameRequest& request);
    bool PromoteStagedRequest(const RequestKey& key, const void* owner);
    // The caller holds all three list mutexes: it may wake a worker to develop ahead.
    uint64_t TakeFinishedFrame(const RequestKey& key, const void* owner);
    // True (and forgets it) when the request for the key has failed for good.
    bool TakeFailedRequest(const RequestKey& key, const void* owner);
    void AddFailedRequest(const RequestKey& key, const void* owner);
    bool IsInWorkList(const RequestKey& key, const void* owner);
    void CancelRequest(const RequestKey& key, const void* owner);
    void FlushImporter(uint32_t clipId, const void* owner);

    void LockAll();
    void UnlockAll();
    void LockStaging();
    void UnlockStaging();
    // The reading threads stage under the work mutex too and wake a worker before they
    // release it, so that an idle worker cannot miss a staged request.
    void LockWork();
    void UnlockWork();
    void WakeWorker();

    // A serial for a new request.
    uint64_t NextSerial();

    // Counts for tests and diagnostics; each takes its list's mutex.
    size_t StagedCount();
    size_t WorkCount();
    size_t FinishedCount();
    size_t FailedCount();

private:
    struct ClipEntry {
        std::vector<ImporterFormatData*> importers;  // in registration order
    };

    void WorkerThread();
    void ProcessRequest(FrameRequest request);
    void CompleteRequest(const FinishedFrame& finished, const FrameRequest& request);
    void ReleaseRequest(const FrameRequest& request);
    void Remove(const RequestMatch& match);

    std::list<FrameRequest> staging_;
    std::list<FrameRequest> work_;
    struct Finished {
        FinishedFrame frame;
        const void* owner;
    };
    struct Failed {
        RequestKey key;
        const void* owner;
    };
    std::list<Finished> finished_;
    std::list<Failed> failed_;  // guarded by the finished mutex
    std::atomic<size_t> finishedCount_{0};  // finished_.size(), readable without its mutex
    boost::mutex finishedMutex_;
    boost::mutex workMutex_;
    boost::mutex stagingMutex_;
    std::map<uint32_t, ClipEntry> clips_;
    boost::mutex clipsMutex_;
    bool running_ = false;  // guarded by the work mutex
    std::vector<boost::thread*> workers_;
    std::atomic<uint32_t> workerCount_{0};
    boost::condition_variable workAvailable_;  // with the work mutex
    std::atomic<uint64_t> serial_{0};
};

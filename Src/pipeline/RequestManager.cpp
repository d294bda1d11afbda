/*
 * Moves frame requests between lists: staging, then work, then finished or failed.
 * PromoteStagedRequest or an idle worker moves a request into work, where it stays while a worker
 * develops it with a borrowed decoder and the format data of a registered importer. The methods
 * that search or change the lists for importers mostly take no mutex themselves; the caller holds
 * it, through LockAll for instance. Mutexes are taken in the order finished, work, staging, clips,
 * and the finished mutex also guards the failed list.
 */
#include "RequestManager.h"

#include <algorithm>
#include <exception>
#include <optional>

#include <boost/chrono.hpp>

#include "DecoderPool.h"
#include "HostSuites.h"
#include "LockTrace.h"

namespace {

// Lock and unlock with a trace line before and after (nothing when the trace is off).
template <class Mutex>
void TracedLock(Mutex& m, const char* name, const char* function) {
    // A thread that is stuck shows up as a line for "locking" with no "locked" after it.
    TraceLock(LockOperation::lock, false, name, function);
    m.lock();
    TraceLock(LockOperation::lock, true, name, function);
}

template <class Mutex>
void TracedUnlock(Mutex& m, const char* name, const char* function) {
    TraceLock(LockOperation::unlock, false, name, function);
    m.unlock();
    TraceLock(LockOperation::unlock, true, name, function);
}

}  // namespace

// The key's fields stand in another order than the parameters: frame first, clip id fifth. The
// handle is 0 for a frame that is still to be developed.
FinishedFrame MakeRequestKey(uint32_t clipId, uint32_t frame, uint32_t width, uint32_t height, uint32_t pixelFormat,
                             uint64_t handle, uint32_t colorSpace) {
    FinishedFrame f;
    f.hostFrame = handle;
    f.key = RequestKey{frame, width, height, pixelFormat, clipId, colorSpace};
    return f;
}

std::chrono::milliseconds RequestManager::RetryDelay(uint32_t failedAttempts) {
    // 5, 10, 20 ms: long enough for a passing condition to clear, short against a frame time.
    const uint32_t shift = std::min<uint32_t>(failedAttempts > 0 ? failedAttempts - 1 : 0, 4);
    // The delay doubles from 5 ms after the first failure and stops at 80 ms from the fifth on; 0
    // failures count as one.
    return std::chrono::milliseconds(5u << shift);
}

RequestManager::~RequestManager() {
    // A host that never shut down still must not leave threads running in unloaded code.
    StopWorkers();
}

// Stops an earlier set first, so a second call replaces the workers and does not add to them. The
// thread list has no mutex: starting and stopping must not overlap.
void RequestManager::StartWorkers(uint32_t count) {
    StopWorkers();
    {
        boost::lock_guard<boost::mutex> lock(workMutex_);
        // Must be set before the first thread starts, since a worker that finds it false returns
        // at once.
        running_ = true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        try {
            workers_.push_back(new boost::thread([this] { WorkerThread(); }));
        } catch (const std::exception&) {
            break;  // fewer workers; the ones started serve every request
        }
    }
    workerCount_ = uint32_t(workers_.size());
}

void RequestManager::StopWorkers() {
    workerCount_ = 0;
    {
        // Cleared and signalled under the mutex the workers wait with: none can miss it.
        boost::lock_guard<boost::mutex> lock(workMutex_);
        running_ = false;
        workAvailable_.notify_all();
    }
    // Joined without the work mutex, which a worker needs in order to wake and leave its loop. A
    // worker in the middle of a frame finishes that attempt first. Requests still listed are kept.
    for (boost::thread* worker : workers_) {
        worker->join();
        delete worker;
    }
    workers_.clear();
}

// Keeps the pointer, not a copy: the data must stay valid until UnregisterImporter returns.
// Registering the same pointer again changes nothing, so one unregister is enough.
void RequestManager::RegisterImporter(uint32_t clipId, ImporterFormatData* data) {
    if (data == nullptr) return;
    boost::lock_guard<boost::mutex> lock(clipsMutex_);
    ClipEntry& entry = clips_[clipId];
    if (std::find(entry.importers.begin(), entry.importers.end(), data) == entry.importers.end())
        entry.importers.push_back(data);
}

void RequestManager::UnregisterImporter(uint32_t clipId, ImporterFormatData* data, const void* owner) {
    // All list mutexes are held throughout, so removing the data and flushing the owner's requests
    // look like one step to the workers. They are taken before the clips mutex.
    LockAll();
    {
        boost::lock_guard<boost::mutex> lock(clipsMutex_);
        const auto it = clips_.find(clipId);
        if (it != clips_.end()) {
            auto& importers = it->second.importers;
            // ProcessRequest reads the data only under the clips mutex, so once this block ends no
            // worker is still using it.
            importers.erase(std::remove(importers.begin(), importers.end(), data), importers.end());
            if (importers.empty()) clips_.erase(it);
        }
    }
    if (owner != nullptr) FlushImporter(clipId, owner);
    UnlockAll();
}

bool RequestManager::IsRegistered(uint32_t clipId) {
    boost::lock_guard<boost::mutex> lock(clipsMutex_);
    return clips_.count(clipId) != 0;
}

// The caller holds the staging mutex.
void RequestManager::AddStagedRequest(const FrameRequest& request) { staging_.push_back(request); }

void RequestManager::LockWork() { TracedLock(workMutex_, "work", "LockWork"); }
void RequestManager::UnlockWork() { TracedUnlock(workMutex_, "work", "UnlockWork"); }
void RequestManager::WakeWorker() {
    TraceLock(LockOperation::notify, false, "workAvail", "WakeWorker");
    workAvailable_.notify_one();
    TraceLock(LockOperation::notify, true, "workAvail", "WakeWorker");
}

// The caller holds the work and staging mutexes. The splice relinks the list node, so the picture
// data in the request is not copied. False means that the request is not staged; it may already be
// in another list.
bool RequestManager::PromoteStagedRequest(const RequestKey& key, const void* owner) {
    const RequestMatch match{1, key, owner};
    const auto it = std::find_if(staging_.begin(), staging_.end(),
                                 [&](const FrameRequest& r) { return match.Matches(r.Key(), r.owner); });
    if (it == staging_.end()) return false;
    it->inProgress = 0;
    work_.splice(work_.end(), staging_, it);
    workAvailable_.notify_one();
    return true;
}

// Ownership of the host frame passes to the caller, as the entry is erased without disposing of
// the frame. 0 means there is no finished frame for this key and owner.
uint64_t RequestManager::TakeFinishedFrame(const RequestKey& key, const void* owner) {
    const RequestMatch match{1, key, owner};
    const auto it = std::find_if(finished_.begin(), finished_.end(),
                                 [&](const Finished& f) { return match.Matches(f.frame.key, f.owner); });
    if (it == finished_.end()) return 0;
    const uint64_t handle = it->frame.hostFrame;
    finished_.erase(it);
    // Mirrors the list's size for WorkerThread, which holds the work mutex and so may not take the
    // finished mutex any more.
    finishedCount_ = finished_.size();
    // Room to develop ahead again (the caller holds every list mutex).
    if (!staging_.empty()) workAvailable_.notify_one();
    return handle;
}

bool RequestManager::TakeFailedRequest(const RequestKey& key, const void* owner) {
    const RequestMatch match{1, key, owner};
    const auto it =
        std::find_if(failed_.begin(), failed_.end(), [&](const Failed& f) { return match.Matches(f.key, f.owner); });
    if (it == failed_.end()) return false;
    // Erased when reported, so each failure is told once.
    failed_.erase(it);
    return true;
}

void RequestManager::AddFailedRequest(const RequestKey& key, const void* owner) { failed_.push_back({key, owner}); }

// Also true for a request in development, which keeps its place in the work list until it
// completes or finally fails.
bool RequestManager::IsInWorkList(const RequestKey& key, const void* owner) {
    const RequestMatch match{1, key, owner};
    return std::any_of(work_.begin(), work_.end(), [&](const FrameRequest& r) { return match.Matches(r.Key(), r.owner); });
}

// Needs all three list mutexes. Finished frames are disposed of here because nobody will collect
// them. A request in development is removed as well; its worker later finds no entry and drops the
// result.
void RequestManager::Remove(const RequestMatch& match) {
    for (auto it = finished_.begin(); it != finished_.end();) {
        if (match.Matches(it->frame.key, it->owner)) {
            HostSuites::DisposeMPix(it->frame.hostFrame);
            it = finished_.erase(it);
        } else {
            ++it;
        }
    }
    finishedCount_ = finished_.size();
    work_.remove_if([&](const FrameRequest& r) { return match.Matches(r.Key(), r.owner); });
    staging_.remove_if([&](const FrameRequest& r) { return match.Matches(r.Key(), r.owner); });
    failed_.remove_if([&](const Failed& f) { return match.Matches(f.key, f.owner); });
}

void RequestManager::CancelRequest(const RequestKey& key, const void* owner) { Remove(RequestMatch{1, key, owner}); }

// Only the clip id and the owner are filled in, as kind 0 is not tied to one frame; CancelRequest
// uses kind 1 with a full key.
void RequestManager::FlushImporter(uint32_t clipId, const void* owner) {
    RequestMatch match;
    match.kind = 0;
    match.key.clipId = clipId;
    match.owner = owner;
    Remove(match);
}

// This order must match the other paths: CompleteRequest takes finished before work, and
// WorkerThread takes staging while holding work. Another order could deadlock with them.
void RequestManager::LockAll() {
    TracedLock(finishedMutex_, "finished", "LockAll");
    TracedLock(workMutex_, "work", "LockAll");
    TracedLock(stagingMutex_, "staging", "LockAll");
}

void RequestManager::UnlockAll() {
    TracedUnlock(stagingMutex_, "staging", "UnlockAll");
    TracedUnlock(workMutex_, "work", "UnlockAll");
    TracedUnlock(finishedMutex_, "finished", "UnlockAll");
}

void RequestManager::LockStaging() { TracedLock(stagingMutex_, "staging", "LockStaging"); }
void RequestManager::UnlockStaging() { TracedUnlock(stagingMutex_, "staging", "UnlockStaging"); }

uint64_t RequestManager::NextSerial() { return ++serial_; }

// This and the other counts lock for themselves. The mutexes are not recursive, so they must not
// be called between LockAll and UnlockAll.
size_t RequestManager::StagedCount() {
    boost::lock_guard<boost::mutex> lock(stagingMutex_);
    return staging_.size();
}

size_t RequestManager::WorkCount() {
    boost::lock_guard<boost::mutex> lock(workMutex_);
    return work_.size();
}

size_t RequestManager::FinishedCount() {
    boost::lock_guard<boost::mutex> lock(finishedMutex_);
    return finished_.size();
}

size_t RequestManager::FailedCount() {
    // The failed list has no mutex of its own; the finished mutex covers it.
    boost::lock_guard<boost::mutex> lock(finishedMutex_);
    return failed_.size();
}

// Each round takes the first due request from the work list, else moves one over from staging,
// else waits. The work mutex is held all the time except while a frame is developed.
void RequestManager::WorkerThread() {
    boost::unique_lock<boost::mutex> lock(workMutex_);
    while (running_) {
        const auto now = std::chrono::steady_clock::now();
        FrameRequest* next = nullptr;
        std::optional<std::chrono::steady_clock::time_point> retry;
        for (FrameRequest& r : work_) {
            if (r.inProgress != 0) continue;
            if (r.notBefore <= now) {
                next = &r;
                break;
            }
            // Remembers the earliest retry among the requests not yet due: with retries in 20 ms
            // and 5 ms, the wait below lasts about 5 ms.
            if (!retry || r.notBefore < *retry) retry = r.notBefore;
        }
        if (next == nullptr) {
            // An idle worker develops the oldest staged request ahead of the host's ask,
            // so that every instance is busy while the host works through its window.
            boost::lock_guard<boost::mutex> staging(stagingMutex_);
            // The work list's size includes requests in development. If the limit were 8, 3
            // finished frames and 4 in work would let one more through, and then no more until a
            // frame is taken or removed.
            if (!staging_.empty() && finishedCount_.load() + work_.size() < kDevelopAhead) {
                work_.splice(work_.end(), staging_, staging_.begin());
                work_.back().inProgress = 0;
                continue;
            }
        }
        if (next == nullptr) {
            // The running flag is tested under this mutex before every wait, and
            // StopWorkers signals under it: no wake-up is lost.
            TraceLock(LockOperation::wait, false, "workAvail", "WorkerThread");
            if (retry) {
                // The cast rounds down, so 1 is added to keep the worker from waking before the
                // retry is due: 1500 ns left becomes 1 + 1 = 2 microseconds.
                const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(*retry - now).count() + 1;
                workAvailable_.wait_for(lock, boost::chrono::microseconds(wait));
            } else {
                workAvailable_.wait(lock);
            }
            TraceLock(LockOperation::wait, true, "workAvail", "WorkerThread");
            continue;
        }
        // Marks the entry so that other workers pass over it.
        next->inProgress = 1;
        // Once the mutex is released, a cancel or flush may erase the entry, so the worker goes on
        // with a copy and never touches the pointer again.
        FrameRequest copy = *next;
        lock.unlock();
        try {
            ProcessRequest(std::move(copy));
        } catch (const std::exception&) {
            // Allocation failure inside development: counted as a failed attempt.
            ReleaseRequest(copy);
        }
        lock.lock();
    }
}

void RequestManager::ProcessRequest(FrameRequest request) {
    FinishedFrame finished = MakeRequestKey(request.clipId, request.frame, request.width, request.height,
                                            request.pixelFormat, 0, request.colorSpace);
    BorrowedDecoder decoder(TheDecoderPool());
    if (!decoder) {
        // Finding no free instance counts as a failed attempt, like a decoding error.
        ReleaseRequest(request);
        return;
    }
    bool configured = false;
    {
        // Held while the importer's data is read, so it cannot be unregistered and freed in the
        // middle of Configure.
        boost::lock_guard<boost::mutex> lock(clipsMutex_);
        const auto it = clips_.find(request.clipId);
        if (it != clips_.end() && !it->second.importers.empty()) {
            const ImporterFormatData* data = it->second.importers.front();
            if (data != nullptr && data->metadata != nullptr) {
                // An instance that last served this clip is still set up for it, which saves
                // configuring it for every frame.
                if (decoder->GetOwnerId() != request.clipId) {
                    decoder->Configure(data->metadata, data->cameraModel, data->highFrameRate != 0, data->rawHQ != 0,
                                       data->is2048x1080 != 0);
                    decoder->SetOwnerId(request.clipId);
                }
                configured = true;
            }
        }
    }
    // Stays non-zero when no importer is registered for the clip or the colour space is refused,
    // so both end in ReleaseRequest.
    uint32_t result = 2;
    if (configured && decoder->SetColorSpace(request.colorSpace))
        result = decoder->DecodeFrame(request.element, &finished);
    // Given back before the list mutexes are taken, so other workers can use the instance while
    // this one waits for them.
    decoder.Return();
    if (result == 0)
        CompleteRequest(finished, request);
    else
        ReleaseRequest(request);
}

void RequestManager::CompleteRequest(const FinishedFrame& finished, const FrameRequest& request) {
    const uint64_t serial = request.serial;
    boost::lock_guard<boost::mutex> f(finishedMutex_);
    boost::lock_guard<boost::mutex> w(workMutex_);
    // Matched by serial and not by key: if the frame was cancelled and asked for again under a new
    // serial, the late result is not credited to the new request.
    const auto it = std::find_if(work_.begin(), work_.end(),
                                 [&](const FrameRequest& r) { return r.serial == serial && r.inProgress != 0; });
    if (it == work_.end()) {
        // Cancelled or flushed while it developed.
        HostSuites::DisposeMPix(finished.hostFrame);
        return;
    }
    // Both mutexes are held from here to the erase, so a caller of LockAll sees the request in
    // exactly one of the two lists.
    finished_.push_back({finished, request.owner});
    finishedCount_ = finished_.size();
    work_.erase(it);
}

void RequestManager::ReleaseRequest(const FrameRequest& request) {
    boost::lock_guard<boost::mutex> f(finishedMutex_);
    boost::lock_guard<boost::mutex> w(workMutex_);
    const auto it = std::find_if(work_.begin(), work_.end(), [&](const FrameRequest& r) {
        return r.serial == request.serial && r.inProgress != 0;
    });
    // Removed while it developed: there is nothing left to retry or to report as failed.
    if (it == work_.end()) return;
    it->inProgress = 0;
    // Counts this attempt. The last one allowed moves the key and owner to the failed list, where
    // TakeFailedRequest finds them.
    if (++it->attempts >= kMaxAttempts) {
        failed_.push_back({it->Key(), it->owner});
        work_.erase(it);
        return;
    }
    // A first failure makes the request due again in 5 ms. No wake-up is sent: the worker that
    // calls this scans the list again next and waits no longer than the earliest retry.
    it->notBefore = std::chrono::steady_clock::now() + RetryDelay(it->attempts);
}

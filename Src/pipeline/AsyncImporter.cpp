/*
 * Serves a clip's asynchronous frame requests with one reader thread. InitiateRead queues a
 * request; the thread reads its picture element from the file and hands it to the shared
 * RequestManager as staged work, or records a failure there once its attempts are used up.
 * GetFrame later asks the manager for the result under the same key. The queue and the running
 * flag are guarded by mutex_, which is taken after the manager's locks when both are needed;
 * taking them the other way round can deadlock.
 */
#include "AsyncImporter.h"

#include <algorithm>
#include <exception>

#include <boost/chrono.hpp>

#include "ClipSelectors.h"
#include "ColorSpacePreference.h"
#include "F65AcquisitionMetadata.h"
#include "F65SMDKMetadataHandler.h"
#include "ReaderMemory.h"
#include "ReaderUtil.h"
#include "SMDKParser.h"
#include "SelectorHandlers.h"
#include "hostapi/importer.h"

using namespace hostapi;

namespace {

// Offsets within the queue and cancel request (the host's record from its byte 12 on).
namespace req {
// Request pointers start at kRequest inside the host's record, so the record's offsets are reduced
// by that amount.
constexpr Field<int64_t> kTime{rec::AsyncRequest::kTime.offset - rec::AsyncRequest::kRequest};
constexpr Field<const void*> kFormat{rec::AsyncRequest::kFormat.offset - rec::AsyncRequest::kRequest};
constexpr Field<const uint32_t*> kColourSpace{rec::AsyncRequest::kColourSpace.offset - rec::AsyncRequest::kRequest};
}  // namespace req

RequestManager& Manager() { return RequestManager::Instance(); }

}  // namespace

// Each early return leaves ready_ unset, and the destructor copes with whatever had been built by
// then. ready_ is set last, once the thread exists.
AsyncImporter::AsyncImporter(const boost::shared_ptr<SMDKParser>& clip, uint32_t clipId)
    : clip_(clip), clipId_(clipId) {
    if (!clip_ || !clip_->GetMetadataHandler()) return;
    if (!CopyStringToHostMemory(clip_->GetPath(), path_)) return;
    if (!clip_->CopyAcquisitionMetadata(format_.metadata)) {
        format_.metadata = nullptr;
        return;
    }
    const F65SMDKMetadataHandler& md = *clip_->GetMetadataHandler();
    format_.cameraModel = clip_->GetCameraModel();
    format_.highFrameRate = md.IsHighFrameRate() ? 1 : 0;
    format_.rawHQ = md.IsRawHQ() ? 1 : 0;
    format_.is2048x1080 = clip_->Is2048x1080() ? 1 : 0;
    // The manager is given the address of format_, and the destructor unregisters with the same
    // address, so the object must stay where it is.
    Manager().RegisterImporter(clipId_, &format_);
    registered_ = true;
    {
        boost::lock_guard<boost::mutex> lock(mutex_);
        // Set before the thread starts, because a reader that finds the flag false ends at once.
        running_ = true;
    }
    try {
        thread_ = new boost::thread([this] { ReaderThread(); });
    } catch (const std::exception&) {
        // The registration stays in place here; registered_ makes the destructor undo it.
        boost::lock_guard<boost::mutex> lock(mutex_);
        running_ = false;
        return;
    }
    ready_ = true;
}

AsyncImporter::~AsyncImporter() {
    {
        // Cleared and signalled under the mutex the thread waits with.
        boost::lock_guard<boost::mutex> lock(mutex_);
        running_ = false;
        wake_.notify_all();
    }
    if (thread_ != nullptr) {
        // The join waits for a read in progress. It has to come before the path, the file and the
        // metadata go, since the thread may still be using them.
        thread_->join();
        delete thread_;
        thread_ = nullptr;
    }
    // Its requests go with it; another importer of the clip keeps its own.
    if (registered_) Manager().UnregisterImporter(clipId_, &format_, this);
    HostDelete(format_.metadata);
    format_.metadata = nullptr;
    HostSuites::Free(path_);
    path_ = nullptr;
    file_.Close();
}

uint32_t AsyncImporter::TimeToFrame(int64_t time) const {
    if (!clip_ || !clip_->GetMetadataHandler()) return 0xFFFFFFFFu;
    return FrameAtTime(time, clip_->GetMetadataHandler()->GetEditRate());
}

uint32_t AsyncImporter::ColorSpaceOf(const uint32_t* override) const {
    // A request without its own colour space takes the preference as it stands at the time of the
    // call. If the preference changes between queueing and fetching, the keys no longer match.
    return override != nullptr ? *override : ColorSpacePreference;
}

// Fails only when the request has no format. Equal requests are not merged: each gets its own
// serial, by which the reader thread finds its entry again.
bool AsyncImporter::InitiateRead(const uint8_t* request) {
    const void* format = Read(request, req::kFormat);
    if (format == nullptr) return false;
    FrameRequest r;
    r.frame = TimeToFrame(Read(request, req::kTime));
    r.clipId = clipId_;
    r.width = Read(format, rec::FrameFormat::kWidth);
    r.height = Read(format, rec::FrameFormat::kHeight);
    r.pixelFormat = Read(format, rec::FrameFormat::kPixelFormat);
    r.colorSpace = ColorSpaceOf(Read(request, req::kColourSpace));
    r.serial = Manager().NextSerial();
    r.owner = this;
    boost::lock_guard<boost::mutex> lock(mutex_);
    requests_.push_back(r);
    wake_.notify_all();
    return true;
}

void AsyncImporter::CancelRead(const uint8_t* request) {
    const void* format = Read(request, req::kFormat);
    if (format == nullptr) return;
    const RequestKey key{TimeToFrame(Read(request, req::kTime)),    Read(format, rec::FrameFormat::kWidth),
                         Read(format, rec::FrameFormat::kHeight),   Read(format, rec::FrameFormat::kPixelFormat),
                         clipId_, ColorSpaceOf(Read(request, req::kColourSpace))};
    // Holding the manager's locks and the own mutex together keeps the reader thread from moving
    // the request out of the queue and into staging between the two removals, where it would
    // escape both.
    Manager().LockAll();
    {
        boost::lock_guard<boost::mutex> lock(mutex_);
        Manager().CancelRequest(key, this);
        requests_.remove_if([&](const FrameRequest& r) { return r.Key() == key; });
    }
    Manager().UnlockAll();
}

void AsyncImporter::FlushReads() {
    Manager().LockAll();
    {
        boost::lock_guard<boost::mutex> lock(mutex_);
        Manager().FlushImporter(clipId_, this);
        requests_.remove_if([&](const FrameRequest& r) { return r.clipId == clipId_; });
    }
    Manager().UnlockAll();
}

// Looks for a finished frame first, then for a recorded failure. If there is neither and the
// request is not yet in the work list, its staged entry is promoted, and the answer is not ready.
// The key must be built from the same fields as in InitiateRead, or nothing matches.
int32_t AsyncImporter::GetFrame(void* record) {
    namespace g = rec::AsyncGetFrame;
    uint64_t* out = Read(record, g::kFrameSlot);
    const void* format = Read(record, g::kFormat);
    if (out == nullptr) return kFailed;
    *out = 0;
    if (format == nullptr) return kFailed;
    const FinishedFrame key =
        MakeRequestKey(clipId_, TimeToFrame(Read(record, g::kTime)), Read(format, rec::FrameFormat::kWidth),
                       Read(format, rec::FrameFormat::kHeight), Read(format, rec::FrameFormat::kPixelFormat), 0,
                       ColorSpaceOf(Read(record, g::kColourSpace)));
    RequestManager& manager = Manager();
    int32_t result = kNotReady;
    manager.LockAll();
    if (const uint64_t handle = manager.TakeFinishedFrame(key.key, this); handle != 0) {
        *out = handle;
        result = kOk;
    } else if (manager.TakeFailedRequest(key.key, this)) {
        result = kFailed;
    } else if (!manager.IsInWorkList(key.key, this)) {
        manager.PromoteStagedRequest(key.key, this);
    }
    manager.UnlockAll();
    return result;
}

// The caller holds the lock, which is given up while waiting. New requests signal the same
// condition, so the loop goes back to waiting for the time left; only the deadline or a cleared
// running flag ends it.
void AsyncImporter::Pause(boost::unique_lock<boost::mutex>& lock, std::chrono::milliseconds delay) {
    const auto until = std::chrono::steady_clock::now() + delay;
    while (running_) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return;
        // Rounds the wait up: with 400 ns left the cast gives 0, and the added microsecond
        // prevents a busy loop.
        wake_.wait_for(lock, boost::chrono::microseconds(
                                 std::chrono::duration_cast<std::chrono::microseconds>(left).count() + 1));
    }
}

void AsyncImporter::ReaderThread() {
    RequestManager& manager = Manager();
    boost::unique_lock<boost::mutex> lock(mutex_);
    while (running_) {
        if (requests_.empty()) {
            // The running flag is tested under this mutex before the wait, and the close
            // signals under it: the wake-up cannot be lost.
            wake_.wait(lock);
            continue;
        }
        // Works on a copy, because the entry may be cancelled and erased while the mutex is
        // released for the slow read.
        FrameRequest request = requests_.front();
        lock.unlock();

        bool read = false;
        try {
            // The file is opened on first need, and again after a failure to open it.
            if (file_.IsHandleValid() || file_.Open(path_, 0))
                read = ReadPictureElementOf(*clip_, request.frame, request.element, file_);
        } catch (const std::exception&) {
            read = false;
        }

        if (read) {
            // The own mutex was released before the read, so the manager's locks can be taken
            // first here as the lock order demands.
            manager.LockWork();
            manager.LockStaging();
            lock.lock();
            // The search goes by serial: a cancelled request is gone, and an equal one queued
            // since has another number and must be read for itself.
            const auto it = std::find_if(requests_.begin(), requests_.end(),
                                         [&](const FrameRequest& r) { return r.serial == request.serial; });
            if (it != requests_.end()) {
                request.clipId = clipId_;
                try {
                    // Staged first and erased after, so an exception from staging leaves the
                    // request queued.
                    manager.AddStagedRequest(request);
                    requests_.erase(it);
                    manager.WakeWorker();
                } catch (const std::exception&) {
                    // No room to stage it: it stays queued and is read again.
                }
            }
            // Released in the reverse order of taking.
            lock.unlock();
            manager.UnlockStaging();
            manager.UnlockWork();
            lock.lock();
            continue;
        }

        lock.lock();
        auto it = std::find_if(requests_.begin(), requests_.end(),
                               [&](const FrameRequest& r) { return r.serial == request.serial; });
        if (it == requests_.end()) continue;  // cancelled meanwhile
        // The count is kept in the queue entry, not the copy, so it survives to the next round.
        // The entry also stays at the front, so later requests wait behind it during the pause.
        if (++it->attempts < RequestManager::kMaxAttempts) {
            Pause(lock, RequestManager::RetryDelay(it->attempts));
            continue;
        }
        // Failed for good: the next get-frame for it answers 2. The manager's lists come
        // before the own mutex in the lock order.
        lock.unlock();
        manager.LockAll();
        lock.lock();
        // Searched again because the mutex was open for a moment and a cancel or flush may have
        // removed the entry.
        it = std::find_if(requests_.begin(), requests_.end(),
                          [&](const FrameRequest& r) { return r.serial == request.serial; });
        if (it != requests_.end()) {
            try {
                manager.AddFailedRequest(it->Key(), this);
                requests_.erase(it);
            } catch (const std::exception&) {
            }
        }
        lock.unlock();
        manager.UnlockAll();
        lock.lock();
    }
    lock.unlock();
    file_.Close();
}

// Operations of the asynchronous entry point.

bool AsyncInitiateRead(void* importer, const uint8_t (&request)[96]) {
    // The pointer is cast unchecked in all of these functions, so it must be one that was made as
    // an AsyncImporter.
    return static_cast<AsyncImporter*>(importer)->InitiateRead(request);
}

void AsyncCancelRead(void* importer, void* request) {
    static_cast<AsyncImporter*>(importer)->CancelRead(static_cast<const uint8_t*>(request));
}

void AsyncFlushReads(void* importer) { static_cast<AsyncImporter*>(importer)->FlushReads(); }

int32_t AsyncGetFrame(void* importer, void* record) { return static_cast<AsyncImporter*>(importer)->GetFrame(record); }

void AsyncDestroy(void* importer) { HostDelete(static_cast<AsyncImporter*>(importer)); }

// The asynchronous importer of one open clip: its own request list, its own reading
// thread and file, and the format data it registers with the request manager.
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include "F65FileReader.h"
#include "RequestManager.h"

class SMDKParser;

class AsyncImporter {
public:
    AsyncImporter(const boost::shared_ptr<SMDKParser>& clip, uint32_t clipId);
    // Stops and joins the reading thread, unregisters (the clip stays registered for its
    // other importers), removes this importer's requests from every list and frees the copies.
    ~AsyncImporter();
    AsyncImporter(const AsyncImporter&) = delete;
    AsyncImporter& operator=(const AsyncImporter&) = delete;

    // False when the path or metadata copy or the reading thread could not be had: such
    // an importer could never deliver a frame.
    bool IsReady() const { return ready_; }

    // request: the host's record from its byte 12 on.
    bool InitiateRead(const uint8_t* request);
    void CancelRead(const uint8_t* request);
    void FlushReads();
    // 0 with the frame written through the record's output pointer; 3 not ready; 2 once
    // for a request that failed for good. 0 is written there unless a frame is delivered.
    int32_t GetFrame(void* record);

    uint32_t TimeToFrame(int64_t time) const;
    void SetClip(const boost::shared_ptr<SMDKParser>& clip) { clip_ = clip; }
    void SetClipId(uint32_t clipId) { clipId_ = clipId; }
    uint32_t GetClipId() const { return clipId_; }

private:
    void ReaderThread();
    uint32_t ColorSpaceOf(const uint32_t* override) const;
    // Waits up to the delay, or until closed; the own mutex is held.
    void Pause(boost::unique_lock<boost::mutex>& lock, std::chrono::milliseconds delay);

    boost::shared_ptr<SMDKParser> clip_;
    bool running_ = false;  // guarded by the own mutex
    boost::thread* thread_ = nullptr;
    boost::condition_variable wake_;
    std::list<FrameRequest> requests_;
    boost::mutex mutex_;
    uint32_t clipId_;
    F65FileReader file_;
    char* path_ = nullptr;
    ImporterFormatData format_;
    bool registered_ = false;
    bool ready_ = false;
};

/*
 * Routes the host's numbered import requests to the functions that carry them out. GuardedImport
 * and GuardedAsyncImport wrap the two dispatchers and turn any exception into kFailed, so none
 * crosses into the host. DispatchImport covers the importer itself, answering small requests with
 * the local helpers and passing the others to handlers, while DispatchAsyncImport covers an
 * asynchronous importer's read queue. The meaning of the untyped parameters depends on the
 * selector, so each case must read them in its own layout.
 */
#include "ImportDispatch.h"

#include <cstring>

#include "ColorSpacePreference.h"
#include "OsServices.h"
#include "SelectorHandlers.h"
#include "hostapi/importer.h"
#include "zelcore/HostError.h"

using namespace hostapi;

namespace {

// Null is accepted because there is then no reader to close; CloseFile answers kFailed for it
// instead. Quieting keeps the record usable, closing destroys it.
int32_t QuietFile(void* param2) {
    if (param2 != nullptr) QuietFileRecord(param2);
    return kOk;
}

int32_t CloseFile(void* param2) {
    if (param2 == nullptr) return kFailed;
    CloseFileRecord(param2);
    return kOk;
}

int32_t GetIndPixelFormat(void* param1, void* param2) {
    // The host passes a plain index in the pointer argument, so it is converted and never
    // dereferenced.
    const auto index = reinterpret_cast<intptr_t>(param1);
    // The host counts the index up until it is told to stop: 0 gives the 8-bit format, 1 the float
    // one, and 2 answers kNoMoreFormats with the output record untouched. A further format needs
    // its own index before that last branch.
    uint32_t format;
    if (index == 0)
        format = kBgrx8;
    else if (index == 1)
        format = kBgrx32f;
    else
        return kNoMoreFormats;
    Write(param2, rec::PixelFormat::kFormat, format);
    return kOk;
}

// One selector serves both operations, chosen by the record's move flag; either failure is
// reported as kCopyFailed.
int32_t SaveFile(void* param1) {
    const char16_t* source = Read(param1, rec::Save::kSource);
    const char16_t* destination = Read(param1, rec::Save::kDestination);
    const bool ok = Read(param1, rec::Save::kMove) != 0 ? os::MoveFile(source, destination)
                                                         : os::CopyFileNoReplace(source, destination);
    return ok ? kOk : kCopyFailed;
}

int32_t DeleteFile(void* param1) {
    return os::DeleteFile(Read(param1, rec::Delete::kPath)) ? kOk : kDeleteFailed;
}

int32_t PerformSourceSettingsCommand(void* param2) {
    // param2 points to a pointer to the value, so two steps are needed to reach the host's
    // integer. Both pointers must be valid, as neither is tested.
    uint32_t* value = *static_cast<uint32_t**>(param2);
    *value = ColorSpacePreference;
    return kOk;
}

}  // namespace

// Handlers share the same three arguments, while the helpers above take only those they use. A
// selector without a case answers kUnhandled rather than a failure, which tells the host that the
// request is not supported.
int32_t DispatchImport(uint32_t selector, void* stdParams, void* param1, void* param2) {
    switch (selector) {
        case imInit: return HandleInit(stdParams, param1, param2);
        case imShutdown: return HandleShutdown(stdParams, param1, param2);
        case imQuietFile: return QuietFile(param2);
        case imCloseFile: return CloseFile(param2);
        case imAnalysis: return HandleAnalysis(stdParams, param1, param2);
        case imGetIndFormat: return HandleGetIndFormat(stdParams, param1, param2);
        case imImportAudio7: return HandleImportAudio7(stdParams, param1, param2);
        case imGetIndPixelFormat: return GetIndPixelFormat(param1, param2);
        // Answered by a constant alone; no parameter is read.
        case imGetSupports8: return kSupports;
        case imGetInfo8: return HandleGetInfo8(stdParams, param1, param2);
        case imGetPrefs8: return HandleGetPrefs8(stdParams, param1, param2);
        case imOpenFile8: return HandleOpenFile8(stdParams, param1, param2);
        case imSaveFile8: return SaveFile(param1);
        case imDeleteFile8: return DeleteFile(param1);
        case imGetPreferredFrameSize: return HandleGetPreferredFrameSize(stdParams, param1, param2);
        case imCreateAsyncImporter: return HandleCreateAsyncImporter(stdParams, param1, param2);
        case imGetSourceVideo: return HandleGetSourceVideo(stdParams, param1, param2);
        case imGetTimeInfo8: return HandleGetTimeInfo8(stdParams, param1, param2);
        case imPerformSourceSettingsCommand: return PerformSourceSettingsCommand(param2);
        default: return kUnhandled;
    }
}

// record has a different shape per selector: queue and cancel find the importer inside a request
// record, get-frame uses a layout of its own, and flush and close receive the importer itself as
// record.
int32_t DispatchAsyncImport(uint32_t selector, void* record) {
    namespace r = rec::AsyncRequest;
    switch (selector) {
        case kAsyncQueue: {
            // A copy, so that the host may reuse its record as soon as the call returns.
            uint8_t request[r::kRequestSize];
            std::memcpy(request, static_cast<const uint8_t*>(record) + r::kRequest, sizeof request);
            // A read that could not be started is reported as kNotReady, not as a failure.
            return AsyncInitiateRead(Read(record, r::kImporter), request) ? kOk : kNotReady;
        }
        case kAsyncCancel:
            // Passes the request inside the host's record directly, without the copy that queueing
            // makes.
            AsyncCancelRead(Read(record, r::kImporter), static_cast<uint8_t*>(record) + r::kRequest);
            return kOk;
        case kAsyncFlush:
            AsyncFlushReads(record);
            return kOk;
        case kAsyncGetFrame:
            return AsyncGetFrame(Read(record, rec::AsyncGetFrame::kImporter), record);
        case kAsyncClose:
            // The importer is gone after this, so the host must send no further request with the
            // same pointer.
            AsyncDestroy(record);
            return kOk;
        default:
            return kAsyncUnhandled;
    }
}

// The function is noexcept, so an exception that got past these handlers would end the whole host
// process. The catch-all is what keeps that promise for library exceptions such as std::bad_alloc.
int32_t GuardedImport(uint32_t selector, void* stdParams, void* param1, void* param2) noexcept {
    try {
        return DispatchImport(selector, stdParams, param1, param2);
    } catch (const zelcore::HostError&) {
        return kFailed;
    } catch (...) {
        return kFailed;
    }
}

// The same barrier for the asynchronous entry. The caller sees only kFailed, whichever exception
// was thrown.
int32_t GuardedAsyncImport(uint32_t selector, void* record) noexcept {
    try {
        return DispatchAsyncImport(selector, record);
    } catch (const zelcore::HostError&) {
        return kFailed;
    } catch (...) {
        return kFailed;
    }
}

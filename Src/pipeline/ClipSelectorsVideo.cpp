// imGetPreferredFrameSize, imCreateAsyncImporter and imGetSourceVideo: the selectors that
// reach the development instances and the asynchronous path.

#include <dlfcn.h>

#include "AsyncImporter.h"
#include "ClipSelectors.h"
#include "ColorSpacePreference.h"
#include "DecoderPool.h"
#include "F65AcquisitionMetadata.h"
#include "F65ImporterFileRecord.h"
#include "F65SMDKMetadataHandler.h"
#include "ImportDispatch.h"
#include "ModuleInit.h"
#include "ReaderMemory.h"
#include "RequestManager.h"
#include "SMDKParser.h"
#include "SMDKParserRegistry.h"
#include "SelectorHandlers.h"
#include "hostapi/importer.h"

using namespace hostapi;

namespace {

int32_t InternalAsyncEntry(uint32_t selector, void* record) noexcept { return GuardedAsyncImport(selector, record); }

// The module's exported asynchronous entry point; in a program that links the module's
// code directly, the same dispatcher under another name.
AsyncImportEntryFn ModuleAsyncEntry() {
    static const AsyncImportEntryFn entry = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&InternalAsyncEntry), &info) != 0 && info.dli_fname != nullptr) {
            if (void* self = dlopen(info.dli_fname, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
                void* symbol = dlsym(self, "xAsyncImportEntry");
                dlclose(self);
                if (symbol != nullptr) return reinterpret_cast<AsyncImportEntryFn>(symbol);
            }
        }
        return static_cast<AsyncImportEntryFn>(&InternalAsyncEntry);
    }();
    return entry;
}

// imInit starts one worker per pooled instance, imShutdown stops them.
struct WorkerHooks {
    WorkerHooks() {
        LifecycleHooks& hooks = ModuleLifecycleHooks();
        hooks.startWorkers = [](uint32_t count) { RequestManager::Instance().StartWorkers(count); };
        hooks.stopWorkers = [] { RequestManager::Instance().StopWorkers(); };
    }
} gWorkerHooks;

// Configures a borrowed instance for the clip unless it already serves it; false when the
// clip's metadata cannot be copied.
bool ServeClip(F65Decoder& decoder, const SMDKParser& parser, uint32_t clipId) {
    if (decoder.GetOwnerId() == clipId) return true;
    F65AcquisitionMetadata* metadata = nullptr;
    if (!parser.CopyAcquisitionMetadata(metadata)) return false;
    const F65SMDKMetadataHandler& md = *parser.GetMetadataHandler();
    decoder.Configure(metadata, parser.GetCameraModel(), md.IsHighFrameRate(), md.IsRawHQ(), parser.Is2048x1080());
    decoder.SetOwnerId(clipId);
    HostDelete(metadata);
    return true;
}

}  // namespace

int32_t HandleGetPreferredFrameSize(void*, void* param1, void*) {
    namespace r = rec::FrameSize;
    BorrowedDecoder borrowed(TheDecoderPool());
    if (!borrowed) return kFailed;
    const int32_t index = Read(param1, r::kIndex);
    if (index < 0 || index > 4) return kOutOfRange;
    // The sizes depend on the clip's camera and frame size: those of the clip just described.
    const uint32_t clipId = LastDescribedClip();
    const boost::shared_ptr<SMDKParser> parser = SMDKParserRegistry::GetParser(clipId);
    if (parser && parser->GetMetadataHandler()) ServeClip(*borrowed, *parser, clipId);
    FrameSizeMode mode;
    borrowed->GetFrameSize(uint32_t(index), &mode);
    Write(param1, r::kWidth, mode.width);
    Write(param1, r::kHeight, mode.height);
    return index == 4 ? kOk : kMoreSizes;
}

int32_t HandleCreateAsyncImporter(void*, void* param1, void*) {
    namespace r = rec::CreateAsync;
    const auto* record = static_cast<const F65ImporterFileRecord*>(Read(param1, r::kPrivate));
    if (record == nullptr) return kFailed;
    const boost::shared_ptr<SMDKParser> parser = SMDKParserRegistry::GetParser(record->clipId);
    if (!parser) return kFailed;
    // Without a worker (none could be started) no request would ever develop.
    if (RequestManager::Instance().WorkerCount() == 0) return kFailed;
    Write(param1, r::kEntry, ModuleAsyncEntry());
    AsyncImporter* importer = HostNew<AsyncImporter>(parser, record->clipId);
    if (importer == nullptr) return kFailed;
    importer->SetClipId(record->clipId);
    if (!importer->IsReady()) {
        // It could never deliver a frame; the host hears so now, not at every get-frame.
        HostDelete(importer);
        return kFailed;
    }
    Write(param1, r::kImporter, static_cast<void*>(importer));
    return kOk;
}

int32_t HandleGetSourceVideo(void*, void*, void* param2) {
    namespace r = rec::SourceVideo;
    auto* record = static_cast<F65ImporterFileRecord*>(Read(param2, r::kPrivate));
    if (record == nullptr) return kFailed;
    uint64_t* slot = Read(param2, r::kFrameSlot);
    const void* format = Read(param2, r::kFormat);
    if (slot == nullptr) return kFailed;
    *slot = 0;
    const boost::shared_ptr<SMDKParser> parser = SMDKParserRegistry::GetParser(record->clipId);
    if (!parser || !parser->GetMetadataHandler() || format == nullptr) return kFailed;
    const uint32_t frame = TimeToFrame(record, Read(param2, r::kTime));

    BorrowedDecoder borrowed(TheDecoderPool());
    if (!borrowed) return kFailed;
    F65Decoder& decoder = *borrowed;
    if (!ServeClip(decoder, *parser, record->clipId)) return kFailed;

    F65EssenceBuffer element(16);
    if (!ReadPictureElementOf(*parser, frame, element, record->reader)) return kFailed;

    const uint32_t* override = Read(param2, r::kColourSpace);
    const uint32_t colorSpace = override != nullptr ? *override : ColorSpacePreference;
    FinishedFrame finished = MakeRequestKey(record->clipId, frame, Read(format, rec::FrameFormat::kWidth),
                                            Read(format, rec::FrameFormat::kHeight),
                                            Read(format, rec::FrameFormat::kPixelFormat), 0, colorSpace);
    if (!decoder.SetColorSpace(colorSpace)) return kFailed;
    const uint32_t result = decoder.DecodeFrame(element, &finished);
    if (result != 0) return int32_t(result);
    *slot = finished.hostFrame;
    return kOk;
}

/*
 * Turns compressed camera frames into host frames through the development library. Two byte
 * records drive it: the settings, and the decode parameters, which are kept separately and copied
 * into the settings before the library reads them. Configuration methods compare new values with
 * stored ones and mark the instance dirty on a change; DecodeFrame then reinitialises the library
 * before processing. A decode goes from the essence bytes to a 16-bit temporary host frame, and
 * from there through the row conversion into the destination frame. Settings and library state are
 * shared by all these methods without a lock, so one instance serves one thread at a time.
 */
#include "F65Decoder.h"

#include <cstring>
#include <new>

#include <sonyrawdev/SonyRawDev.h>

#include "F65AcquisitionMetadata.h"
#include "FrameConversion.h"
#include "HostSuites.h"
#include "RecordBytes.h"

namespace {

namespace S = SonyRawDevSettings;

using record_bytes::Get;
using record_bytes::Put;

// The attributes record is read at two places: width at offset 16 and height at offset 28.
constexpr uint32_t kAttributesSize = 56;
constexpr uint32_t kOutputBufferSize = 40;

// Disposes a host frame unless released.
struct FrameGuard {
    // Zero means there is nothing to dispose, so clearing the handle is how ownership is passed
    // on.
    hostapi::FrameHandle frame = 0;
    ~FrameGuard() {
        if (frame != 0) HostSuites::DisposeMPix(frame);
    }
};

}  // namespace

// Models 2 to 4 start at 16, 32 and 48 and add 1 for 2048x1080, so model 3 at that size gives 33.
// The high frame rate flag counts for model 1 only. An unknown model gets 0, the same code as
// model 1 at normal rate.
uint32_t CameraCodeFor(uint32_t model, bool highFrameRate, bool is2048x1080) {
    switch (model) {
    case 1: return highFrameRate ? 1 : 0;
    case 2: return is2048x1080 ? 17 : 16;
    case 3: return is2048x1080 ? 33 : 32;
    case 4: return is2048x1080 ? 49 : 48;
    default: return 0;
    }
}

void QuerySonyRawDevErrorText(const char* /*operation*/, SonyRawDev* instance) {
    if (instance == nullptr || instance->ops == nullptr) return;
    char text[256] = {};
    instance->ops->getErrorText(instance, text, sizeof text);
}

void ReportSonyRawDevError(const char* operation, SonyRawDev* instance, uint32_t /*code*/) {
    QuerySonyRawDevErrorText(operation, instance);
}

// The destructor is called by hand because the block goes back to the host's allocator, not to
// operator delete. The decoder must therefore have been constructed in memory from that allocator.
void DestroyF65Decoder(F65Decoder* decoder) {
    if (decoder == nullptr) return;
    decoder->~F65Decoder();
    HostSuites::Free(decoder);
}

F65Decoder::F65Decoder(uint32_t deviceKind) {
    library_ = createSonyRawDev();
    dirty_ = 0;
    ownerId_ = kNoOwner;
    // Reset clears the part of the settings that holds the GPU flag, so the flag has to be set
    // after it.
    Reset();
    settings_[S::kGpuFlag] = deviceKind == 2 ? 1 : 0;
    for (uint32_t i = 0; i < kFrameSizeCount; ++i) sizes_[i].modeId = kModeIds[i];
    QueryFrameSizes();
}

F65Decoder::~F65Decoder() {
    // This body runs before the members are destroyed, so the library instance goes while device_,
    // whose context and device handles the settings carry, still exists.
    if (library_ != nullptr) destroySonyRawDev(library_);
}

// Writes into the mutable settings_ although it is const. It has to run after the last parameter
// change and before a library call that takes the settings, or the library sees old parameters.
// The 400 bytes from offset 64 fill the 464-byte record exactly.
void F65Decoder::SyncParameters() const {
    std::memcpy(settings_ + S::kDecodeParameters, parameters_.Data(), F65DecodeParameters::kSize);
}

const uint8_t* F65Decoder::GetSettings() const {
    SyncParameters();
    return settings_;
}

// Gives back 2 whatever the library's code was, so DecodeFrame can return the result directly.
uint32_t F65Decoder::Fail(const char* operation, int32_t code) {
    ReportSonyRawDevError(operation, library_, uint32_t(code));
    return 2;
}

// All sizes are zeroed first, so after a failed query the earlier modes keep their new sizes and
// the remaining ones stay 0, which FindFrameSize skips. The loop leaves the last mode id it asked
// for in the settings; DecodeFrame writes its own before decoding.
void F65Decoder::QueryFrameSizes() {
    for (FrameSizeMode& m : sizes_) m.width = m.height = 0;
    if (library_ == nullptr) return;
    for (uint32_t i = 0; i < kFrameSizeCount; ++i) {
        Put<uint32_t>(settings_, S::kModeId, kModeIds[i]);
        SyncParameters();
        uint8_t attributes[kAttributesSize] = {};
        const int32_t rc = library_->ops->getAttribute(library_, settings_, attributes);
        if (rc != 0) {
            Fail("getAttribute", rc);
            return;
        }
        sizes_[i].width = Get<uint32_t>(attributes, 16);
        sizes_[i].height = Get<uint32_t>(attributes, 28);
    }
}

// Clears the 64 bytes in front of the decode parameters and leaves parameters_ as it is. Camera
// code, RAW HQ flag, GPU flag and the context and device handles are lost, so Initialize has to
// run again before the settings name a device.
void F65Decoder::Reset() {
    const F65AcquisitionMetadata defaults;
    std::memset(settings_, 0, S::kDecodeParameters);
    Put<uint32_t>(settings_, S::kWhiteBalance, defaults.GetWhiteBalance());
    Put<uint32_t>(settings_, S::kAutoWhiteBalanceMode, defaults.GetAutoWhiteBalanceMode());
    Put<uint32_t>(settings_, 28, 2);
    Put<uint32_t>(settings_, 32, 1);
    Put<uint32_t>(settings_, 40, 4);
}

// In processor mode no device is selected; the handles device_ holds at that moment are stored.
// Otherwise the GPU of that index is tried first, and only index 0 falls back to an OpenCL
// processor device. Index 1 without a GPU answers 0 and leaves the stored handles alone. The GPU
// flag is not touched on any path.
uint32_t F65Decoder::Initialize(uint32_t index, bool processorMode) {
    if (processorMode) {
        Put<uint64_t>(settings_, S::kContext, reinterpret_cast<uint64_t>(device_.GetContext()));
        Put<uint64_t>(settings_, S::kDevice, reinterpret_cast<uint64_t>(device_.GetDeviceId()));
        return 1;
    }
    if (device_.SelectGPUDevice(index)) {
        Put<uint64_t>(settings_, S::kContext, reinterpret_cast<uint64_t>(device_.GetContext()));
        Put<uint64_t>(settings_, S::kDevice, reinterpret_cast<uint64_t>(device_.GetDeviceId()));
        return 2;
    }
    if (index == 0 && device_.SelectCPUDevice(0)) {
        Put<uint64_t>(settings_, S::kContext, reinterpret_cast<uint64_t>(device_.GetContext()));
        Put<uint64_t>(settings_, S::kDevice, reinterpret_cast<uint64_t>(device_.GetDeviceId()));
        return 1;
    }
    return 0;
}

void F65Decoder::ClearGPUFlag() { settings_[S::kGpuFlag] = 0; }
bool F65Decoder::GetGPUFlag() const { return settings_[S::kGpuFlag] != 0; }

void F65Decoder::Configure(const F65AcquisitionMetadata* metadata, uint32_t model, bool highFrameRate, bool rawHQ,
                           bool is2048x1080) {
    SetCameraMode(model, highFrameRate, rawHQ, is2048x1080);
    // Without metadata the recorded settings of the previous configuration stay in force.
    if (metadata != nullptr) ApplyAcquisitionMetadata(*metadata);
}

void F65Decoder::SetCameraMode(uint32_t model, bool highFrameRate, bool rawHQ, bool is2048x1080) {
    const uint32_t code = CameraCodeFor(model, highFrameRate, is2048x1080);
    const uint32_t hq = rawHQ ? 1 : 0;
    // The RAW HQ flag is stored before the camera code, so a size query caused by a new code
    // already carries the new flag. A change of this flag alone marks the instance dirty but does
    // not query the sizes.
    if (hq != Get<uint32_t>(settings_, S::kRawHQ)) {
        Put<uint32_t>(settings_, S::kRawHQ, hq);
        dirty_ = 1;
    }
    if (code != Get<uint32_t>(settings_, S::kCameraCode)) {
        Put<uint32_t>(settings_, S::kCameraCode, code);
        dirty_ = 1;
        // The library's sizes depend on the camera code: ask again for this clip's.
        QueryFrameSizes();
    }
}

// Values are compared one by one so that a clip with the same settings does not cost a library
// restart: a single difference sets dirty_, and the next DecodeFrame then uninitialises and
// initialises the library.
void F65Decoder::ApplyAcquisitionMetadata(const F65AcquisitionMetadata& md) {
    const uint32_t wb = md.GetWhiteBalance();
    if (wb != Get<uint32_t>(settings_, S::kWhiteBalance)) {
        Put<uint32_t>(settings_, S::kWhiteBalance, wb);
        parameters_.SelectColorMatrix(wb, 0);
        dirty_ = 1;
    }
    const uint32_t awb = md.GetAutoWhiteBalanceMode();
    if (awb != Get<uint32_t>(settings_, S::kAutoWhiteBalanceMode)) {
        Put<uint32_t>(settings_, S::kAutoWhiteBalanceMode, awb);
        // The white balance read back here is the one stored just above, so the matrix follows
        // both new values.
        parameters_.SelectColorMatrix(Get<uint32_t>(settings_, S::kWhiteBalance), awb);
        dirty_ = 1;
    }
    if (md.GetExposureIndex() != parameters_.GetExposureIndex()) {
        parameters_.SetExposureIndex(md.GetExposureIndex());
        dirty_ = 1;
    }
    if (md.GetISOSensitivity() != parameters_.GetISOSensitivity()) {
        parameters_.SetISOSensitivity(md.GetISOSensitivity());
        dirty_ = 1;
    }
    // The record keeps the codes in 32 bits, so the stored one is narrowed to 16 for the
    // comparison. The tone range follows later, in GetLevels.
    if (md.GetRawBlackCode() != uint16_t(parameters_.GetRawBlackCode())) {
        parameters_.SetRawBlackCode(md.GetRawBlackCode());
        dirty_ = 1;
    }
    if (md.GetRawWhiteCode() != uint16_t(parameters_.GetRawWhiteCode())) {
        parameters_.SetRawWhiteCode(md.GetRawWhiteCode());
        dirty_ = 1;
    }
    const std::vector<smdk::Binary16> cdl = md.GetAscCdl();
    std::vector<float> values;
    bool differs = false;
    // Half floats convert to float exactly, so an unchanged value compares equal to the stored
    // one. An empty list changes nothing, and a short one touches only the entries it has.
    for (size_t i = 0; i < cdl.size() && i < 10; ++i) {
        values.push_back(cdl[i].ToFloat());
        if (values.back() != parameters_.GetCDL(uint32_t(i))) differs = true;
    }
    if (differs) {
        parameters_.SetCDL(values);
        dirty_ = 1;
    }
}

bool F65Decoder::SetColorSpace(uint32_t colorSpace) {
    // A host override outside 0..2 is refused and never stored.
    if (colorSpace > 2) return false;
    // dirty_ is not needed here, because DecodeFrame compares the colour space with the one it
    // last initialised for.
    return parameters_.SelectColorSpace(colorSpace);
}

void F65Decoder::GetFrameSize(uint32_t i, FrameSizeMode* mode) const {
    if (i < kFrameSizeCount && mode != nullptr) *mode = sizes_[i];
}

// Entries of width 0 were not answered by the library and never match, so a request for 0 x 0
// fails too. With a null mode this is a plain test for support.
bool F65Decoder::FindFrameSize(uint32_t width, uint32_t height, FrameSizeMode* mode) const {
    for (const FrameSizeMode& m : sizes_) {
        if (m.width != 0 && m.width == width && m.height == height) {
            if (mode != nullptr) *mode = m;
            return true;
        }
    }
    return false;
}

uint32_t F65Decoder::DecodeFrame(F65EssenceBuffer element, FinishedFrame* request) {
    if (request == nullptr || library_ == nullptr) return 2;
    // Cleared first, so each later failure return leaves the request without a frame.
    request->hostFrame = 0;
    const uint8_t* data = element.Data();
    const uint32_t size = element.Size();
    const uint32_t width = request->key.width, height = request->key.height;
    const uint32_t format = request->key.pixelFormat;

    // Has to precede the copy of the parameters into the settings. The temporary frame is 16-bit
    // in either case; the format changes what the library is told, and a change from the last
    // decode forces a restart below.
    if (format == kPixelFormatBgrx32f) parameters_.SetOutputFormat(4);
    else if (format == kPixelFormatBgrx8) parameters_.SetOutputFormat(5);

    FrameSizeMode mode;
    if (!FindFrameSize(width, height, &mode)) return 2;

    const hostapi::HostRect bounds{0, 0, int32_t(width), int32_t(height)};
    // The guards dispose both frames on every return; only the success path takes the destination
    // out of its guard.
    FrameGuard temporary, destination;
    if (HostSuites::CreateMPix(&temporary.frame, 2, kPixelFormatBgrx16, &bounds) != 0) return 2;
    if (HostSuites::CreateMPix(&destination.frame, 2, format, &bounds) != 0) return 2;
    void* tempPixels = nullptr;
    void* destPixels = nullptr;
    int32_t tempRowBytes = 0, destRowBytes = 0;
    hostapi::HostRect tempBounds{};
    if (HostSuites::GetMPixPixels(temporary.frame, 2, &tempPixels) != 0 ||
        HostSuites::GetMPixPixels(destination.frame, 2, &destPixels) != 0 ||
        HostSuites::GetMPixRowBytes(temporary.frame, &tempRowBytes) != 0 ||
        HostSuites::GetMPixRowBytes(destination.frame, &destRowBytes) != 0 ||
        HostSuites::GetMPixBounds(temporary.frame, &tempBounds) != 0 || tempPixels == nullptr || destPixels == nullptr)
        return 2;

    Put<uint32_t>(settings_, S::kModeId, mode.modeId);
    // Four 16-bit channels make 8 bytes a pixel: 4096 x 2160 needs 70778880. Computed in 64 bits
    // so that the INT32_MAX test sees the true value.
    const int64_t needed = int64_t(width) * int64_t(height) * 8;
    uint64_t tempSize = 0;
    // The library gets an address and a byte count but no row stride, so the temporary frame must
    // be packed without padding: its size has to equal the need exactly.
    if (int64_t(tempBounds.bottom) * int64_t(tempRowBytes) < needed || needed > INT32_MAX ||
        HostSuites::GetMPixSize(temporary.frame, &tempSize) != 0 || tempSize != uint64_t(needed))
        return 2;

    uint8_t output[kOutputBufferSize] = {};
    Put<uint64_t>(output, 0, reinterpret_cast<uint64_t>(tempPixels));
    Put<uint32_t>(output, 24, uint32_t(needed));

    SyncParameters();
    uint8_t attributes[kAttributesSize] = {};
    if (const int32_t rc = library_->ops->getAttribute(library_, settings_, attributes)) return Fail("getAttribute", rc);
    // The size is asked again for the current settings and must match the one the temporary frame
    // was made for, or the output would not fit it.
    if (Get<uint32_t>(attributes, 16) != mode.width || Get<uint32_t>(attributes, 28) != mode.height) return 2;

    const uint32_t outputFormat = parameters_.GetOutputFormat();
    const uint32_t colorSpace = parameters_.GetColorSpace();
    const bool initialized = library_->ops->isInitialized(library_) != 0;
    // The library is restarted when its mode, output format, colour space or a dirty setting
    // differs from what it was initialised with, or when it reports itself uninitialised.
    // Consecutive frames of one clip normally skip this.
    if (!everInitialized_ || mode.modeId != lastModeId_ || outputFormat != lastOutputFormat_ || !initialized ||
        dirty_ != 0 || colorSpace != lastColorSpace_) {
        if (initialized) library_->ops->uninitialize(library_);
        everInitialized_ = true;
        lastModeId_ = mode.modeId;
        lastOutputFormat_ = outputFormat;
        lastColorSpace_ = colorSpace;
        if (const int32_t rc = library_->ops->initialize(library_, settings_)) return Fail("initialize", rc);
        // Reached only when initialize succeeds, so a pending change stays marked after a failure.
        dirty_ = 0;
    }

    if (const int32_t rc = library_->ops->process(library_, data, size, output)) return Fail("process", rc);
    // The library has consumed the input by now; data points into the element and must not be used
    // from here on.
    element.Reset();

    // GetLevels refreshes the tone bounds if a code has changed. The exposure index and
    // sensitivity go along as floats, and the conversion forms its gain from them, not from the
    // gains in the record.
    const uint32_t converted = ConvertDecodedFrame(
        static_cast<const uint16_t*>(tempPixels), tempRowBytes, kPixelFormatBgrx16, destPixels, destRowBytes, format,
        width, height, float(parameters_.GetExposureIndex()), float(parameters_.GetISOSensitivity()),
        parameters_.GetLevels());
    if (converted != 0) return 2;
    request->hostFrame = destination.frame;
    // The request owns the frame now; without this the guard would dispose it on return.
    destination.frame = 0;
    return 0;
}

// One RAW development instance over the development library: its settings record, its
// decode parameters, the library's five frame sizes for the clip it is configured for and
// the clip it last served.
#pragma once

#include <cstdint>
#include <string>

#include "F65DecodeParameters.h"
#include "F65EssenceBuffer.h"
#include "FinishedFrame.h"
#include "OpenCLDevice.h"

struct SonyRawDev;
class F65AcquisitionMetadata;

struct FrameSizeMode {
    uint32_t modeId = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Offsets of the 464-byte settings record handed to the development library.
namespace SonyRawDevSettings {
inline constexpr uint32_t kSize = 464;
inline constexpr uint32_t kCameraCode = 4;
inline constexpr uint32_t kModeId = 8;
inline constexpr uint32_t kRawHQ = 12;
inline constexpr uint32_t kAutoWhiteBalanceMode = 16;
inline constexpr uint32_t kWhiteBalance = 20;
inline constexpr uint32_t kGpuFlag = 44;
inline constexpr uint32_t kContext = 48;
inline constexpr uint32_t kDevice = 56;
inline constexpr uint32_t kDecodeParameters = 64;
}  // namespace SonyRawDevSettings

// Camera code of the settings record for a camera model and the clip's format flags.
uint32_t CameraCodeFor(uint32_t model, bool highFrameRate, bool is2048x1080);

class F65Decoder {
public:
    static constexpr uint32_t kFrameSizeCount = 5;
    static constexpr uint32_t kModeIds[kFrameSizeCount] = {0x5100, 0x7100, 0x8100, 0x9100, 0xA100};
    static constexpr uint32_t kNoOwner = 0xFFFFFFFF;

    // deviceKind 2 sets the GPU flag.
    explicit F65Decoder(uint32_t deviceKind);
    ~F65Decoder();
    F65Decoder(const F65Decoder&) = delete;
    F65Decoder& operator=(const F65Decoder&) = delete;

    // Device choice: 1 processor (or an OpenCL processor device), 2 a GPU device, 0 none.
    uint32_t Initialize(uint32_t index, bool processorMode);
    void Reset();

    // Camera code, RAW HQ flag and, with metadata, the clip's recorded settings; the
    // frame sizes are asked of the library again when the camera code changes.
    void Configure(const F65AcquisitionMetadata* metadata, uint32_t model, bool highFrameRate, bool rawHQ,
                   bool is2048x1080);
    void SetCameraMode(uint32_t model, bool highFrameRate, bool rawHQ, bool is2048x1080);
    void ApplyAcquisitionMetadata(const F65AcquisitionMetadata& metadata);

    // False (nothing stored) for a value other than 0, 1 and 2.
    bool SetColorSpace(uint32_t colorSpace);

    // Develops the element into a new host frame of the request's size and pixel format,
    // put into request->hostFrame. 0, or 2 with no host frame left behind.
    uint32_t DecodeFrame(F65EssenceBuffer element, FinishedFrame* request);

    uint32_t GetOwnerId() const { return ownerId_; }
    void SetOwnerId(uint32_t id) { ownerId_ = id; }
    uint32_t GetIndex() const { return index_; }
    void SetIndex(uint32_t index) { index_ = index; }
    void ClearGPUFlag();
    bool GetGPUFlag() const;

    uint32_t GetFrameSizeCount() const { return kFrameSizeCount; }
    // Copies entry i (0 to 4); leaves *mode untouched otherwise.
    void GetFrameSize(uint32_t i, FrameSizeMode* mode) const;
    bool FindFrameSize(uint32_t width, uint32_t height, FrameSizeMode* mode) const;

    std::string GetDeviceName() const { return device_.GetDeviceName(); }
    std::string GetPlatformName() const { return device_.GetPlatformName(); }
    uint32_t GetRawBlackCode() const { return parameters_.GetRawBlackCode(); }
    uint32_t GetRawWhiteCode() const { return parameters_.GetRawWhiteCode(); }

    // The record the library reads (the decode parameters at its offset 64).
    const uint8_t* GetSettings() const;
    F65DecodeParameters& GetParameters() { return parameters_; }
    bool IsDirty() const { return dirty_ != 0; }
    // False when the development library gave no instance.
    bool HasLibrary() const { return library_ != nullptr; }

private:
    void QueryFrameSizes();
    void SyncParameters() const;
    uint32_t Fail(const char* operation, int32_t code);

    SonyRawDev* library_ = nullptr;
    uint8_t dirty_ = 0;
    uint32_t index_ = 0;
    uint32_t ownerId_ = kNoOwner;
    OpenCLDevice device_;
    alignas(8) mutable uint8_t settings_[SonyRawDevSettings::kSize] = {};
    F65DecodeParameters parameters_;
    FrameSizeMode sizes_[kFrameSizeCount];
    bool everInitialized_ = false;
    uint32_t lastModeId_ = 0;
    uint32_t lastOutputFormat_ = 0;
    uint32_t lastColorSpace_ = 0;
};

// Deleter of pooled instances: destructor, then HostSuites::Free.
void DestroyF65Decoder(F65Decoder* decoder);

// After a failed library call named operation: fetches the instance's error text into
// a 256-byte buffer. Neither the text nor the name goes any further (not shown, not
// logged): the host has no channel for it.
void QuerySonyRawDevErrorText(const char* operation, SonyRawDev* instance);
// The same for a failure answered with code (the code is not kept either).
void ReportSonyRawDevError(const char* operation, SonyRawDev* instance, uint32_t code);

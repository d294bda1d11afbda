// The OpenCL side of a development instance: finds the n-th device of a type across the
// platforms, creates a context for it and keeps the names. The OpenCL library is opened
// only when a search runs, so processor mode never loads it.
#pragma once

#include <cstdint>
#include <string>

class OpenCLDevice {
public:
    static constexpr uint32_t kDeviceTypeCPU = 2;
    static constexpr uint32_t kDeviceTypeGPU = 4;
    static constexpr uint32_t kMaxPlatforms = 5;
    static constexpr uint32_t kMaxDevices = 20;

    OpenCLDevice() = default;
    ~OpenCLDevice();
    OpenCLDevice(const OpenCLDevice&) = delete;
    OpenCLDevice& operator=(const OpenCLDevice&) = delete;

    // The n-th device of the type across the platforms, or null; keeps the names of the
    // device found.
    void* FindDevice(uint32_t n, uint32_t deviceType);
    bool SelectDevice(uint32_t index);
    bool SelectGPUDevice(uint32_t index);
    bool SelectCPUDevice(uint32_t index);
    // True when no context results.
    bool CreateContext();

    void* GetContext() const { return context_; }
    void* GetDeviceId() const { return deviceId_; }
    uint32_t GetDeviceIndex() const { return deviceIndex_; }
    uint32_t GetDeviceType() const { return deviceType_; }
    std::string GetPlatformName() const { return platformName_; }
    std::string GetDeviceName() const { return deviceName_; }

private:
    std::string platformName_;
    std::string deviceName_;
    uint32_t deviceIndex_ = 0;
    void* deviceId_ = nullptr;
    void* context_ = nullptr;
    uint32_t deviceType_ = kDeviceTypeGPU;
};

// True once an OpenCL library has been opened in this process.
bool IsOpenCLLibraryLoaded();

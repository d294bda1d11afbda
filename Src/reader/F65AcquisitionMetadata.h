// The camera's recorded settings with one presence flag per field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <smdk/acquisition.h>

// Values and presence flags are independent. A setter does not raise its flag, and a getter
// returns the stored value without looking at the flag. A reader that finds an item must therefore
// set both, and a caller must ask Has first, since an absent ISO sensitivity still reads as 800.
class F65AcquisitionMetadata {
public:
    // These values index present_, so they must stay contiguous from 0, with kFlagCount one past
    // the last.
    enum Flag : uint32_t {
        kIsoSensitivity = 0,
        kExposureIndex = 1,
        kWhiteBalance = 2,
        kGammaForCDL = 3,
        kAscCdl = 4,
        kCameraAttributes = 5,
        kVendorItemB = 6,
        kVendorItemA = 7,
        kVendorItemC = 8,
        kRawBlackCode = 9,
        kVendorItemD = 10,
        kRawWhiteCode = 11,
        kAutoWhiteBalanceMode = 12,
        kFlagCount = 13,
    };

    F65AcquisitionMetadata();

// The flag byte is stored as given: Has treats anything other than zero as present, while
// Present() returns the byte itself.
#define F65_ACQ_SCALAR(Name, Type, member, flag)                          \
    bool Has##Name() const { return present_[flag] != 0; }                \
    Type Get##Name() const { return member; }                             \
    void Set##Name(Type value) { member = value; }                        \
    void Set##Name##Present(uint8_t on) { present_[flag] = on; }

    F65_ACQ_SCALAR(ISOSensitivity, uint16_t, isoSensitivity_, kIsoSensitivity)
    F65_ACQ_SCALAR(ExposureIndex, uint16_t, exposureIndex_, kExposureIndex)
    F65_ACQ_SCALAR(WhiteBalance, uint16_t, whiteBalance_, kWhiteBalance)
    F65_ACQ_SCALAR(GammaForCDL, uint8_t, gammaForCDL_, kGammaForCDL)
    F65_ACQ_SCALAR(VendorItemC, uint8_t, vendorItemC_, kVendorItemC)
    F65_ACQ_SCALAR(RawBlackCode, uint16_t, rawBlackCode_, kRawBlackCode)
    F65_ACQ_SCALAR(VendorItemD, uint16_t, vendorItemD_, kVendorItemD)
    F65_ACQ_SCALAR(RawWhiteCode, uint16_t, rawWhiteCode_, kRawWhiteCode)
    F65_ACQ_SCALAR(AutoWhiteBalanceMode, uint8_t, autoWhiteBalanceMode_, kAutoWhiteBalanceMode)
#undef F65_ACQ_SCALAR

    bool HasAscCdl() const { return present_[kAscCdl] != 0; }
    std::vector<smdk::Binary16> GetAscCdl() const { return ascCdl_; }
    // Swaps instead of copying, so the caller's vector comes back holding the previous values,
    // which are the constructor's ten defaults on the first call. The size is not checked here.
    void SetAscCdl(std::vector<smdk::Binary16>& values) { ascCdl_.swap(values); }
    void SetAscCdlPresent(uint8_t on) { present_[kAscCdl] = on; }

    bool HasCameraAttributes() const { return present_[kCameraAttributes] != 0; }
    std::string GetCameraAttributes() const { return cameraAttributes_; }
    // Also a swap: the caller's string is left with the former text.
    void SetCameraAttributes(std::string& text) { cameraAttributes_.swap(text); }
    void SetCameraAttributesPresent(uint8_t on) { present_[kCameraAttributes] = on; }

    // Two u32 values as one u64, the first in the low half.
    bool HasVendorItemA() const { return present_[kVendorItemA] != 0; }
    uint64_t GetVendorItemA() const { return Pack(vendorItemA_); }
    void SetVendorItemA(uint64_t value) { Unpack(value, vendorItemA_); }
    void SetVendorItemAPresent(uint8_t on) { present_[kVendorItemA] = on; }
    bool HasVendorItemB() const { return present_[kVendorItemB] != 0; }
    uint64_t GetVendorItemB() const { return Pack(vendorItemB_); }
    void SetVendorItemB(uint64_t value) { Unpack(value, vendorItemB_); }
    void SetVendorItemBPresent(uint8_t on) { present_[kVendorItemB] = on; }

    // An index outside the enumeration answers 0 instead of reading past present_.
    uint8_t Present(uint32_t flag) const { return flag < kFlagCount ? present_[flag] : 0; }

private:
    // Each half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
    // The pair {1, 2} becomes 0x0000000200000001.
    static uint64_t Pack(const uint32_t (&pair)[2]) {
        return static_cast<uint64_t>(pair[0]) | (static_cast<uint64_t>(pair[1]) << 32);
    }
    // Exact inverse of Pack: the first cast keeps the low 32 bits, the shift brings down the high
    // ones.
    static void Unpack(uint64_t value, uint32_t (&pair)[2]) {
        pair[0] = static_cast<uint32_t>(value);
        pair[1] = static_cast<uint32_t>(value >> 32);
    }

    uint8_t present_[kFlagCount] = {};
    uint16_t isoSensitivity_ = 800;
    uint16_t exposureIndex_ = 800;
    uint16_t whiteBalance_ = 3200;
    uint8_t gammaForCDL_ = 0;
    // The constructor sizes this to ten entries.
    std::vector<smdk::Binary16> ascCdl_;
    std::string cameraAttributes_;
    uint32_t vendorItemA_[2] = {0, 0};
    uint32_t vendorItemB_[2] = {0, 0};
    uint8_t vendorItemC_ = 0;
    uint16_t rawBlackCode_ = 512;
    uint16_t vendorItemD_ = 0;
    uint16_t rawWhiteCode_ = 5472;
    uint8_t autoWhiteBalanceMode_ = 255;
};

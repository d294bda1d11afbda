// Helpers of the RAW development tests: elements from payload bytes, the metadata of the
// clip writer's default clip, and the host simulator wired to HostSuites.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "F65AcquisitionMetadata.h"
#include "F65EssenceBuffer.h"
#include "HostSuites.h"
#include "hostsim/Host.h"
#include "RecordBytes.h"

namespace rawdev_test {

inline F65EssenceBuffer MakeElement(const std::vector<uint8_t>& bytes) {
    F65EssenceBuffer element(16);
    element.Reserve(uint32_t(bytes.size()));
    std::memcpy(element.RawData(), bytes.data(), bytes.size());
    return element;
}

inline smdk::Binary16 Half(uint16_t bits) {
    smdk::Binary16 h;
    h.sign = uint8_t(bits >> 15);
    h.exponent = uint8_t((bits >> 10) & 0x1F);
    h.fraction = uint16_t(bits & 0x3FF);
    return h;
}

// The recorded settings of clipgen's defaults: ISO 1600, EI 800, 5600 K, preset white
// balance, CDL 1.125 1 0.875 / 0.0625 0 -0.0625 / 1 1 1 / 1, black 512, white 5472.
inline F65AcquisitionMetadata ClipgenMetadata() {
    F65AcquisitionMetadata md;
    md.SetISOSensitivity(1600);
    md.SetExposureIndex(800);
    md.SetWhiteBalance(5600);
    md.SetAutoWhiteBalanceMode(0);
    md.SetRawBlackCode(512);
    md.SetRawWhiteCode(5472);
    std::vector<smdk::Binary16> cdl;
    for (uint16_t bits : {15488, 15360, 15104, 11264, 0, 44032, 15360, 15360, 15360, 15360}) cdl.push_back(Half(bits));
    md.SetAscCdl(cdl);
    md.SetISOSensitivityPresent(1);
    md.SetExposureIndexPresent(1);
    md.SetWhiteBalancePresent(1);
    md.SetAutoWhiteBalanceModePresent(1);
    md.SetRawBlackCodePresent(1);
    md.SetRawWhiteCodePresent(1);
    md.SetAscCdlPresent(1);
    return md;
}

using record_bytes::Get;
using record_bytes::Put;

// A simulated host whose suites HostSuites uses for the test's lifetime.
struct HostFixture {
    hostsim::Host host;
    HostFixture() { HostSuites::SetSuitesRecord(host.SuitesRecord()); }
    ~HostFixture() { HostSuites::SetSuitesRecord(nullptr); }
    uint64_t LiveFrames() const { return host.GetCounters().LiveFrames(); }
    // The n-th call of the slot from now on fails.
    void FailNth(const hostapi::SuiteId& suite, uint32_t slot, uint64_t n) {
        host.Fail(suite, slot, hostsim::FailWhen::kth, host.GetCounters().Calls(suite, slot) + n);
    }
};

}  // namespace rawdev_test

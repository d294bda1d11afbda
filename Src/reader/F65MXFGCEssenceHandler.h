// Reads the acquisition metadata of edit unit 0: SMPTE 436M ANC packets whose
// payloads form the camera's acquisition-metadata stream.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <smdk/acquisition.h>
#include <smdk/handlers.h>

#include "AncPackets.h"
#include "F65AcquisitionMetadata.h"

// 16 key bytes and a mask: byte i counts when i is below length, is not the
// version byte 7 and the key byte is not 0.
struct MaskedKeyTemplate {
    smdk::UL key{};
    smdk::UL mask{};
    MaskedKeyTemplate(const smdk::UL& bytes, uint32_t length);
    bool Matches(const smdk::UL& candidate) const;
};

bool KeysEqualIgnoringVersion(const smdk::UL& a, const smdk::UL& b);
bool IsDataElementKey(const smdk::UL& key);

extern const smdk::UL kAcquisitionMetadataElementKey;
extern const smdk::UL kUdamSet0;
extern const smdk::UL kUdamSet1;
extern const smdk::UL kUdamSet2;
extern const smdk::UL kUdamSet3;

class F65MXFGCEssenceHandler : public smdk::MXFGCEssenceHandler {
public:
    F65MXFGCEssenceHandler();
    ~F65MXFGCEssenceHandler() override;

    bool AcceptElement(const smdk::UL& key) override;
    void OnElement(const smdk::UL& key, const uint8_t* value, uint64_t length) override;

    std::vector<std::shared_ptr<smdk::AcquisitionMetadataObject>> ReassembleAncPayload(
        const std::vector<AncPacket>& packets, smdk::MXFAcquisitionMetadataModelParser& parser);
    void ExtractCameraMetadata(const std::vector<std::shared_ptr<smdk::AcquisitionMetadataObject>>& objects);

    void SetAcceptElements(uint8_t on) { acceptElements_ = on; }
    uint8_t GetAcceptElements() const { return acceptElements_; }
    const F65AcquisitionMetadata& GetMetadata() const { return metadata_; }
    uint8_t HasUdamSet0() const { return udamSet0_; }
    uint8_t HasUdamSet1() const { return udamSet1_; }
    uint8_t HasUdamSet2() const { return udamSet2_; }
    uint8_t HasUdamSet3() const { return udamSet3_; }

    // The three dark-property getters over a header-metadata set.
    static bool GetDarkU16(const smdk::MetadataRoot& set, const smdk::UL& key, uint16_t& value);
    static bool GetDarkU32Pair(const smdk::MetadataRoot& set, const smdk::UL& key, uint64_t& value);
    static bool GetDarkU8(const smdk::MetadataRoot& set, const smdk::UL& key, uint8_t& value);

private:
    F65AcquisitionMetadata metadata_;
    uint8_t acceptElements_ = 0;
    uint8_t udamSet0_ = 0;
    uint8_t udamSet2_ = 0;
    uint8_t udamSet1_ = 0;
    uint8_t udamSet3_ = 0;
    std::shared_ptr<smdk::MXFAcquisitionMetadataModelParser> modelParser_;
};

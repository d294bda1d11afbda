/*
 * Filters essence elements by key and gathers camera settings and vendor values from the
 * acquisition element into one metadata object. OnElement drives the chain: the value is parsed
 * into ANC packets, their payloads are joined into one byte stream, the library's parser turns
 * that into objects, and ExtractCameraMetadata copies their fields. AcceptElement refuses
 * everything until the accept flag is set to 1. Results accumulate over elements: a later one
 * overwrites the fields it carries and leaves the others alone.
 */
#include "F65MXFGCEssenceHandler.h"

#include <smdk/metadata.h>

namespace {

const smdk::UL kDataElementTemplateBytes = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x00,
                                            0x0D, 0x01, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00};
// The zero bytes 12 to 15 become wildcards through the mask, as does version byte 7.
// IsDataElementKey then narrows byte 12 by itself.
const MaskedKeyTemplate kDataElementTemplate(kDataElementTemplateBytes, 16);

// The keys differ in byte 11 alone, so the item number is enough to select a property.
smdk::UL DarkKey(uint8_t item) {
    return {0x9C, 0xEF, 0x38, 0xE7, 0xD8, 0x04, 0x25, 0xC1,
            0xC3, 0xD1, 0xE1, item, 0x9C, 0xAD, 0x11, 0xE0};
}

constexpr uint32_t kAcquisitionMetadataTag = 136;

// Dark properties of a header-metadata set or of a user-defined acquisition set (the two
// share no base).
template <class Set>
bool DarkU16(const Set& set, const smdk::UL& key, uint16_t& value) {
    // True means that the property is present. When it is absent, value keeps what the caller put
    // there.
    smdk::Bytes bytes;
    if (!set.GetDarkProperty(key, bytes)) return false;
    ParseU16Property(bytes, value);
    return true;
}

// The first value in the low half.
template <class Set>
bool DarkU32Pair(const Set& set, const smdk::UL& key, uint64_t& value) {
    smdk::Bytes bytes;
    if (!set.GetDarkProperty(key, bytes)) return false;
    uint32_t first = 0, second = 0;
    ParseU32PairProperty(bytes, first, second);
    // The cast must come before the shift, as shifting a 32-bit value by 32 is undefined. First 1
    // and second 2 give 0x0000000200000001.
    value = static_cast<uint64_t>(first) | (static_cast<uint64_t>(second) << 32);
    return true;
}

template <class Set>
bool DarkU8(const Set& set, const smdk::UL& key, uint8_t& value) {
    smdk::Bytes bytes;
    if (!set.GetDarkProperty(key, bytes)) return false;
    ParseU8Property(bytes, value);
    return true;
}

}  // namespace

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be local to this source file.
const smdk::UL kAcquisitionMetadataElementKey = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01,
                                                 0x0D, 0x01, 0x03, 0x01, 0x17, 0x01, 0x02, 0x01};
// The four set identifiers differ in byte 11 alone, which runs from 0 to 3, so any comparison of
// them must include that byte.
const smdk::UL kUdamSet0 = {0x96, 0x69, 0x08, 0x00, 0x46, 0x78, 0x03, 0x1C,
                            0x20, 0x50, 0x00, 0x00, 0xF0, 0xC0, 0x11, 0x81};
const smdk::UL kUdamSet1 = {0x96, 0x69, 0x08, 0x00, 0x46, 0x78, 0x03, 0x1C,
                            0x20, 0x50, 0x00, 0x01, 0xF0, 0xC0, 0x11, 0x81};
const smdk::UL kUdamSet2 = {0x96, 0x69, 0x08, 0x00, 0x46, 0x78, 0x03, 0x1C,
                            0x20, 0x50, 0x00, 0x02, 0xF0, 0xC0, 0x11, 0x81};
const smdk::UL kUdamSet3 = {0x96, 0x69, 0x08, 0x00, 0x46, 0x78, 0x03, 0x1C,
                            0x20, 0x50, 0x00, 0x03, 0xF0, 0xC0, 0x11, 0x81};

MaskedKeyTemplate::MaskedKeyTemplate(const smdk::UL& bytes, uint32_t length) : key(bytes) {
    // A zero in the template can only mean "ignore", never "must be zero"; a byte that has to be 0
    // needs a check of its own.
    for (uint32_t i = 0; i < 16; ++i) mask[i] = (i < length && i != 7 && bytes[i] != 0) ? 0xFF : 0x00;
}

bool MaskedKeyTemplate::Matches(const smdk::UL& candidate) const {
    // XOR leaves the bits that differ and the mask drops those that do not count, so 0x17 against
    // a wildcard byte passes.
    for (int i = 0; i < 16; ++i)
        if ((candidate[i] ^ key[i]) & mask[i]) return false;
    return true;
}

bool KeysEqualIgnoringVersion(const smdk::UL& a, const smdk::UL& b) {
    // Unlike in a template, zero bytes count here, and byte 7 is the only one left out.
    for (int i = 0; i < 16; ++i)
        if (i != 7 && a[i] != b[i]) return false;
    return true;
}

bool IsDataElementKey(const smdk::UL& key) {
    // The template accepts any byte 12, so the two permitted values are tested here. The
    // acquisition element key has 0x17 there and passes.
    return kDataElementTemplate.Matches(key) && (key[12] == 0x07 || key[12] == 0x17);
}

F65MXFGCEssenceHandler::F65MXFGCEssenceHandler() = default;
F65MXFGCEssenceHandler::~F65MXFGCEssenceHandler() = default;

bool F65MXFGCEssenceHandler::AcceptElement(const smdk::UL& key) {
    return acceptElements_ == 1 && IsDataElementKey(key);
}

void F65MXFGCEssenceHandler::OnElement(const smdk::UL& key, const uint8_t* value, uint64_t length) {
    // AcceptElement lets through a whole family of data elements; this compares bytes 12 to 15 as
    // well and keeps the one kind that is parsed here.
    if (!KeysEqualIgnoringVersion(key, kAcquisitionMetadataElementKey)) return;
    std::vector<uint8_t> bytes;
    // A null value or a zero length leaves the vector empty, so no range is ever formed from a
    // null pointer.
    if (length != 0 && value != nullptr) bytes.assign(value, value + length);
    std::vector<AncPacket> packets;
    ParseAncElement(bytes, packets);
    if (packets.empty()) return;
    // The parser is created for the first element that has packets and then reused. If creation
    // gave null, the next such element tries again.
    if (!modelParser_) modelParser_ = smdk::createMXFAcquisitionMetadataModelParser();
    if (!modelParser_) return;
    ExtractCameraMetadata(ReassembleAncPayload(packets, *modelParser_));
}

std::vector<std::shared_ptr<smdk::AcquisitionMetadataObject>> F65MXFGCEssenceHandler::ReassembleAncPayload(
    const std::vector<AncPacket>& packets, smdk::MXFAcquisitionMetadataModelParser& parser) {
    std::vector<uint8_t> joined = JoinAcquisitionPayloads(packets);
    if (joined.empty()) return {};
    // The joined payloads go in as one entry, so the parser sees the whole stream even where a
    // packet boundary cuts through an item.
    std::vector<smdk::AcquisitionMetadataEntry> entries(1);
    entries[0].tag = kAcquisitionMetadataTag;
    // Swapping hands the bytes to the entry without copying them; joined is empty afterwards and
    // not used again.
    entries[0].bytes.swap(joined);
    return parser.Parse(entries);
}

void F65MXFGCEssenceHandler::ExtractCameraMetadata(
    const std::vector<std::shared_ptr<smdk::AcquisitionMetadataObject>>& objects) {
    F65AcquisitionMetadata& m = metadata_;
    for (const auto& object : objects) {
        if (const auto camera = std::dynamic_pointer_cast<smdk::CameraUnitMetadata>(object)) {
            // Each value is stored together with a present flag, so that a real 0 can be told from
            // a value the camera did not send. A field this object lacks keeps what an earlier
            // object set.
            if (camera->HasISOSensitivity()) {
                m.SetISOSensitivity(camera->GetISOSensitivity());
                m.SetISOSensitivityPresent(1);
            }
            if (camera->HasExposureIndexOfPhotoMeter()) {
                m.SetExposureIndex(camera->GetExposureIndexOfPhotoMeter());
                m.SetExposureIndexPresent(1);
            }
            if (camera->HasWhiteBalance()) {
                m.SetWhiteBalance(camera->GetWhiteBalance());
                m.SetWhiteBalancePresent(1);
            }
            if (camera->HasGammaForCDL()) {
                m.SetGammaForCDL(camera->GetGammaForCDL());
                m.SetGammaForCDLPresent(1);
            }
            if (camera->HasASC_CDL()) {
                std::vector<smdk::Binary16> cdl = camera->GetASC_CDL();
                m.SetAscCdl(cdl);
                m.SetAscCdlPresent(1);
            }
            if (camera->HasCameraAttributes()) {
                std::string text = camera->GetCameraAttributes();
                m.SetCameraAttributes(text);
                m.SetCameraAttributesPresent(1);
            }
            if (camera->HasAutoWhiteBalanceMode()) {
                m.SetAutoWhiteBalanceMode(camera->GetAutoWhiteBalanceMode());
                m.SetAutoWhiteBalanceModePresent(1);
            }
            // One object is either a camera unit or a user-defined set, so the vendor part below
            // is skipped.
            continue;
        }
        const auto user = std::dynamic_pointer_cast<smdk::UserDefinedAcquisitionMetadata>(object);
        if (!user) continue;
        // These flags latch: once an identifier has matched, later user-defined objects are not
        // compared again, so at most one of the four is ever 1.
        if (!(udamSet0_ || udamSet1_ || udamSet2_ || udamSet3_)) {
            const smdk::UL id = user->GetSetIdentifier();
            udamSet0_ = KeysEqualIgnoringVersion(id, kUdamSet0);
            udamSet1_ = KeysEqualIgnoringVersion(id, kUdamSet1);
            udamSet2_ = KeysEqualIgnoringVersion(id, kUdamSet2);
            udamSet3_ = KeysEqualIgnoringVersion(id, kUdamSet3);
        }
        // User-defined objects that arrive before any known identifier has been seen are passed
        // over.
        if (!(udamSet0_ || udamSet1_ || udamSet2_ || udamSet3_)) continue;

        // The helper must suit the item: 0x01 and 0x02 hold pairs of 32-bit values, 0x04 one byte,
        // and 0x05 to 0x07 16-bit values. Item 0x03 is not read. Each v starts at 0 and lives only
        // within its own if.
        if (uint64_t v = 0; DarkU32Pair(*user, DarkKey(0x01), v)) {
            m.SetVendorItemA(v);
            m.SetVendorItemAPresent(1);
        }
        if (uint64_t v = 0; DarkU32Pair(*user, DarkKey(0x02), v)) {
            m.SetVendorItemB(v);
            m.SetVendorItemBPresent(1);
        }
        if (uint8_t v = 0; DarkU8(*user, DarkKey(0x04), v)) {
            m.SetVendorItemC(v);
            m.SetVendorItemCPresent(1);
        }
        if (uint16_t v = 0; DarkU16(*user, DarkKey(0x05), v)) {
            m.SetRawBlackCode(v);
            m.SetRawBlackCodePresent(1);
        }
        if (uint16_t v = 0; DarkU16(*user, DarkKey(0x06), v)) {
            m.SetVendorItemD(v);
            m.SetVendorItemDPresent(1);
        }
        if (uint16_t v = 0; DarkU16(*user, DarkKey(0x07), v)) {
            m.SetRawWhiteCode(v);
            m.SetRawWhiteCodePresent(1);
        }
    }
}

// The public getters run the same templates as the user-defined sets, here for header-metadata
// sets, so a change to a template affects both.
bool F65MXFGCEssenceHandler::GetDarkU16(const smdk::MetadataRoot& set, const smdk::UL& key, uint16_t& value) {
    return DarkU16(set, key, value);
}

bool F65MXFGCEssenceHandler::GetDarkU32Pair(const smdk::MetadataRoot& set, const smdk::UL& key,
                                            uint64_t& value) {
    return DarkU32Pair(set, key, value);
}

bool F65MXFGCEssenceHandler::GetDarkU8(const smdk::MetadataRoot& set, const smdk::UL& key, uint8_t& value) {
    return DarkU8(set, key, value);
}

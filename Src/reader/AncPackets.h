// SMPTE 436M ANC element unpacking and the big-endian readers behind it.
// Every format violation throws util::assertion_failure.
#pragma once

#include <cstdint>
#include <istream>
#include <vector>

struct AncPacket {
    uint16_t lineNumber = 0;
    uint8_t wrappingType = 0;
    uint8_t payloadSampleCoding = 0;
    uint16_t payloadSampleCount = 0;
    std::vector<uint8_t> payload;
};

void ReadU8(std::istream& stream, uint8_t& value);
void ReadU16BE(std::istream& stream, uint16_t& value);
void ReadU32BE(std::istream& stream, uint32_t& value);
bool ReadBool(std::istream& stream);

// An MXF array: u32 count, u32 element size, elements; keeps each element's first byte.
void ReadMxfArray(std::istream& stream, std::vector<uint8_t>& bytes);
void ReadAncPacket(std::istream& stream, AncPacket& packet);
void ReadAncPacketList(std::istream& stream, std::vector<AncPacket>& packets);
void ParseAncElement(const std::vector<uint8_t>& value, std::vector<AncPacket>& packets);

// One value from a dark property's bytes, which it must consume exactly.
void ParseU8Property(const std::vector<uint8_t>& bytes, uint8_t& value);
void ParseU16Property(const std::vector<uint8_t>& bytes, uint16_t& value);
void ParseU32PairProperty(const std::vector<uint8_t>& bytes, uint32_t& first, uint32_t& second);

// Bits per sample of an ANC payload sample coding.
uint8_t IsValidPayloadSampleCoding(uint8_t coding);

// The data bytes of the acquisition-metadata packets (DID 0x43, SDID 0x05), joined in order.
std::vector<uint8_t> JoinAcquisitionPayloads(const std::vector<AncPacket>& packets);

// The camera's acquisition metadata: the KLV stream of camera-unit and user-defined sets, and the
// SMPTE 436M ANC element whose 8-bit packets (DID 0x43, SDID 0x05) carry it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "clipgen/Bytes.h"
#include "clipgen/Options.h"

namespace clipgen {

struct AcquisitionValues {
  uint16_t iso = 1600, ei = 800, wb = 5600;
  uint8_t gamma = 3, awb = 0;
  std::array<uint16_t, 10> cdl{};  // half-float bit patterns
  std::string attributes;
  int udam = 0;  // -1: no user-defined set
  uint16_t black = 512, white = 5472;
  std::array<uint32_t, 2> vendorA{0x01020304, 0x05060708};
  std::array<uint32_t, 2> vendorB{0x11121314, 0x15161718};
  uint8_t vendorC = 0x21;
  uint16_t vendorD = 0x2223;
};

AcquisitionValues AcquisitionFromOptions(const Options& o);

// IEEE 754 binary16 bit pattern of v, rounded to nearest, ties to even.
uint16_t HalfFromDouble(double v);

// The acquisition-metadata stream; the broken variants that touch it alter it here.
Bytes BuildAcquisitionStream(const AcquisitionValues& v, Broken broken);

struct AncPacket {
  uint16_t lineNumber = 9;
  uint8_t wrappingType = 1;
  uint8_t coding = 4;
  uint16_t sampleCount = 0;
  uint32_t elementSize = 1;
  Bytes array;  // element count = array.size() / max(elementSize, 1), or as set below
  uint32_t elementCount = 0;
};

// Splits the stream into packets of at most 254 data bytes, sequence numbers from 1.
std::vector<AncPacket> PacketiseStream(const Bytes& stream, size_t maxData = 254);
AncPacket MakeAncPacket(uint8_t did, uint8_t sdid, uint8_t sequence, const uint8_t* data, size_t n,
                        uint8_t coding = 4);
Bytes SerializeAncPackets(const std::vector<AncPacket>& packets);

// The ANC element value every frame carries (00 00 with metadata off).
Bytes BuildAncElement(const Options& o, const Bytes& stream);

}  // namespace clipgen

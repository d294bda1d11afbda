/*
 * Reads a list of packets from big-endian bytes and joins the payloads of one kind into a single
 * buffer. The values are all read through ReadU8, whose assertion catches input that ends too
 * soon, while the Parse functions also assert that nothing is left over. ParseAncElement fills a
 * list that JoinAcquisitionPayloads can take, and the stored order matters there because sequence
 * numbers are checked.
 */
#include "AncPackets.h"

#include "AssertionFailure.h"
#include "VectorStream.h"

namespace {

// in_avail() can give -1 as well as 0 when nothing is left, hence the <=.
bool NoBytesLeft(std::istream& stream) { return stream.rdbuf()->in_avail() <= 0; }

int64_t Position(std::istream& stream) {
    return static_cast<int64_t>(stream.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
}

}  // namespace

void ReadU8(std::istream& stream, uint8_t& value) {
    const int c = stream.get();
    util::Assert(c != std::char_traits<char>::eof() && !stream.fail(), "successful get()");
    value = static_cast<uint8_t>(c);
}

void ReadU16BE(std::istream& stream, uint16_t& value) {
    uint8_t hi, lo;
    ReadU8(stream, hi);
    ReadU8(stream, lo);
    value = static_cast<uint16_t>((hi << 8) | lo);
}

void ReadU32BE(std::istream& stream, uint32_t& value) {
    uint16_t hi, lo;
    ReadU16BE(stream, hi);
    ReadU16BE(stream, lo);
    // The cast comes before the shift: hi would otherwise promote to int, and a value from 0x8000
    // up would overflow it.
    value = (static_cast<uint32_t>(hi) << 16) | lo;
}

bool ReadBool(std::istream& stream) {
    uint8_t v;
    ReadU8(stream, v);
    return v != 0;
}

// Keeps the first byte of each element and skips the rest. With count 3 and size 4 it takes the
// bytes at 0, 4 and 8 after the two header fields; size 0 gives a skip of -1 and fails the
// assertion.
void ReadMxfArray(std::istream& stream, std::vector<uint8_t>& bytes) {
    uint32_t count, size;
    ReadU32BE(stream, count);
    ReadU32BE(stream, size);
    bytes.clear();
    // count comes from the file: the loop ends at the stream's end, so no reservation up front.
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t start = Position(stream);
        uint8_t b;
        ReadU8(stream, b);
        bytes.push_back(b);
        const int64_t skip = start + static_cast<int64_t>(size) - Position(stream);
        util::Assert(skip >= 0, "valid external length");
        stream.seekg(skip, std::ios_base::cur);
        util::Assert(!stream.fail(), "successful seekg()");
    }
}

void ReadAncPacket(std::istream& stream, AncPacket& packet) {
    ReadU16BE(stream, packet.lineNumber);
    ReadU8(stream, packet.wrappingType);
    ReadU8(stream, packet.payloadSampleCoding);
    ReadU16BE(stream, packet.payloadSampleCount);
    ReadMxfArray(stream, packet.payload);
}

void ReadAncPacketList(std::istream& stream, std::vector<AncPacket>& packets) {
    packets.clear();
    // An empty value is an empty list and needs no count field.
    if (NoBytesLeft(stream)) return;
    uint16_t count;
    ReadU16BE(stream, count);
    for (uint16_t i = 0; i < count; ++i) {
        AncPacket packet;
        ReadAncPacket(stream, packet);
        packets.push_back(std::move(packet));
    }
}

void ParseAncElement(const std::vector<uint8_t>& value, std::vector<AncPacket>& packets) {
    util::vector_istream stream(value);
    ReadAncPacketList(stream, packets);
    util::Assert(NoBytesLeft(stream), "valid external length");
}

void ParseU8Property(const std::vector<uint8_t>& bytes, uint8_t& value) {
    util::vector_istream stream(bytes);
    ReadU8(stream, value);
    util::Assert(NoBytesLeft(stream), "valid external length");
}

void ParseU16Property(const std::vector<uint8_t>& bytes, uint16_t& value) {
    util::vector_istream stream(bytes);
    ReadU16BE(stream, value);
    util::Assert(NoBytesLeft(stream), "valid external length");
}

void ParseU32PairProperty(const std::vector<uint8_t>& bytes, uint32_t& first, uint32_t& second) {
    util::vector_istream stream(bytes);
    ReadU32BE(stream, first);
    ReadU32BE(stream, second);
    util::Assert(NoBytesLeft(stream), "valid external length");
}

// Gives the sample width in bits, 8 or 10, for the codings it accepts.
uint8_t IsValidPayloadSampleCoding(uint8_t coding) {
    switch (coding) {
        case 4: case 5: case 6: case 10: case 11: case 12: return 8;
        case 7: case 8: case 9: return 10;
        default: break;
    }
    util::Assert(false, "valid payloadSampleCoding");
    return 0;
}

std::vector<uint8_t> JoinAcquisitionPayloads(const std::vector<AncPacket>& packets) {
    std::vector<uint8_t> joined;
    uint8_t sequence = 0;
    for (const AncPacket& packet : packets) {
        // Runs before the filter, so an unknown coding fails the assertion even in a packet that
        // would be skipped.
        const uint8_t bits = IsValidPayloadSampleCoding(packet.payloadSampleCoding);
        const std::vector<uint8_t>& p = packet.payload;
        if (bits != 8 || p.size() <= 4 || p[0] != 0x43 || p[1] != 0x05 || p[2] == 0) continue;
        const size_t dc = p[2];
        // Counts accepted packets only, starting at 1 and wrapping from 255 to 0.
        sequence = static_cast<uint8_t>(sequence + 1);
        util::Assert(p[3] == sequence, "correct packet sequence number");
        // The data count covers the sequence byte p[3] and the data after it. With dc = 5 the
        // payload needs 8 bytes, and p[4] to p[7] are appended; later bytes are ignored.
        util::Assert(p.size() >= dc + 3, "correct dataCount");
        joined.insert(joined.end(), p.begin() + 4, p.begin() + static_cast<std::ptrdiff_t>(dc + 3));
    }
    return joined;
}

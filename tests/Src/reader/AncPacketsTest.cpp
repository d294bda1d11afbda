/*
 * Builds ANC elements byte by byte and checks how they are split into packets, how the acquisition
 * payloads among them are joined, and which error malformed input raises. PutPacket and Element
 * write the bytes, ParseAndJoin sends them through ParseAncElement and then
 * JoinAcquisitionPayloads, and Failure turns a raised util::assertion_failure into its text. That
 * lets one table put good and bad inputs beside the message expected of them. The last tests cover
 * the big-endian readers and the in-memory stream that supplies their bytes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AncPackets.h"
#include "AssertionFailure.h"
#include "VectorStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// High byte first: 0x1234 is appended as 12 34. PutU32 relies on this order and sends its upper
// half first.
void PutU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void PutU32(Bytes& out, uint32_t v) {
    PutU16(out, static_cast<uint16_t>(v >> 16));
    PutU16(out, static_cast<uint16_t>(v));
}

// One packet of an ANC element; the payload array has the given element size.
void PutPacket(Bytes& out, uint8_t coding, const Bytes& payload, uint32_t elementSize = 1) {
    // The fixed part is 14 bytes: line number 9, wrapping type 1, the coding, a 16-bit sample
    // count, then the array's 32-bit count and element size. Both counts are the payload's length,
    // whatever the element size.
    PutU16(out, 9);
    out.push_back(1);
    out.push_back(coding);
    PutU16(out, static_cast<uint16_t>(payload.size()));
    PutU32(out, static_cast<uint32_t>(payload.size()));
    PutU32(out, elementSize);
    for (uint8_t b : payload) {
        out.push_back(b);
        // The filler is not zero, so a reader that took any byte but the first of a wide element
        // would return a visibly wrong payload.
        for (uint32_t i = 1; i < elementSize; ++i) out.push_back(0xEE);
    }
}

// The packet count comes first, in 16 bits. The packets are written with array elements of one
// byte; a test that needs wider ones calls PutPacket itself.
Bytes Element(const std::vector<std::pair<uint8_t, Bytes>>& packets) {
    Bytes out;
    PutU16(out, static_cast<uint16_t>(packets.size()));
    for (const auto& [coding, payload] : packets) PutPacket(out, coding, payload);
    return out;
}

// Acquisition payload: 43 05 DC seq, then DC - 1 data bytes.
Bytes Payload(uint8_t dc, uint8_t seq, uint8_t fill, size_t extra = 0) {
    // Payload(5, 1, 0x10) gives 43 05 05 01 10 11 12 13. A DC of 0 or 1 gives no data bytes, and
    // the extra zeros follow the counted data as padding outside DC.
    Bytes p = {0x43, 0x05, dc, seq};
    for (int i = 0; i + 1 < dc; ++i) p.push_back(static_cast<uint8_t>(fill + i));
    for (size_t i = 0; i < extra; ++i) p.push_back(0);
    return p;
}

// Returns "" when f raises nothing. Only assertion_failure is caught; another exception type
// reaches the test framework and fails the test.
std::string Failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const util::assertion_failure& e) {
        return e.what();
    }
    return "";
}

// Parsing and joining run in one call, so a table row need not say which of the two steps raises
// the failure.
std::vector<uint8_t> ParseAndJoin(const Bytes& element) {
    std::vector<AncPacket> packets;
    ParseAncElement(element, packets);
    return JoinAcquisitionPayloads(packets);
}

struct AssertCase {
    const char* why;
    std::function<void()> run;
    const char* text;  // "" when no failure is expected
};

TEST(AncAssertions, Table) {
    // A packet count of 0 followed by one stray byte. These inputs are built ahead of the table
    // because they cannot be written as one Element call, and the lambdas capture them by value.
    Bytes extra = {0x00, 0x00, 0xAB};
    Bytes elemSize0;
    PutU16(elemSize0, 1);
    PutU16(elemSize0, 9);
    elemSize0.push_back(1);
    elemSize0.push_back(4);
    PutU16(elemSize0, 1);
    PutU32(elemSize0, 1);
    PutU32(elemSize0, 0);  // element size 0
    elemSize0.push_back(0x43);
    Bytes shortElement = Element({{4, Payload(5, 1, 0x10)}});
    // The packet still announces 8 payload bytes but only 6 remain, so reading the seventh fails.
    shortElement.resize(shortElement.size() - 2);
    Bytes pastEnd;
    PutU16(pastEnd, 1);
    PutU16(pastEnd, 9);
    pastEnd.push_back(1);
    pastEnd.push_back(4);
    PutU16(pastEnd, 1);
    PutU32(pastEnd, 1);
    PutU32(pastEnd, 4);  // one element of 4 bytes, but only 1 follows
    // The one byte read from the array element is present; the bytes to step over after it are
    // not. The expected failure is therefore the seek and not the get.
    pastEnd.push_back(0x43);

    const AssertCase cases[] = {
        {"sequence 1 then 3", [] { ParseAndJoin(Element({{4, Payload(5, 1, 0)}, {4, Payload(5, 3, 0)}})); },
         "assertion failure: correct packet sequence number"},
        {"first packet not numbered 1", [] { ParseAndJoin(Element({{4, Payload(5, 2, 0)}})); },
         "assertion failure: correct packet sequence number"},
        {"DC 10 with 12 payload bytes",
         [] {
             // Payload(10, 1, 0) has 4 + 9 = 13 bytes. Cut to 12, it holds one data byte fewer
             // than DC asks for.
             Bytes p = Payload(10, 1, 0);
             p.resize(12);
             ParseAndJoin(Element({{4, p}}));
         },
         "assertion failure: correct dataCount"},
        {"payload sample coding 1", [] { ParseAndJoin(Element({{1, Payload(5, 1, 0)}})); },
         "assertion failure: valid payloadSampleCoding"},
        {"coding 13", [] { ParseAndJoin(Element({{13, Payload(5, 1, 0)}})); },
         "assertion failure: valid payloadSampleCoding"},
        {"NumberOfPackets 0 followed by bytes", [extra] { ParseAndJoin(extra); },
         "assertion failure: valid external length"},
        {"payload element size 0", [elemSize0] { ParseAndJoin(elemSize0); },
         "assertion failure: valid external length"},
        {"element ends inside a packet", [shortElement] { ParseAndJoin(shortElement); },
         "assertion failure: successful get()"},
        {"array element runs past the end", [pastEnd] { ParseAndJoin(pastEnd); },
         "assertion failure: successful seekg()"},
        {"raw black code of 3 bytes", [] { uint16_t v; ParseU16Property({0x02, 0x00, 0x01}, v); },
         "assertion failure: valid external length"},
        {"raw black code of 1 byte", [] { uint16_t v; ParseU16Property({0x02}, v); },
         "assertion failure: successful get()"},
        {"u8 property of 2 bytes", [] { uint8_t v; ParseU8Property({1, 2}, v); },
         "assertion failure: valid external length"},
        {"u32 pair of 7 bytes", [] { uint32_t a, b; ParseU32PairProperty({1, 2, 3, 4, 5, 6, 7}, a, b); },
         "assertion failure: successful get()"},
        {"empty property", [] { uint8_t v; ParseU8Property({}, v); }, "assertion failure: successful get()"},
        {"empty element holds no packets", [] { EXPECT_TRUE(ParseAndJoin({}).empty()); }, ""},
        {"10-bit packet is skipped", [] { EXPECT_TRUE(ParseAndJoin(Element({{7, Payload(5, 9, 0)}})).empty()); },
         ""},
        {"other DID is skipped",
         [] {
             // The sequence number 9 would be an error in a packet that counts. An empty result
             // without a failure shows that the packet is dropped before its sequence is checked;
             // the 10-bit row above uses the same trick.
             Bytes p = Payload(5, 9, 0);
             p[0] = 0x45;
             EXPECT_TRUE(ParseAndJoin(Element({{4, p}})).empty());
         },
         ""},
        {"DC 0 is skipped", [] { EXPECT_TRUE(ParseAndJoin(Element({{4, {0x43, 0x05, 0, 7, 1}}})).empty()); },
         ""},
        {"four payload bytes are skipped", [] { EXPECT_TRUE(ParseAndJoin(Element({{4, {0x43, 0x05, 1, 1}}})).empty()); },
         ""},
    };
    // An EXPECT inside a row's lambda reports by itself. Failure compares only the raised text,
    // which is "" for the rows that should pass.
    for (const AssertCase& c : cases) EXPECT_EQ(Failure(c.run), c.text) << c.why;
}

TEST(AncJoin, TwoPacketsJoinInOrder) {
    // Each payload has DC 5 and so gives four bytes; the four header bytes do not reach the
    // result.
    const Bytes joined = ParseAndJoin(Element({{4, Payload(5, 1, 0x10)}, {4, Payload(5, 2, 0x20)}}));
    EXPECT_EQ(joined, (Bytes{0x10, 0x11, 0x12, 0x13, 0x20, 0x21, 0x22, 0x23}));
}

TEST(AncJoin, SkippedPacketsDoNotCountInTheSequence) {
    Bytes other = Payload(5, 1, 0x40);
    // The first byte still matches and only the second differs, so both identifying bytes have to
    // be compared. The kept packets carry 1 and 2, while the dropped ones in between carry 2 and 1
    // and would break the sequence if they counted.
    other[1] = 0x06;
    const Bytes joined = ParseAndJoin(
        Element({{4, Payload(3, 1, 0x10)}, {7, Payload(5, 2, 0x30)}, {4, other}, {4, Payload(3, 2, 0x20)}}));
    EXPECT_EQ(joined, (Bytes{0x10, 0x11, 0x20, 0x21}));
}

TEST(AncJoin, SequenceWrapsModulo256AndPaddingIsIgnored) {
    std::vector<std::pair<uint8_t, Bytes>> packets;
    // DC 2 leaves one data byte per packet, set equal to the sequence number, and three zeros of
    // padding follow. The cast turns 256 into 0 and 257 into 1. A joined size of 257 shows that no
    // padding came through.
    for (int i = 1; i <= 257; ++i) packets.push_back({4, Payload(2, static_cast<uint8_t>(i), static_cast<uint8_t>(i), 3)});
    const Bytes joined = ParseAndJoin(Element(packets));
    ASSERT_EQ(joined.size(), 257u);
    EXPECT_EQ(joined[255], 0x00);  // packet 256 carries sequence 0
    EXPECT_EQ(joined[256], 0x01);
}

TEST(AncElement, WideArrayElementsKeepTheirFirstByte) {
    Bytes element;
    PutU16(element, 1);
    // Six payload bytes in elements of four bytes take 24 bytes in the array; the parsed payload
    // must be the six again.
    PutPacket(element, 4, Payload(3, 1, 0x50), 4);
    std::vector<AncPacket> packets;
    ParseAncElement(element, packets);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].lineNumber, 9);
    EXPECT_EQ(packets[0].wrappingType, 1);
    EXPECT_EQ(packets[0].payloadSampleCoding, 4);
    EXPECT_EQ(packets[0].payload, Payload(3, 1, 0x50));
}

TEST(PayloadSampleCoding, Table) {
    for (int coding = 0; coding < 256; ++coding) {
        // The function returns the sample width in bits, 8 or 10. A coding outside both groups
        // raises instead of returning, so the loop covers the full byte range.
        const bool eight = coding == 4 || coding == 5 || coding == 6 || coding == 10 || coding == 11 || coding == 12;
        const bool ten = coding == 7 || coding == 8 || coding == 9;
        if (eight || ten) {
            EXPECT_EQ(IsValidPayloadSampleCoding(static_cast<uint8_t>(coding)), eight ? 8 : 10) << coding;
        } else {
            EXPECT_EQ(Failure([coding] { IsValidPayloadSampleCoding(static_cast<uint8_t>(coding)); }),
                      "assertion failure: valid payloadSampleCoding")
                << coding;
        }
    }
}

TEST(BigEndianReaders, ValuesAndBool) {
    // The reads take 1 + 2 + 4 + 1 bytes and use up the list exactly, so the last read has to fail
    // at the end of the data.
    const Bytes bytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x00};
    util::vector_istream stream(bytes);
    uint8_t a;
    uint16_t b;
    uint32_t c;
    ReadU8(stream, a);
    ReadU16BE(stream, b);
    ReadU32BE(stream, c);
    EXPECT_EQ(a, 0x12);
    EXPECT_EQ(b, 0x3456);
    EXPECT_EQ(c, 0x789ABCDEu);
    EXPECT_FALSE(ReadBool(stream));
    EXPECT_EQ(Failure([&] { ReadU8(stream, a); }), "assertion failure: successful get()");
}

struct SeekCase {
    std::ios_base::seekdir dir;
    int64_t off;
    int64_t expected;  // -1 fails
};

TEST(VectorStreambuf, SeekTable) {
    const Bytes bytes(10, 0x5A);
    // Seeks start from position 3 in a list of 10. Position 10, just behind the last byte, is
    // valid and 11 is not. Adding INT64_MAX to 3 would overflow a signed 64-bit value, so that
    // offset has to be refused before the addition.
    const SeekCase cases[] = {
        {std::ios_base::beg, 0, 0},  {std::ios_base::beg, 10, 10}, {std::ios_base::beg, 11, -1},
        {std::ios_base::beg, -1, -1}, {std::ios_base::end, 0, 10},  {std::ios_base::end, -10, 0},
        {std::ios_base::end, 1, -1},  {std::ios_base::cur, 4, 7},   {std::ios_base::cur, -4, -1},
        {std::ios_base::cur, INT64_MAX, -1},
    };
    for (const SeekCase& c : cases) {
        // A new buffer per case keeps one seek from moving the start of the next.
        util::vector_streambuf buffer(bytes);
        buffer.pubseekpos(3);
        const int64_t got = static_cast<int64_t>(buffer.pubseekoff(c.off, c.dir, std::ios_base::in));
        EXPECT_EQ(got, c.expected) << c.dir << " " << c.off;
        // A seek by 0 from the current position only reports where the buffer stands.
        const int64_t now = static_cast<int64_t>(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in));
        EXPECT_EQ(now, c.expected < 0 ? 3 : c.expected) << "a failed seek leaves the position";
    }
    const Bytes none;
    util::vector_streambuf empty(none);
    EXPECT_EQ(static_cast<int64_t>(empty.pubseekpos(0)), -1) << "every seek over an empty list fails";
}

TEST(VectorStreambuf, ReadsTheListInPlace) {
    const Bytes bytes = {1, 2, 3};
    util::vector_istream stream(bytes);
    char c = 0;
    stream.get(c);
    EXPECT_EQ(c, 1);
    // Stepping back must work on the list itself; a stream whose buffer cannot do so would set
    // badbit, and good() would be false.
    stream.unget();
    EXPECT_TRUE(stream.good());
}

}  // namespace

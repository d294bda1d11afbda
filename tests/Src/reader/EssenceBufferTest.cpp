#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "F65EssenceBuffer.h"

namespace {

struct BerCase {
    std::vector<uint8_t> bytes;
    uint64_t length;
    uint16_t consumed;
    const char* why;
};

TEST(DecodeBerLength, Table) {
    const BerCase cases[] = {
        {{0x00}, 0, 1, "short form zero"},
        {{0x7F}, 127, 1, "largest short form"},
        {{0x81, 0xFF}, 255, 2, "one length byte"},
        {{0x83, 0x00, 0x01, 0x00}, 256, 4, "three length bytes"},
        {{0x84, 0xFF, 0xFF, 0xFF, 0x00}, 0xFFFFFF00ull, 5, "four bytes, near 4 GiB"},
        {{0x88, 1, 2, 3, 4, 5, 6, 7, 8}, 0x0102030405060708ull, 9, "eight length bytes, the most"},
        {{0x80}, 0, 1, "indefinite form"},
        {{0x8A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 11, "ten length bytes are refused"},
        {{0xF2, 0x01, 0x02}, 0x0102, 3, "only the low nibble counts"},
    };
    for (const BerCase& c : cases) {
        uint16_t consumed = 0;
        EXPECT_EQ(DecodeBerLength(c.bytes.data(), consumed), c.length) << c.why;
        EXPECT_EQ(consumed, c.consumed) << c.why;
    }
}

// Fills a fresh reservation with bytes and returns the buffer.
F65EssenceBuffer Filled(const std::vector<uint8_t>& bytes, uint32_t alignment = 16) {
    F65EssenceBuffer buffer(alignment);
    EXPECT_TRUE(buffer.Reserve(static_cast<uint32_t>(bytes.size())));
    if (!bytes.empty()) std::memcpy(buffer.RawData(), bytes.data(), bytes.size());
    return buffer;
}

std::vector<uint8_t> Klv(const std::vector<uint8_t>& length, size_t valueBytes, size_t extra = 0) {
    std::vector<uint8_t> out = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01,
                                0x0D, 0x01, 0x03, 0x01, 0x15, 0x01, 0x02, 0x01};
    for (uint8_t b : length) out.push_back(b);
    for (size_t i = 0; i < valueBytes + extra; ++i) out.push_back(static_cast<uint8_t>(i * 7 + 3));
    return out;
}

struct NarrowCase {
    std::vector<uint8_t> bytes;
    uint32_t size;    // view after Data()
    uint32_t header;  // hidden KLV header
    const char* why;
};

TEST(EssenceBufferNarrow, Table) {
    std::vector<uint8_t> notKlv = Klv({0x10}, 16);
    notKlv[0] = 0x07;
    std::vector<uint8_t> zeroLength = Klv({0x83, 0, 0, 0}, 0, 4);
    std::vector<uint8_t> longField = Klv({0x88}, 0, 3);  // 20 bytes, field claims 9 bytes
    const NarrowCase cases[] = {
        {Klv({0x83, 0x00, 0x01, 0x00}, 256), 256, 20, "276 bytes hold the 256-byte value"},
        {Klv({0x83, 0x00, 0x01, 0x00}, 256, 100), 256, 20, "bytes beyond the value are hidden"},
        {Klv({0x83, 0x00, 0x01, 0x00}, 255), 275, 0, "a truncated value keeps the raw bytes"},
        {Klv({0x10}, 16), 16, 17, "short-form length"},
        {Klv({0x02}, 2), 19, 0, "19 bytes are never narrowed"},
        {notKlv, 33, 0, "no 06 0E 2B 34 prefix"},
        {zeroLength, 24, 0, "a value length of 0 is never narrowed to"},
        {Klv({0x80}, 8), 25, 0, "indefinite length"},
        {longField, 20, 0, "a length field running past the view"},
    };
    for (const NarrowCase& c : cases) {
        F65EssenceBuffer buffer = Filled(c.bytes);
        EXPECT_EQ(buffer.Size(), c.size) << c.why;
        EXPECT_EQ(buffer.HeaderSize(), c.header) << c.why;
        EXPECT_EQ(buffer.SizeWithKlvHeader(), c.header ? c.header + c.size : c.bytes.size()) << c.why;
        EXPECT_EQ(buffer.Data(), buffer.RawData() + c.header) << c.why;
    }
}

TEST(EssenceBuffer, ReserveAlignsAndClearsThePrefix) {
    for (uint32_t alignment : {1u, 16u, 512u, 4096u}) {
        F65EssenceBuffer buffer(alignment);
        ASSERT_TRUE(buffer.Reserve(100));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.RawData()) % alignment, 0u) << alignment;
        EXPECT_EQ(buffer.SizeWithKlvHeader(), 100u);
        const uint8_t zeros[4] = {0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(buffer.RawData(), zeros, 4), 0);
    }
}

TEST(EssenceBuffer, SizeNear4GiBIsRefusedWithoutWrapping) {
    F65EssenceBuffer buffer(4096);
    EXPECT_FALSE(buffer.Reserve(0xFFFFFF00u));
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(buffer.Size(), 0u);
}

TEST(EssenceBuffer, ReserveReusesUnsharedStorageOnly) {
    F65EssenceBuffer buffer(16);
    ASSERT_TRUE(buffer.Reserve(64));
    uint8_t* first = buffer.RawData();
    ASSERT_TRUE(buffer.Reserve(32));
    EXPECT_EQ(buffer.RawData(), first) << "own storage with room is reused";

    std::memset(buffer.RawData(), 0xAB, 32);
    F65EssenceBuffer copy(buffer);
    ASSERT_TRUE(copy.SharesStorageWith(buffer));
    ASSERT_TRUE(buffer.Reserve(32));
    std::memset(buffer.RawData(), 0xCD, 32);
    EXPECT_FALSE(copy.SharesStorageWith(buffer)) << "a copy's storage is never reused in place";
    for (uint32_t i = 0; i < 32; ++i) ASSERT_EQ(copy.RawData()[i], 0xAB) << i;
}

TEST(EssenceBuffer, SkipPrefixOnlyOnAFreshView) {
    F65EssenceBuffer buffer(16);
    ASSERT_TRUE(buffer.Reserve(100));
    buffer.SkipPrefix(10);
    EXPECT_EQ(buffer.LeadSize(), 10u);
    EXPECT_EQ(buffer.SizeWithKlvHeader(), 90u);
    buffer.SkipPrefix(5);
    EXPECT_EQ(buffer.LeadSize(), 10u) << "a second skip changes nothing";
    F65EssenceBuffer small(16);
    ASSERT_TRUE(small.Reserve(8));
    small.SkipPrefix(8);
    EXPECT_EQ(small.LeadSize(), 0u) << "the view must stay non-empty";
}

struct AssignCase {
    uint32_t source;
    uint32_t target;
    bool shares;
};

TEST(EssenceBuffer, AssignSharesOrCopiesByAlignment) {
    const AssignCase cases[] = {{16, 16, true}, {16, 512, true}, {512, 16, false}, {4096, 512, false},
                                {512, 4096, true}};
    for (const AssignCase& c : cases) {
        std::vector<uint8_t> bytes = Klv({0x10}, 16, 5);
        F65EssenceBuffer source = Filled(bytes, c.source);
        source.SkipPrefix(3);
        F65EssenceBuffer target(c.target);
        target.AssignFrom(source);
        EXPECT_EQ(target.SharesStorageWith(source), c.shares) << c.source << " -> " << c.target;
        ASSERT_EQ(target.SizeWithKlvHeader(), source.SizeWithKlvHeader());
        EXPECT_EQ(std::memcmp(target.RawData(), source.RawData(), source.SizeWithKlvHeader()), 0);
        if (!c.shares) {
            source.RawData()[0] ^= 0xFF;
            EXPECT_NE(target.RawData()[0], source.RawData()[0]) << "an independent copy";
        }
    }
}

TEST(EssenceBuffer, AssignmentResetsAndSelfAssignmentKeeps) {
    F65EssenceBuffer a = Filled(Klv({0x10}, 16));
    F65EssenceBuffer b(16);
    ASSERT_TRUE(b.Reserve(1000));
    b = a;
    EXPECT_TRUE(b.SharesStorageWith(a));
    EXPECT_EQ(b.Size(), 16u);
    F65EssenceBuffer& alias = a;
    a = alias;
    EXPECT_EQ(a.Size(), 16u);
    a.Reset();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.Alignment(), 16u);
    EXPECT_EQ(b.Size(), 16u) << "the copy keeps the storage";
}

}  // namespace

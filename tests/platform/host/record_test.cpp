/*
 * Checks the tables and small helpers that describe the host's records, against rules or against
 * values written out by hand. The record table pairs a field list with a minimum size, and one
 * test walks it, so a record added there is checked with no further code. The remaining tests
 * cover the field accessors, the four-character codes and the selector names. They share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "hostapi/importer.h"
#include "hostapi/suites.h"

using namespace hostapi;

namespace {

struct RecordCase {
    const char* name;
    std::span<const FieldSpec> fields;
    uint32_t minSize;
};

#define RECORD(N) RecordCase{#N, rec::N::kFields, rec::N::kMinSize}
const RecordCase kRecords[] = {
    RECORD(StdParams),  RECORD(ImporterInfo), RECORD(PixelFormat),   RECORD(FileType),
    RECORD(Open),       RECORD(FileInfo),     RECORD(TimeInfo),      RECORD(FrameSize),
    RECORD(CreateAsync), RECORD(FrameFormat), RECORD(SourceVideo),   RECORD(Analysis),
    RECORD(Audio),      RECORD(Settings),     RECORD(FileAccess),    RECORD(Save),
    RECORD(Delete),     RECORD(AsyncRequest), RECORD(AsyncGetFrame), RECORD(SuitesRecord),
};
#undef RECORD

}  // namespace

// A mistyped offset shows up as two fields sharing bytes or a field past the record's end.
TEST(HostRecords, FieldsLieInsideTheRecordAndNeverOverlap) {
    for (const RecordCase& r : kRecords) {
        // Field lists need not be in offset order, so a copy is sorted; comparing neighbours is
        // then enough to find an overlap.
        std::vector<FieldSpec> sorted(r.fields.begin(), r.fields.end());
        std::sort(sorted.begin(), sorted.end(),
                  [](const FieldSpec& a, const FieldSpec& b) { return a.offset < b.offset; });
        for (size_t i = 0; i < sorted.size(); ++i) {
            EXPECT_LE(sorted[i].offset + sorted[i].width, r.minSize) << r.name << "." << sorted[i].name;
            if (i > 0) {
                EXPECT_LE(sorted[i - 1].offset + sorted[i - 1].width, sorted[i].offset)
                    << r.name << ": " << sorted[i - 1].name << " overlaps " << sorted[i].name;
            }
        }
    }
}

TEST(HostRecords, AccessorsAreLittleEndianAndUnaligned) {
    std::array<uint8_t, 16> buf{};
    // Offset 3 is no multiple of 4. The value takes bytes 3 to 6, and the zeros at 2 and 7 show
    // that neither neighbour was touched.
    Write(buf.data(), Field<uint32_t>{3}, 0x11223344u);
    EXPECT_EQ(buf[3], 0x44);
    EXPECT_EQ(buf[6], 0x11);
    EXPECT_EQ(buf[2], 0);
    EXPECT_EQ(buf[7], 0);
    EXPECT_EQ(Read(buf.data(), Field<uint32_t>{3}), 0x11223344u);
    // Eight bytes from 7 to 14: the low word reads back as 1 at 7, the high word as 0 at 11.
    Write(buf.data(), Field<uint64_t>{7}, 1);
    EXPECT_EQ(Read(buf.data(), Field<uint32_t>{7}), 1u);
    EXPECT_EQ(Read(buf.data(), Field<uint32_t>{11}), 0u);
}

TEST(HostRecords, FourCharacterCodes) {
    const struct {
        uint32_t code;
        const char bytes[5];
    } cases[] = {{kBgrx8, "bgrx"}, {kBgrx16, "Bgrx"}, {kBgrx32f, "BGrx"}};
    for (const auto& c : cases) {
        char mem[4];
        // Compares the bytes as they lie in memory; mem has no terminator, hence the explicit
        // length below.
        std::memcpy(mem, &c.code, 4);
        EXPECT_EQ(std::string(mem, 4), c.bytes);
    }
    EXPECT_EQ(kFileTypeSraw, 0x53524157u);
}

TEST(HostSelectors, NamesAndHandledSet) {
    const struct {
        uint32_t number;
        const char* name;
        bool handled;
    } cases[] = {
        {0, "imInit", true},          {2, "unknown", false},         {5, "imImportImage", false},
        {27, "imGetIndPixelFormat", true}, {51, "imCopyFile", false}, {60, "imQueryStreamLabel", false},
        {61, "unknown", false},       {66, "imPerformSourceSettingsCommand", true},
        {67, "unknown", false},       {0xFFFFFFFF, "unknown", false},
    };
    // A known name does not imply handling: 5 has a name but is not handled.
    for (const auto& c : cases) {
        EXPECT_STREQ(SelectorName(c.number), c.name) << c.number;
        EXPECT_EQ(IsHandledSelector(c.number), c.handled) << c.number;
    }
}

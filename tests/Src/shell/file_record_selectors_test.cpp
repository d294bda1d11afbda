// imQuietFile and imCloseFile on a real private record, in process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "F65ImporterFileRecord.h"
#include "ImportDispatch.h"
#include "ReaderMemory.h"
#include "SMDKParserRegistry.h"
#include "hostapi/importer.h"

using namespace hostapi;
namespace fs = std::filesystem;

// The reader belongs to one record, while the clip entry is shared and counted: quiet closes the
// reader and leaves the count, and close gives back one reference. The count goes 2, 2, 1, 1, 0
// over the calls below.
TEST(FileRecordSelectors, QuietClosesTheReaderAndCloseReleasesTheClipOnce) {
    const fs::path file = fs::temp_directory_path() / ("brindle-record-" + std::to_string(::getpid()));
    std::ofstream(file) << std::string(4096, 'x');
    constexpr uint32_t kClip = 4242;

    // Two open records of one clip.
    F65ImporterFileRecord* records[2];
    // A reference to the array element, so the new record's pointer is stored in the array itself.
    for (F65ImporterFileRecord*& r : records) {
        r = HostNew<F65ImporterFileRecord>();
        ASSERT_NE(r, nullptr);
        r->clipId = kClip;
        SMDKParserRegistry::Slot* slot = nullptr;
        // Both rounds use the same clip number, so the second one adds a reference to the existing
        // entry.
        ASSERT_TRUE(SMDKParserRegistry::Acquire(kClip, slot));
        ASSERT_TRUE(r->reader.Open(file.c_str(), 0));
    }
    ASSERT_EQ(SMDKParserRegistry::ReferenceCount(kClip), 2u);

    EXPECT_EQ(DispatchImport(imQuietFile, nullptr, nullptr, records[0]), kOk);
    EXPECT_FALSE(records[0]->reader.IsHandleValid());
    // Quieting one record must not close the other's reader, although both read the same file.
    EXPECT_TRUE(records[1]->reader.IsHandleValid());
    EXPECT_EQ(SMDKParserRegistry::ReferenceCount(kClip), 2u) << "quiet keeps the clip";

    EXPECT_EQ(DispatchImport(imCloseFile, nullptr, nullptr, records[0]), kOk);
    EXPECT_EQ(SMDKParserRegistry::ReferenceCount(kClip), 1u);
    EXPECT_EQ(DispatchImport(imQuietFile, nullptr, nullptr, records[1]), kOk);
    EXPECT_EQ(DispatchImport(imCloseFile, nullptr, nullptr, records[1]), kOk);
    EXPECT_EQ(SMDKParserRegistry::ReferenceCount(kClip), 0u);
    EXPECT_EQ(SMDKParserRegistry::Get(kClip), nullptr) << "the last release removes the entry";
    fs::remove(file);
}

// A record closed without imQuietFile first must not leave its reader's descriptor open.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "F65FileReader.h"
#include "F65ImporterFileRecord.h"
#include "ReaderMemory.h"
#include "SMDKParserRegistry.h"
#include "SelectorHandlers.h"

namespace fs = std::filesystem;

namespace {

size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

class ScratchFile {
public:
    ScratchFile() : path_(fs::temp_directory_path() / ("reader-close-" + std::to_string(::getpid()))) {
        std::ofstream(path_) << std::string(8192, 'r');
    }
    ~ScratchFile() { fs::remove(path_); }
    const char* Path() const { return path_.c_str(); }

private:
    fs::path path_;
};

TEST(FileRecordClose, CloseWithoutQuietClosesTheReader) {
    ScratchFile file;
    constexpr uint32_t kClip = 0x5EC0;
    const size_t before = OpenDescriptors();
    for (bool quietFirst : {false, true}) {
        auto* record = HostNew<F65ImporterFileRecord>();
        ASSERT_NE(record, nullptr);
        record->clipId = kClip;
        SMDKParserRegistry::Slot* slot = nullptr;
        ASSERT_TRUE(SMDKParserRegistry::Acquire(kClip, slot));
        ASSERT_TRUE(record->reader.Open(file.Path(), 0));
        EXPECT_EQ(OpenDescriptors(), before + 1);
        if (quietFirst) {
            QuietFileRecord(record);  // imQuietFile
        }
        CloseFileRecord(record);  // imCloseFile
        EXPECT_EQ(OpenDescriptors(), before) << (quietFirst ? "after quiet and close" : "close alone");
        EXPECT_EQ(SMDKParserRegistry::Get(kClip), nullptr);
    }
}

TEST(FileRecordClose, AReaderDestroyedOpenClosesItsDescriptor) {
    ScratchFile file;
    const size_t before = OpenDescriptors();
    {
        F65FileReader reader;
        ASSERT_TRUE(reader.Open(file.Path(), 0));
        ASSERT_TRUE(reader.Open(file.Path(), 0)) << "a reopen replaces the descriptor";
        EXPECT_EQ(OpenDescriptors(), before + 1);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "BrindleTesting.h"
#include "F65EssenceBuffer.h"
#include "F65FileReader.h"
#include "OsReader.h"

namespace {

constexpr uint32_t kFileBytes = 3 * 4096 + 1234;

uint8_t PatternByte(uint64_t i) { return static_cast<uint8_t>((i * 131 + (i >> 8)) & 0xFF); }

class ReaderFile {
public:
    ReaderFile() {
        path_ = (std::filesystem::current_path() /
                 ("reader-test-" + std::to_string(::getpid()) + ".bin")).string();
        std::ofstream out(path_, std::ios::binary);
        for (uint64_t i = 0; i < kFileBytes; ++i) out.put(static_cast<char>(PatternByte(i)));
    }
    ~ReaderFile() { std::remove(path_.c_str()); }
    const char* Path() const { return path_.c_str(); }

private:
    std::string path_;
};

// Both ways the reader can work: direct reads, and the buffered fallback.
enum class Mode { Direct, Buffered };

struct Params {
    Mode mode;
    uint32_t sectorSize;  // forced; 0 = the file system's
};

std::string Name(const testing::TestParamInfo<Params>& info) {
    return std::string(info.param.mode == Mode::Direct ? "Direct" : "Buffered") + "Sector" +
           std::to_string(info.param.sectorSize);
}

class FileReaderTest : public testing::TestWithParam<Params> {
protected:
    void SetUp() override {
        osreader::TestHooks::ForceBuffered(GetParam().mode == Mode::Buffered);
        osreader::TestHooks::ForceSectorSize(GetParam().sectorSize);
    }
    void TearDown() override {
        osreader::TestHooks::ForceBuffered(false);
        osreader::TestHooks::ForceSectorSize(0);
    }
    ReaderFile file_;
};

struct ReadCase {
    uint64_t offset;
    uint32_t size;
};

TEST_P(FileReaderTest, ViewStartsAtTheOffsetAndEndsAtASectorBoundary) {
    F65FileReader reader;
    ASSERT_TRUE(reader.Open(file_.Path(), 0));
    if (GetParam().mode == Mode::Buffered) {
        EXPECT_FALSE(reader.IsDirect());
        EXPECT_FALSE(reader.QuerySectorSize()) << "no sector size is known for buffered reads";
        if (GetParam().sectorSize == 0) {
            EXPECT_EQ(reader.SectorSize(), 1u) << "buffered reads are not aligned";
        }
    }
    const uint32_t s = reader.SectorSize();
    if (GetParam().sectorSize != 0) {
        EXPECT_EQ(s, GetParam().sectorSize);
    }

    const ReadCase cases[] = {{1000, 100}, {0, 1}, {0, 4096}, {511, 2}, {512, 512},
                              {4095, 4098}, {kFileBytes - 10, 10}, {12345, 1}};
    for (const ReadCase& c : cases) {
        F65EssenceBuffer buffer(16);
        ASSERT_TRUE(reader.Read(buffer, c.offset, c.size)) << c.offset << "+" << c.size;
        const uint32_t sector = reader.SectorSize();  // may have dropped to 1 on the fallback
        const uint64_t start = c.offset - c.offset % sector;
        const uint64_t end = (c.offset + c.size + sector - 1) / sector * sector;
        const uint64_t inFile = std::min<uint64_t>(end, kFileBytes);
        EXPECT_EQ(buffer.SizeWithKlvHeader(), end - c.offset) << c.offset << "+" << c.size;
        EXPECT_EQ(buffer.LeadSize(), c.offset - start);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.RawData() - buffer.LeadSize()) % sector, 0u);
        for (uint64_t i = c.offset; i < inFile; ++i)
            ASSERT_EQ(buffer.RawData()[i - c.offset], PatternByte(i)) << "byte " << i;
    }
    reader.Close();
    reader.Close();  // a second close is harmless
    F65EssenceBuffer buffer(16);
    EXPECT_FALSE(reader.Read(buffer, 0, 16)) << "no reads after close";
}

TEST_P(FileReaderTest, RangesPastTheEndAreRefused) {
    F65FileReader reader;
    ASSERT_TRUE(reader.Open(file_.Path(), 0));
    const ReadCase cases[] = {{kFileBytes - 10, 11}, {kFileBytes, 1}, {kFileBytes + 4096, 16},
                              {0, 0xFFFFFF00u}, {UINT64_MAX - 4, 16}};
    for (const ReadCase& c : cases) {
        F65EssenceBuffer buffer(16);
        EXPECT_FALSE(reader.Read(buffer, c.offset, c.size)) << c.offset << "+" << c.size;
    }
    reader.Close();
}

INSTANTIATE_TEST_SUITE_P(Modes, FileReaderTest,
                         testing::Values(Params{Mode::Direct, 0}, Params{Mode::Direct, 512},
                                         Params{Mode::Direct, 4096}, Params{Mode::Buffered, 0},
                                         Params{Mode::Buffered, 1}, Params{Mode::Buffered, 512},
                                         Params{Mode::Buffered, 4096}),
                         Name);

TEST(FileReader, ExampleOffset1000Size100On512ByteSectors) {
    ReaderFile file;
    osreader::TestHooks::ForceSectorSize(512);
    F65FileReader reader;
    ASSERT_TRUE(reader.Open(file.Path(), 0));
    osreader::TestHooks::ForceSectorSize(0);
    F65EssenceBuffer buffer(16);
    ASSERT_TRUE(reader.Read(buffer, 1000, 100));
    EXPECT_EQ(buffer.LeadSize(), 488u);                 // bytes 512..999 hidden
    EXPECT_EQ(buffer.SizeWithKlvHeader(), 536u);        // 1000..1535
    EXPECT_EQ(buffer.RawData()[0], PatternByte(1000));
    EXPECT_EQ(buffer.RawData()[535], PatternByte(1535));
    reader.Close();
}

TEST(FileReader, DirectReadRefusedByTheFileSystemFallsBackToBuffered) {
    ReaderFile file;
    osreader::TestHooks::ForceSectorSize(1);  // misaligned direct reads
    F65FileReader reader;
    ASSERT_TRUE(reader.Open(file.Path(), 0));
    osreader::TestHooks::ForceSectorSize(0);
    if (!reader.IsDirect()) GTEST_SKIP() << "this file system opens nothing with O_DIRECT";
    F65EssenceBuffer buffer(16);
    ASSERT_TRUE(reader.Read(buffer, 1001, 77));
    EXPECT_EQ(buffer.RawData()[0], PatternByte(1001));
    EXPECT_EQ(buffer.SizeWithKlvHeader(), 77u);
    // Either the file system took the misaligned read, or the reader is buffered for good now.
    if (!reader.IsDirect()) {
        EXPECT_EQ(reader.SectorSize(), 1u);
    }
    ASSERT_TRUE(reader.Read(buffer, 3, 5));
    EXPECT_EQ(buffer.RawData()[4], PatternByte(7));
    reader.Close();
}

// A file whose file system refuses O_DIRECT at open (sysfs answers EINVAL): the reader
// opens it buffered, with sector size 1, without the forced-buffered hook, and reads it.
TEST(FileReader, ARefusalOfDirectAtOpenGivesABufferedReader) {
    const char* path = "/sys/kernel/notes";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const int probe = ::open(path, O_RDONLY | O_DIRECT);
    const bool refused = probe < 0 && errno == EINVAL;
    if (probe >= 0) ::close(probe);
    if (!refused || bytes.size() < 16) GTEST_SKIP() << path << " is not a readable file that refuses O_DIRECT";
    ASSERT_FALSE(osreader::TestHooks::Buffered());
    F65FileReader reader;
    ASSERT_TRUE(reader.Open(path, 0));
    EXPECT_FALSE(reader.IsDirect());
    EXPECT_EQ(reader.SectorSize(), 1u);
    F65EssenceBuffer buffer(16);
    ASSERT_TRUE(reader.Read(buffer, 3, uint32_t(bytes.size() - 3)));
    ASSERT_EQ(buffer.SizeWithKlvHeader(), bytes.size() - 3);
    EXPECT_EQ(std::memcmp(buffer.RawData(), bytes.data() + 3, bytes.size() - 3), 0);
    reader.Close();
}

// Counts that need more than 32 bits, on a file large enough to hold them, so that only
// the count check can refuse them (a wrapped count would reserve a few bytes and read
// gigabytes into them).
TEST(FileReader, CountsThatDoNotFit32BitsAreRefused) {
    const std::string path = (std::filesystem::current_path() /
                              ("reader-sparse-" + std::to_string(::getpid()) + ".bin")).string();
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const bool sized = ::ftruncate(fd, off_t{5} << 30) == 0;  // sparse: nothing is written
    ::close(fd);
    if (!sized) {
        std::remove(path.c_str());
        GTEST_SKIP() << "this file system holds no 5 GiB file";
    }
    struct Case {
        bool buffered;
        uint32_t sector;
        uint64_t offset;
        uint32_t size;
    };
    const Case cases[] = {
        {false, 4096, 0, 0xFFFFFF00u},     // rounds up to 2^32
        {true, 4096, 4000, 0xFFFFF000u},   // the lead-in pushes it past
        {false, 512, 1000, 0xFFFFFE00u},
        {true, 512, 0, 0xFFFFFFFFu},
        {true, 1, 0, 0xFFFFFFFFu},         // fits the count, not the alignment slack
        {true, 1, 1u << 30, 0xFFFFFFFFu},    // ends one byte before the end
    };
    for (const Case& c : cases) {
        osreader::TestHooks::ForceBuffered(c.buffered);
        osreader::TestHooks::ForceSectorSize(c.sector);
        F65FileReader reader;
        ASSERT_TRUE(reader.Open(path.c_str(), 0));
        F65EssenceBuffer buffer(16);
        EXPECT_FALSE(reader.Read(buffer, c.offset, c.size)) << c.sector << " " << c.offset << "+" << c.size;
        EXPECT_TRUE(buffer.IsEmpty()) << "nothing reserved";
        EXPECT_TRUE(reader.Read(buffer, c.offset + 4096, 100)) << "a sane read still works";
        reader.Close();
    }
    osreader::TestHooks::ForceBuffered(false);
    osreader::TestHooks::ForceSectorSize(0);
    std::remove(path.c_str());
}

TEST(FileReader, OpenFailures) {
    F65FileReader reader;
    EXPECT_FALSE(reader.Open("/nonexistent/dir/clip.mxf", 0));
    EXPECT_FALSE(reader.Open(nullptr, 0));
    ReaderFile file;
    EXPECT_FALSE(reader.Open(file.Path(), 1)) << "overlapped reads are not built";
    EXPECT_EQ(reader.SectorSize(), 1u);
    reader.Close();
}

}  // namespace

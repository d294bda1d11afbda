// CMvFile (unbuffered reads, write-through writes, retries), CMvPosixFile,
// CMvFileHandlePool and CMvByteSink's text writing.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "os/os_testing.h"
#include "tinctor/foundation/MvFile.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/foundation/MvHeapBuffer.h"
#include "test_folder.h"

namespace {

// Offset and length of each direct read, at matching indexes. Buffered reads are not recorded
// here, so empty vectors mean that a read went through the page cache.
struct DirectReads {
  std::vector<u64> lengths;
  std::vector<u64> offsets;
} g_direct;

void ObserveDirect(u64 offset, u64 length) {
  g_direct.offsets.push_back(offset);
  g_direct.lengths.push_back(length);
}

// Delays that were asked for, in milliseconds. The fake sleep records them and returns at once, so
// the retry tests do not really wait.
std::vector<u32> g_sleeps;
void FakeSleep(u32 ms) { g_sleeps.push_back(ms); }

// A linear congruential generator with 32-bit wraparound, of which the top byte is kept. The same
// seed gives the same bytes, and the content varies with position, so data read from a wrong
// offset fails the comparison.
std::vector<u8> Pattern(size_t n, u32 seed = 1) {
  std::vector<u8> v(n);
  u32 x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    v[i] = static_cast<u8>(x >> 24);
  }
  return v;
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Ok());
    // The records are global and outlive a test, so they are emptied before the observers are
    // installed.
    g_direct = DirectReads{};
    g_sleeps.clear();
    mvos::SetDirectReadObserverForTesting(ObserveDirect);
    mvos::SetSleepHookForTesting(FakeSleep);
  }
  // These settings belong to the process, not to a file. Clearing them here also covers a test
  // that ended early at a failed assertion, which would otherwise leave its sector size or
  // injected error to the next one.
  void TearDown() override {
    mvos::SetDirectReadObserverForTesting(nullptr);
    mvos::SetSleepHookForTesting(nullptr);
    mvos::SetSectorSizeForTesting(0);
    mvos::SetRefuseDirectIoForTesting(false);
    mvos::InjectWriteErrorForTesting(0, 0);
  }
  // A file of n pattern bytes in the test folder.
  std::string MakeFile(const char* name, size_t n) {
    // The content stays in bytes_ for later comparison. A second call replaces it, so only the
    // newest file can be checked against it.
    bytes_ = Pattern(n);
    std::string p = folder_.Path(name);
    // An ASSERT macro returns without a value and cannot be used in a function that returns a
    // string.
    EXPECT_TRUE(WriteFileBytes(p, bytes_));
    return p;
  }
  // Whether the test folder can read with O_DIRECT at all.
  bool DirectIoHere(const std::string& path) {
    CMvFile f;
    // Both conditions are needed, because Open can succeed on a file that is then read buffered.
    return f.Open(path.c_str(), 0, 0, true) && f.IsUnbuffered();
  }
  // Whether the file system refuses a direct read at an odd offset into an
  // odd address (tmpfs, for one, takes it).
  static bool RefusesUnalignedDirectReads(const std::string& path) {
    // Uses the system calls directly, so the answer describes the file system and not CMvFile's
    // own fallback.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<char> buffer(4096);
    // The address, the length and the offset are all unaligned here.
    const ssize_t n = pread(fd, buffer.data() + 1, 1000, 7);
    // errno is read before close, which could overwrite it.
    const bool refused = n < 0 && errno == EINVAL;
    close(fd);
    return refused;
  }
  TestFolder folder_;
  std::vector<u8> bytes_;
};

}  // namespace

TEST_F(FileTest, OpenRefusesMissingFilesFoldersAndEmptyPaths) {
  CMvFile f;
  EXPECT_FALSE(f.Open(folder_.Path("missing").c_str()));
  EXPECT_FALSE(f.IsOpen());
  // The system lets a folder be opened for reading, so Open has to tell folders from files itself,
  // in buffered and unbuffered mode alike.
  EXPECT_FALSE(f.Open(folder_.Root().c_str()));
  EXPECT_FALSE(f.Open(folder_.Root().c_str(), 0, 0, true));
  EXPECT_FALSE(f.Open(""));
  // Nothing was opened, so the read has to return 0 without touching the buffer; bytes_ is empty
  // here and its pointer may be null.
  EXPECT_EQ(f.Read(bytes_.data(), 0), 0u);
}

TEST_F(FileTest, CreateWriteReopenAndReadBack) {
  std::string p = folder_.Path("w.bin");
  std::vector<u8> data = Pattern(100000, 7);
  {
    CMvFile f;
    ASSERT_TRUE(f.Create(p.c_str(), true));  // write-through, never unbuffered reads
    EXPECT_FALSE(f.IsUnbuffered());
    EXPECT_EQ(f.Write(data.data(), data.size()), data.size());
    EXPECT_EQ(f.Tell(), data.size());
    EXPECT_EQ(f.GetName(), CMvString(p.c_str()));
  }
  EXPECT_EQ(ReadFileBytes(p), data);
  {
    CMvFile f;  // read-write open of an existing file starts at its end
    ASSERT_TRUE(f.Open(p.c_str(), 1, 0, false));
    EXPECT_EQ(f.Tell(), data.size());
    // The position is at the end, so this appends; the seek that follows lets the next write
    // replace bytes 10 and 11 without changing the size.
    EXPECT_EQ(f.Write("tail", 4), 4u);
    EXPECT_EQ(f.Seek(10, 0), 10u);
    EXPECT_EQ(f.Write("XY", 2), 2u);
  }
  data.insert(data.end(), {'t', 'a', 'i', 'l'});
  data[10] = 'X';
  data[11] = 'Y';
  EXPECT_EQ(ReadFileBytes(p), data);
  CMvFile f;
  ASSERT_TRUE(f.Open(p.c_str()));
  EXPECT_EQ(f.GetSize(), data.size());
  std::vector<u8> back(data.size() + 10);
  // The buffer is 10 bytes larger than the file. A short count marks the end of the file, and the
  // next read returns 0.
  EXPECT_EQ(f.Read(back.data(), back.size()), data.size());  // stops at the end
  back.resize(data.size());
  EXPECT_EQ(back, data);
  EXPECT_EQ(f.Read(back.data(), 1), 0u);
  f.Close();
  EXPECT_EQ(f.Tell(), 0u);
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(FileTest, SeekOriginsAndUnalignedSeeksOfUnbufferedFiles) {
  std::string p = MakeFile("s.bin", 8192);
  // A fixed sector size makes the expected numbers below independent of the disk.
  mvos::SetSectorSizeForTesting(512);
  CMvFile f;
  ASSERT_TRUE(f.Open(p.c_str(), 0, 0, true));
  ASSERT_TRUE(f.IsUnbuffered());
  EXPECT_EQ(f.GetSectorSize(), 512u);
  EXPECT_EQ(f.Seek(100, 0), 0u);     // unaligned: unchanged
  EXPECT_EQ(f.Seek(1024, 0), 1024u);
  // Origin 1 counts from the current position: 1024 + 512 = 1536. Origin 2 counts from the end,
  // which is allowed here because 8192 is a multiple of 512.
  EXPECT_EQ(f.Seek(512, 1), 1536u);
  EXPECT_EQ(f.Seek(0, 2), 8192u);
  EXPECT_EQ(f.Seek(0, 9), 8192u);    // unknown origin
  EXPECT_EQ(f.AlignToSector(1), 512u);
  EXPECT_EQ(f.AlignToSector(1024), 1024u);
  // The request plus two sectors: 100 + 2 * 512 = 1124. That leaves room to move the start up to a
  // sector boundary and to round the length up as well.
  EXPECT_EQ(f.GetBufferSizeFor(100), 1124u);
  CMvFile b;
  ASSERT_TRUE(b.Open(p.c_str()));
  EXPECT_EQ(b.Seek(100, 0), 100u);
  // A negative distance is passed as its unsigned wraparound, and adding it to 100 wraps back to
  // 50.
  EXPECT_EQ(b.Seek(static_cast<u64>(-50), 1), 50u);
  // A buffered file needs no alignment, so sizes pass through unchanged.
  EXPECT_EQ(b.AlignToSector(1), 1u);
  EXPECT_EQ(b.GetBufferSizeFor(100), 100u);
  EXPECT_EQ(CMvFile::RoundUpToMultiple(1, 512), 512u);
  EXPECT_EQ(CMvFile::RoundUpToMultiple(1024, 512), 1024u);
}

TEST_F(FileTest, AFortyMegabyteUnbufferedReadGoesInSixteenMegabytePieces) {
  std::string p = MakeFile("big.bin", 40u << 20);
  if (!DirectIoHere(p)) GTEST_SKIP() << "the test folder " << folder_.Root() << " has no O_DIRECT";
  CMvFile f;
  ASSERT_TRUE(f.Open(p.c_str(), 0, 0, true));
  Tinctor::CMvHeapBuffer buffer(f.GetBufferSizeFor(40u << 20));
  // Moves the data pointer to a sector boundary. From an unaligned address the read would go
  // buffered and no direct pieces would be recorded.
  buffer.AlignForFile(&f);
  g_direct = DirectReads{};
  ASSERT_EQ(f.Read(buffer.data, 40u << 20), 40u << 20);
  // 40 MB splits into 16, 16 and 8 MB, each piece starting where the one before it ended.
  EXPECT_EQ(g_direct.lengths, (std::vector<u64>{16u << 20, 16u << 20, 8u << 20}));
  EXPECT_EQ(g_direct.offsets, (std::vector<u64>{0, 16u << 20, 32u << 20}));
  EXPECT_EQ(std::memcmp(buffer.data, bytes_.data(), 40u << 20), 0);
}

TEST_F(FileTest, UnalignedReadsGoBufferedAndTheNextAlignedOneDirectAgain) {
  std::string p = MakeFile("mix.bin", 1 << 20);
  if (!DirectIoHere(p)) GTEST_SKIP() << "the test folder " << folder_.Root() << " has no O_DIRECT";
  CMvFile f;
  ASSERT_TRUE(f.Open(p.c_str(), 0, 0, true));
  u32 sector = f.GetSectorSize();
  Tinctor::CMvHeapBuffer buffer(f.GetBufferSizeFor(1 << 20));
  buffer.AlignForFile(&f);
  u8* aligned = buffer.data;
  g_direct = DirectReads{};
  // A direct read needs an aligned length, position and address. The steps below break one of them
  // at a time, starting with the length, and the data must be right each time.
  ASSERT_EQ(f.Read(aligned, 3), 3u);  // odd length: buffered
  EXPECT_TRUE(g_direct.lengths.empty());
  EXPECT_EQ(std::memcmp(aligned, bytes_.data(), 3), 0);
  // Length and address are aligned now, but the short read left the position at 3.
  ASSERT_EQ(f.Read(aligned, sector), sector);  // position 3: still buffered
  EXPECT_TRUE(g_direct.lengths.empty());
  EXPECT_EQ(std::memcmp(aligned, bytes_.data() + 3, sector), 0);
  EXPECT_EQ(f.Seek(4 * sector, 0), 4u * sector);
  ASSERT_EQ(f.Read(aligned, 2 * sector), 2u * sector);  // aligned again: direct
  EXPECT_EQ(g_direct.lengths, (std::vector<u64>{2ull * sector}));
  EXPECT_EQ(g_direct.offsets, (std::vector<u64>{4ull * sector}));
  EXPECT_EQ(std::memcmp(aligned, bytes_.data() + 4 * sector, 2 * sector), 0);
  // The position is 6 sectors, 4 from the seek plus 2 just read, so the odd address is the only
  // thing that rules out a direct read.
  ASSERT_EQ(f.Read(aligned + 1, sector), sector);  // unaligned buffer: buffered
  EXPECT_EQ(g_direct.lengths.size(), 1u);
  EXPECT_EQ(std::memcmp(aligned + 1, bytes_.data() + 6 * sector, sector), 0);
}

TEST_F(FileTest, FileSystemsWithoutDirectIoReadBuffered) {
  // tmpfs (which newer kernels let open with O_DIRECT, reporting no
  // alignment) must read right either way; the refusal hook stands for file
  // systems that refuse O_DIRECT at open, which must read buffered.
  struct stat st;
  bool haveShm = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode);
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0 needs /dev/shm and is left out where there is none. Pass 1 uses the default test
    // folder with O_DIRECT refused.
    if (pass == 0 && !haveShm) continue;
    TestFolder shm(pass == 0 ? "/dev/shm" : nullptr);
    if (!shm.Ok()) continue;
    mvos::SetRefuseDirectIoForTesting(pass == 1);
    std::vector<u8> data = Pattern(3 << 20, 3);
    std::string p = shm.Path("t.bin");
    ASSERT_TRUE(WriteFileBytes(p, data));
    CMvFile f;
    ASSERT_TRUE(f.Open(p.c_str(), 0, 0, true)) << pass;
    // Pass 0 makes no claim about the mode, since that depends on the kernel; only the content has
    // to be right there.
    if (pass == 1) {
      EXPECT_FALSE(f.IsUnbuffered());
    }
    EXPECT_NE(f.GetSectorSize(), 0u);
    // The buffer starts out empty, and ReadFromFile has to make room for the whole 3 MB file.
    Tinctor::CMvHeapBuffer b;
    g_direct = DirectReads{};
    ASSERT_TRUE(b.ReadFromFile(&f));
    if (pass == 1) {
      EXPECT_TRUE(g_direct.lengths.empty());
    }
    ASSERT_EQ(b.used, data.size());
    EXPECT_EQ(std::memcmp(b.data, data.data(), data.size()), 0);
  }
}

TEST_F(FileTest, ADirectReadRefusedWithEinvalGoesBufferedForGood) {
  std::string p = MakeFile("einval.bin", 64 << 10);
  if (!DirectIoHere(p)) GTEST_SKIP() << "the test folder " << folder_.Root() << " has no O_DIRECT";
  // If the file system accepted the odd read, no EINVAL would come back and the fallback would
  // never run.
  if (!RefusesUnalignedDirectReads(p))
    GTEST_SKIP() << "the file system of " << folder_.Root() << " takes unaligned direct reads";
  // A claimed sector size of 1 makes every read "aligned"; the kernel then
  // refuses the odd direct read, and the file reads buffered from then on.
  mvos::SetSectorSizeForTesting(1);
  CMvFile f;
  ASSERT_TRUE(f.Open(p.c_str(), 0, 0, true));
  ASSERT_TRUE(f.IsUnbuffered());
  // One spare byte makes room for an odd start address: 1000 bytes from index 1 end exactly at the
  // end of the vector.
  std::vector<u8> back(1001);
  ASSERT_EQ(f.Seek(7, 0), 7u);
  EXPECT_EQ(f.Read(back.data() + 1, 1000), 1000u);
  // The refused attempt is recorded too, so one entry means one direct try, after which the same
  // call delivered all 1000 bytes buffered.
  EXPECT_EQ(g_direct.lengths.size(), 1u);
  EXPECT_FALSE(f.IsUnbuffered());
  EXPECT_EQ(std::memcmp(back.data() + 1, bytes_.data() + 7, 1000), 0);
  // With a sector size of 1 this read would count as aligned as well. The unchanged count shows
  // that the file does not try direct reads again. It continues at 7 + 1000 = 1007.
  EXPECT_EQ(f.Read(back.data(), 10), 10u);
  EXPECT_EQ(g_direct.lengths.size(), 1u);
  EXPECT_EQ(std::memcmp(back.data(), bytes_.data() + 1007, 10), 0);
}

TEST_F(FileTest, LockViolationsAreRetriedFiveTimesFiveSecondsApart) {
  struct Case {
    int error;
    u32 failures;
    u64 expectWritten;
    size_t expectSleeps;
  };
  // A write gets one attempt and up to five retries, with one sleep before each retry. Five
  // failures still end in success on the sixth attempt, and six failures use up all attempts.
  const Case cases[] = {
      {EAGAIN, 1, 6, 1},  // the first retry succeeds
      {EAGAIN, 5, 6, 5},  // the fifth retry succeeds
      {EAGAIN, 6, 0, 5},  // still locked after five retries
      {EIO, 1, 0, 0},     // other errors are not retried
  };
  for (const Case& c : cases) {
    std::string p = folder_.Path("lock.bin");
    CMvFile f;
    ASSERT_TRUE(f.Create(p.c_str(), false));
    // Cleared for each case, so the count belongs to one write only.
    g_sleeps.clear();
    mvos::InjectWriteErrorForTesting(c.error, c.failures);
    EXPECT_EQ(f.Write("abcdef", 6), c.expectWritten) << c.failures;
    EXPECT_EQ(g_sleeps.size(), c.expectSleeps) << c.failures;
    for (u32 ms : g_sleeps) EXPECT_EQ(ms, 5000u);
    // A write that failed for good leaves the position at 0.
    EXPECT_EQ(f.Tell(), c.expectWritten);
    // Removes whatever is left of the injected error before the next case creates its file.
    mvos::InjectWriteErrorForTesting(0, 0);
  }
}

TEST_F(FileTest, ReadLineSkipsCarriageReturns) {
  std::string p = folder_.Path("lines.txt");
  std::string text = "one\r\ntwo\n\nlast";
  ASSERT_TRUE(WriteFileBytes(p, std::vector<u8>(text.begin(), text.end())));
  CMvFile f;
  ASSERT_TRUE(f.Open(p.c_str()));
  CMvString line;
  // The second argument says whether the newline is cut off. The carriage return is dropped either
  // way.
  ASSERT_TRUE(f.ReadLine(line, false));
  EXPECT_EQ(line, "one\n");
  ASSERT_TRUE(f.ReadLine(line, true));
  EXPECT_EQ(line, "two");
  // An empty line still returns true, so the end of the file shows in the return value and not in
  // an empty text.
  ASSERT_TRUE(f.ReadLine(line, true));
  EXPECT_EQ(line, "");
  // The last line counts even though no newline ends it.
  ASSERT_TRUE(f.ReadLine(line, true));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(f.ReadLine(line, true));
}

TEST_F(FileTest, PadToBlockSizeFillsWithZerosUpToEightKilobytes) {
  // Sizes on both sides of the block boundary. An empty file and an exactly full block must not
  // grow, while 8193 bytes grow to 16384.
  for (size_t n : {0u, 1u, 8191u, 8192u, 8193u}) {
    std::string p = folder_.Path("pad.bin");
    ASSERT_TRUE(WriteFileBytes(p, std::vector<u8>(n, 0x55)));
    CMvFile f;
    // Opening for reading and writing puts the position at the end, which is where the padding has
    // to go.
    ASSERT_TRUE(f.Open(p.c_str(), 1, 0, false));
    EXPECT_TRUE(f.PadToBlockSize());
    f.Close();
    std::vector<u8> back = ReadFileBytes(p);
    size_t expect = (n + 8191) / 8192 * 8192;
    ASSERT_EQ(back.size(), expect) << n;
    for (size_t i = n; i < expect; ++i) ASSERT_EQ(back[i], 0) << n;
  }
}

TEST_F(FileTest, TimesAreInvalidUntilUpdated) {
  std::string p = MakeFile("t.bin", 10);
  CMvFile f;
  EXPECT_FALSE(f.GetCreationTime().IsValid());
  ASSERT_TRUE(f.Open(p.c_str()));
  // Opening alone does not load the times; UpdateTimes has to be called first.
  EXPECT_FALSE(f.GetModificationTime().IsValid());
  EXPECT_TRUE(f.UpdateTimes());
  i64 now = CMvDateTime::Now().GetValue();
  // An hour of difference is allowed between the clock behind the file's time stamp and this
  // machine's clock.
  EXPECT_LE(std::llabs(f.GetModificationTime().GetValue() - now), 3600);
  EXPECT_LE(f.GetCreationTime().GetValue(), now + 3600);
  CMvFile missing;
  // The result is ignored on purpose: the object stays closed, and UpdateTimes has to report that.
  missing.Open(folder_.Path("none").c_str());
  EXPECT_FALSE(missing.UpdateTimes());
  EXPECT_FALSE(missing.GetCreationTime().IsValid());
}

TEST_F(FileTest, PosixFileOpensStreamsInTheEngineModes) {
  std::string p = folder_.Path("posix.txt");
  CMvPosixFile f;
  // The parent folder does not exist either.
  EXPECT_FALSE(f.Open(folder_.Path("no/such/x").c_str(), "rb"));
  ASSERT_TRUE(f.Open(p.c_str(), "wt"));
  std::fputs("a\nb\n", f.GetStream());
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(f.GetStream(), nullptr);
  ASSERT_TRUE(f.Open(p.c_str(), "ab"));
  std::fputs("c", f.stream);
  // Closing the earlier stream also flushes the buffered "c". Without that only 4 bytes would be
  // in the file, not 5.
  ASSERT_TRUE(f.Open(p.c_str(), "rb"));  // closes the previous stream first
  // Zero-filled, so the bytes read are followed by a terminator for the string comparison.
  char text[16] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, f.stream), 5u);
  EXPECT_STREQ(text, "a\nb\nc");  // text mode writes "\n" unchanged
}

TEST_F(FileTest, ByteSinkTextGetsCarriageReturnLineEnds) {
  std::string p = folder_.Path("sink.txt");
  {
    CMvFile f;
    ASSERT_TRUE(f.Create(p.c_str(), false));
    // Only the bare newline gains a carriage return; the existing "\r\n" is not doubled. Passing
    // true ends the text with one more line end.
    EXPECT_TRUE(f.WriteText("a\nb\r\nc", true));
    // WriteAll adds nothing of its own, so "z" lands right after that line end.
    EXPECT_TRUE(f.WriteAll("z", 1));
  }
  std::vector<u8> back = ReadFileBytes(p);
  EXPECT_EQ(std::string(back.begin(), back.end()), "a\r\nb\r\nc\r\nz");
  Tinctor::CMvHeapBuffer b;
  EXPECT_TRUE(b.WriteText("x", false));
  EXPECT_EQ(b.used, 1u);
  u8 tiny[2];
  // This buffer works on the caller's two bytes and does not grow, so a text of three characters
  // has to fail.
  Tinctor::CMvHeapBuffer small(tiny, 2, 0);
  EXPECT_FALSE(small.WriteText("abc", false));
}

TEST_F(FileTest, HandlePoolLendsOneHandlePerReader) {
  std::string p = MakeFile("pool.bin", 100);
  CMvFileHandlePool pool(p.c_str(), false);
  CMvFile* a = pool.AcquireFile();
  CMvFile* b = pool.AcquireFile();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  pool.ReleaseFile(a);
  // The pool lends the handle it already has before it opens another file.
  EXPECT_EQ(pool.AcquireFile(), a);  // the first free slot is lent again
  CMvFile stranger;
  pool.ReleaseFile(&stranger);  // not the pool's: nothing changes
  // Both handles are out again, so a third one is opened. Had the foreign release freed a slot, a
  // lent handle could be given to two readers.
  EXPECT_NE(pool.AcquireFile(), a);
  EXPECT_EQ(pool.GetFileCount(), 3u);
  CMvFileHandlePool missing(folder_.Path("none").c_str(), true);
  // A file that cannot be opened gives null and takes up no slot in the pool.
  EXPECT_EQ(missing.AcquireFile(), nullptr);
  EXPECT_EQ(missing.GetFileCount(), 0u);
}

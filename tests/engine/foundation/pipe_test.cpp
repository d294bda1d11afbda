// The byte FIFO, the pipe's reader thread and process launch.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tinctor/foundation/MvFileSystem.h"
#include "tinctor/foundation/MvPipe.h"
#include "test_folder.h"

namespace {

// Everything the pipe's reader queued until it ended.
std::string DrainUntilEnd(CMvPipe* pipe) {
  CMvThreadSafeByteFifo* fifo = pipe->GetFifo();
  EXPECT_NE(fifo, nullptr);
  pipe->WaitForReader();
  CMvMutexLocker locker(&fifo->GetMutex());
  std::string out(reinterpret_cast<const char*>(fifo->GetData()), fifo->GetSize());
  fifo->Consume(fifo->GetSize());
  return out;
}

std::string Seq(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += std::to_string(i) + "\n";
  return s;
}

}  // namespace

TEST(ByteFifo, GrowsInStepsOfFiveHundredTwelveForTheNewBytes) {
  CMvThreadSafeByteFifo f;
  EXPECT_EQ(f.GetCapacity(), 4096u);
  EXPECT_FALSE(f.HasData());
  std::vector<u8> bytes(4000, 1);
  EXPECT_TRUE(f.AppendLocked(bytes.data(), 4000));
  EXPECT_EQ(f.GetCapacity(), 4096u);
  std::vector<u8> more(200, 2);
  EXPECT_TRUE(f.AppendLocked(more.data(), 200));
  EXPECT_EQ(f.GetCapacity(), 4512u);
  EXPECT_EQ(f.GetSize(), 4200u);
  EXPECT_EQ(f.ReadU8(3999), 1u);
  EXPECT_EQ(f.ReadU8(4000), 2u);
  EXPECT_TRUE(f.HasData());
  f.Consume(5000);
  EXPECT_EQ(f.GetSize(), 0u);
  EXPECT_TRUE(f.HasData());  // never cleared by the queue
}

TEST(ByteFifo, LittleEndianReadsInsideTheContentOnly) {
  CMvThreadSafeByteFifo f;
  const u8 b[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  CMvMutexLocker locker(&f.GetMutex());
  f.Append(b, 5);
  struct Case {
    u32 offset;
    u32 u8v, u16v, u32v;
  };
  const Case cases[] = {
      {0, 0x01, 0x0201, 0x04030201},
      {1, 0x02, 0x0302, 0x05040302},
      {2, 0x03, 0x0403, 0},  // size - 3: no whole u32
      {4, 0x05, 0, 0},
      {5, 0, 0, 0},
      {0xFFFFFFFF, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.ReadU8(c.offset), c.u8v) << c.offset;
    EXPECT_EQ(f.ReadU16(c.offset), c.u16v) << c.offset;
    EXPECT_EQ(f.ReadU32(c.offset), c.u32v) << c.offset;
    EXPECT_EQ(f.ReadU32At(c.offset), c.u32v) << c.offset;
  }
  f.Consume(0);
  EXPECT_EQ(f.GetSize(), 5u);
  f.Consume(2);
  EXPECT_EQ(f.ReadU16At(0), 0x0403u);
  EXPECT_EQ(f.ReadU8At(2), 0x05u);
}

TEST(Pipe, WithoutAReadDescriptorThereIsNoQueueAndNoThread) {
  CMvPipe pipe(-1, -1, true);
  EXPECT_EQ(pipe.GetFifo(), nullptr);
  EXPECT_FALSE(pipe.IsReading());
  EXPECT_FALSE(pipe.Write(reinterpret_cast<const u8*>("x"), 1));
}

TEST(Pipe, ReadsEverythingUntilTheEndOfTheData) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  CMvPipe pipe(fds[0], -1, false);
  std::string text = Seq(2000);
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fds[1]);
  EXPECT_EQ(DrainUntilEnd(&pipe), text);  // GetFifo started the reader
  EXPECT_FALSE(pipe.IsOk());               // the end counts as a failed read
}

TEST(Pipe, DestroyingAPipeWakesItsBlockedReader) {
  for (int round = 0; round < 20; ++round) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    {
      CMvPipe pipe(fds[0], fds[1], true);  // its own write end keeps the reader waiting
      ASSERT_TRUE(pipe.Write(reinterpret_cast<const u8*>("ab"), 2));
      if (round % 2) {
        CMvThreadSafeByteFifo* fifo = pipe.GetFifo();
        while (true) {
          CMvMutexLocker locker(&fifo->GetMutex());
          if (fifo->GetSize() == 2) break;
        }
      }
    }  // returns once the reader has gone; both descriptors are closed
    EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
    EXPECT_EQ(fcntl(fds[1], F_GETFD), -1);
  }
}

TEST(Pipe, StandardDescriptorsAreNeverClosed) {
  {
    CMvPipe* p = CMvPipe::CreateStdPipe(false);
    delete p;
  }
  EXPECT_NE(fcntl(0, F_GETFD), -1);
  EXPECT_NE(fcntl(1, F_GETFD), -1);
}

TEST(Pipe, AWriteToAClosedReaderFailsWithoutSignal) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  close(fds[0]);
  CMvPipe pipe(-1, fds[1], false);
  EXPECT_FALSE(pipe.Write(reinterpret_cast<const u8*>("x"), 1));  // EPIPE, no SIGPIPE death
  EXPECT_FALSE(pipe.IsOk());
  EXPECT_FALSE(pipe.Write(reinterpret_cast<const u8*>("y"), 1));  // still attempted
}

TEST(Launch, AChildsOutputComesBackByteForByte) {
  CMvPipe* pipe = nullptr;
  ASSERT_TRUE(LaunchProcess("seq", "1 100000", "", false, &pipe, false));
  ASSERT_NE(pipe, nullptr);
  EXPECT_EQ(DrainUntilEnd(pipe), Seq(100000));
  delete pipe;
}

TEST(Launch, ArgumentsAreAnArgumentVectorNeverAShellLine) {
  TestFolder t;
  std::string marker = t.Path("marker");
  CMvPipe* pipe = nullptr;
  // A shell would run the second command and expand the variable.
  std::string args = "'%s|' \"a  b\" \";touch " + marker + "\" $HOME";
  ASSERT_TRUE(LaunchProcess("printf", args.c_str(), "", false, &pipe, false));
  EXPECT_EQ(DrainUntilEnd(pipe), "'a  b|'';touch " + marker + "|''$HOME|'");
  delete pipe;
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST(Launch, WorkingFolderInputAndWaiting) {
  TestFolder t;
  CMvPipe* pipe = nullptr;
  ASSERT_TRUE(LaunchProcess("/bin/pwd", "", t.Root().c_str(), true, &pipe, false));
  EXPECT_EQ(DrainUntilEnd(pipe), t.Root() + "\n");
  delete pipe;
  // The child reads what the pipe writes and its answer comes back; closing
  // the pipe ends its input.
  ASSERT_TRUE(LaunchProcess("cat", "", "", false, &pipe, false));
  ASSERT_TRUE(pipe->Write(reinterpret_cast<const u8*>("to cat\n"), 7));
  CMvThreadSafeByteFifo* fifo = pipe->GetFifo();
  ASSERT_NE(fifo, nullptr);
  std::string echoed;
  for (int tries = 0; tries < 3000 && echoed.size() < 7; ++tries) {
    usleep(10000);
    CMvMutexLocker locker(&fifo->GetMutex());
    echoed = std::string(reinterpret_cast<const char*>(fifo->GetData()), fifo->GetSize());
  }
  EXPECT_EQ(echoed, "to cat\n");
  delete pipe;
  std::string out = t.Path("out");
  ASSERT_TRUE(LaunchProcess("touch", out.c_str(), "", false, nullptr, true));
  EXPECT_EQ(access(out.c_str(), F_OK), 0);  // waited for
  EXPECT_FALSE(LaunchProcess("/no/such/program", "", "", false, &pipe, false));
  EXPECT_EQ(pipe, nullptr);
  EXPECT_FALSE(LaunchProcess("no-such-program-anywhere", "", "", false, nullptr, true));
  EXPECT_FALSE(LaunchProcess("/bin/pwd", "", t.Path("missing").c_str(), false, nullptr, true));
}

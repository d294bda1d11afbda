// Folder search, file and folder operations, verified copies, special
// folders, display names and argument lists.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "os/os_folders.h"
#include "os/os_testing.h"
#include "tinctor/foundation/MvArguments.h"
#include "tinctor/foundation/MvFile.h"
#include "tinctor/foundation/MvFileFind.h"
#include "tinctor/foundation/MvFileSystem.h"
#include "tinctor/foundation/MvLocalizeHook.h"
#include "test_folder.h"

namespace {

// A failed ASSERT in a helper returns from the helper only: the failure is recorded, but the
// calling test goes on to its next line.
void Touch(const std::string& path, const std::string& text = "x") {
  ASSERT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()))) << path;
}

// The path's last part is the search pattern. Names are kept in the order the search gives them,
// so comparing the result with a list checks the order too.
std::vector<std::string> Names(const std::string& path, u32 flags = 0) {
  std::vector<std::string> names;
  CMvFileFind find(path.c_str(), flags);
  while (find.FindNext()) names.emplace_back(find.GetName().GetText());
  return names;
}

using Strings = std::vector<std::string>;

// Sets or clears the immutable flag (which stops even root from changing or
// removing an entry); false when the file system or the user cannot.
bool SetImmutable(const std::string& path, bool on) {
  // O_NONBLOCK keeps the open from waiting if the path is a named pipe. Read access is enough for
  // the flag requests below.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // The current flags are read first because the set request replaces the whole word; only the
  // immutable bit may change.
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

// A folder nothing can be created in or removed from: immutable, else (for
// a user without root) without write permission. "" when neither works.
class LockedFolder {
 public:
  // The mkdir result is ignored on purpose of reuse: a folder that exists already, with files in
  // it, is locked just as well as a new one.
  explicit LockedFolder(const std::string& path) : path_(path) {
    mkdir(path.c_str(), 0777);
    if (SetImmutable(path, true))
      immutable_ = true;
    else if (geteuid() != 0 && chmod(path.c_str(), 0555) == 0)
      chmoded_ = true;
  }
  // Undoes only the lock that was taken. An object declared after the TestFolder is destroyed
  // before it, so the folder can be changed again by the time the TestFolder goes.
  ~LockedFolder() {
    if (immutable_) SetImmutable(path_, false);
    if (chmoded_) chmod(path_.c_str(), 0777);
  }
  // Must be asked before relying on the lock; the tests skip their locked part when it is false.
  bool Ok() const { return immutable_ || chmoded_; }

 private:
  std::string path_;
  bool immutable_ = false;
  bool chmoded_ = false;
};

// Sets an environment variable for one test and restores it.
class ScopedEnv {
 public:
  // A null value removes the variable for the test. Only the name's pointer is kept, so it must
  // outlive this object; the tests pass literals.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    // Told apart from an empty text, so that a variable that was unset is unset again and not left
    // as "".
    had_ = old != nullptr;
    // Copied at once, because the setenv or unsetenv below may make the pointer from getenv stale.
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Objects for the same variable may be nested: they are destroyed in reverse order, so each puts
  // back the value that the one outside it had set.
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

}  // namespace

// ---- search ---------------------------------------------------------------

TEST(FileFind, PatternListsAndTheDotRule) {
  TestFolder t;
  for (const char* n : {"one.txt", "two.dat", "three.bin", ".hidden.txt", "B.TXT"}) Touch(t.Path(n));
  mkdir(t.Path(".cache").c_str(), 0777);
  mkdir(t.Path("AppData").c_str(), 0777);
  struct Case {
    const char* pattern;
    u32 flags;
    Strings expect;
  };
  // Names starting with a dot are left out unless kIncludeAll is given, yet "." and ".." come with
  // a plain "*" as well. In byte order capitals precede small letters, so "B.TXT" stands before
  // "one.txt".
  const Case cases[] = {
      {"*.txt;*.dat", 0, {"B.TXT", "one.txt", "two.dat"}},  // case ignored, byte order
      {"*.txt,*.bin", 0, {"B.TXT", "one.txt", "three.bin"}},
      {"*", 0, {".", "..", "AppData", "B.TXT", "one.txt", "three.bin", "two.dat"}},
      {"*", CMvFileFind::kIncludeAll,
       {".", "..", ".cache", ".hidden.txt", "AppData", "B.TXT", "one.txt", "three.bin", "two.dat"}},
      {"*.txt", CMvFileFind::kIncludeAll, {".hidden.txt", "B.TXT", "one.txt"}},
      {"t*", 0, {"three.bin", "two.dat"}},
      {"none*", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(t.Path(c.pattern), c.flags), c.expect) << c.pattern;
}

TEST(FileFind, EntriesTellFoldersLinksDotsAndDetails) {
  TestFolder t;
  Touch(t.Path("f.bin"), "12345");
  mkdir(t.Path("sub").c_str(), 0777);
  ASSERT_EQ(symlink(t.Path("sub").c_str(), t.Path("linkdir").c_str()), 0);
  ASSERT_EQ(symlink(t.Path("f.bin").c_str(), t.Path("linkfile").c_str()), 0);
  CMvFileFind find((t.Root() + "/*").c_str());
  struct Seen {
    bool dir, link, dots;
    u64 size;
  };
  // The details are copied for each entry, since the find object describes only the entry it is
  // on.
  std::vector<std::pair<std::string, Seen>> seen;
  while (find.FindNext())
    seen.push_back({find.GetName().GetText(),
                    {find.IsDirectory(), find.IsSymbolicLink(), find.IsDots(), find.GetSize()}});
  // An ASSERT, because the fixed indexes below would read past the end of a shorter list. The six
  // are ".", "..", "f.bin", "linkdir", "linkfile" and "sub".
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].first, ".");
  EXPECT_TRUE(seen[0].second.dots);
  EXPECT_TRUE(seen[1].second.dots);
  EXPECT_EQ(seen[2].first, "f.bin");
  EXPECT_FALSE(seen[2].second.dir);
  EXPECT_EQ(seen[2].second.size, 5u);
  EXPECT_EQ(seen[3].first, "linkdir");
  EXPECT_TRUE(seen[3].second.dir);   // links are followed for the type
  EXPECT_TRUE(seen[3].second.link);
  EXPECT_FALSE(seen[3].second.dots);
  EXPECT_EQ(seen[4].first, "linkfile");
  EXPECT_FALSE(seen[4].second.dir);
  // The 5 bytes of "f.bin", not the length of the path stored in the link.
  EXPECT_EQ(seen[4].second.size, 5u);
  EXPECT_EQ(seen[5].first, "sub");
  EXPECT_TRUE(seen[5].second.dir);
  EXPECT_FALSE(seen[5].second.link);

  // A path without wildcards is a search too: it yields the one entry, then ends.
  CMvFileFind one((t.Root() + "/f.bin").c_str());
  ASSERT_TRUE(one.FindNext());
  EXPECT_EQ(one.GetFullPath(), CMvString((t.Root() + "/f.bin").c_str()));
  EXPECT_TRUE(one.GetModificationTime().IsValid());
  EXPECT_FALSE(one.IsNetworkEntry());
  EXPECT_FALSE(one.IsPrinter());
  EXPECT_FALSE(one.FindNext());
}

TEST(FileFind, FoldersThatCannotBeListedEndTheSearchAtOnce) {
  TestFolder t;
  // Read without the escapes, the second path is \\server\share\*.*, a network path. Each search
  // is asked twice to check that one that has ended stays ended.
  for (const char* p : {"/no/such/folder/*", "\\\\server\\share\\*.*", "\\\\\\0|\\\\srv|||:x\\*"}) {
    CMvFileFind find(p);
    EXPECT_FALSE(find.FindNext()) << p;
    EXPECT_FALSE(find.FindNext()) << p;
  }
  CMvFileFind network("\\\\nas\\media\\*.*");
  EXPECT_FALSE(network.FindNext());
  // Read straight after the failed search, since the text describes the last failure and another
  // failing call would replace it.
  EXPECT_EQ(GetSystemErrorText(), CMvString("Operation not supported"));
}

// ---- existence, creation, deletion ---------------------------------------

TEST(FileOps, FileExistsIsNeverTrueForAFolder) {
  TestFolder t;
  Touch(t.Path("clip.dpx"));
  mkdir(t.Path("folder").c_str(), 0777);
  struct Case {
    std::string path;
    bool search, file, folder;
  };
  // With search on, the last part of the path is a pattern matched without regard to case. "fold*"
  // finds only a folder, so the answer is still false.
  const Case cases[] = {
      {t.Path("clip.dpx"), false, true, false},
      {t.Path("Clip.DPX"), false, false, false},
      {t.Path("Clip.DPX"), true, true, false},  // the search ignores case
      {t.Path("*.dpx"), true, true, false},
      {t.Path("folder"), false, false, true},
      {t.Path("folder"), true, false, true},
      {t.Path("fold*"), true, false, false},
      {t.Path("missing"), true, false, false},
      {t.Root(), false, false, true},
      {t.Root() + "/", false, false, true},
      {"", true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(c.path.c_str(), c.search), c.file) << c.path << " " << c.search;
    // FolderExists has no search flag: "fold*" is taken literally here and names nothing.
    EXPECT_EQ(FolderExists(c.path.c_str()), c.folder) << c.path;
  }
  // A named pipe without a writer must not hang the check.
  ASSERT_EQ(mkfifo(t.Path("fifo").c_str(), 0666), 0);
  EXPECT_FALSE(FileExists(t.Path("fifo").c_str()));
  CMvFile f;
  // Opening a pipe to read normally waits for a writer, so an open that blocks would hang the run
  // instead of failing this line.
  EXPECT_FALSE(f.Open(t.Path("fifo").c_str()));
}

TEST(FileOps, CreateFolderPathMakesEveryLevel) {
  TestFolder t;
  std::string deep = t.Path("a/b/c");
  EXPECT_TRUE(CreateFolderPath(deep.c_str()));
  EXPECT_TRUE(FolderExists(deep.c_str()));
  EXPECT_TRUE(CreateFolderPath((deep + "/").c_str()));  // already there
  // Backslashes separate levels as well, and a doubled one counts once: "a\x\\y" becomes a/x/y,
  // built on the "a" made above.
  EXPECT_TRUE(CreateFolderPath(t.Path("a\\x\\\\y").c_str()));
  EXPECT_TRUE(FolderExists(t.Path("a/x/y").c_str()));
  Touch(t.Path("file"));
  // A plain file stands where a folder is needed, so the path cannot be made.
  EXPECT_FALSE(CreateFolderPath(t.Path("file/sub").c_str()));
  EXPECT_FALSE(CreateFolderPath(""));
}

namespace {
// The hook is a plain function without a context argument, so its record has to be global. Clear
// it before each count.
std::vector<u32> g_sleeps;
// Notes the wait and returns at once, so the retries cost no real time.
void FakeSleep(u32 ms) { g_sleeps.push_back(ms); }
}  // namespace

TEST(FileOps, DeleteFileOfAMissingFileFailsAfterOneTry) {
  TestFolder t;
  g_sleeps.clear();
  mvos::SetSleepHookForTesting(FakeSleep);
  EXPECT_FALSE(DeleteFile(t.Path("missing").c_str()));
  // No wait recorded means no second try: a missing file will not appear by waiting.
  EXPECT_TRUE(g_sleeps.empty());
  Touch(t.Path("f"));
  EXPECT_TRUE(DeleteFile(t.Path("f").c_str()));
  EXPECT_FALSE(FileExists(t.Path("f").c_str()));
  mkdir(t.Path("d").c_str(), 0777);
  EXPECT_FALSE(DeleteFile(t.Path("d").c_str()));  // never a folder
  EXPECT_TRUE(FolderExists(t.Path("d").c_str()));
  // A file that stays (its folder is locked) is tried ten times.
  mkdir(t.Path("ro").c_str(), 0777);
  // Written before the lock is taken; afterwards nothing could be created in "ro".
  Touch(t.Path("ro/f"));
  {
    LockedFolder locked(t.Path("ro"));
    if (!locked.Ok()) {
      // GTEST_SKIP returns from the test, so the hook has to be reset first or it would stay set
      // for later tests.
      mvos::SetSleepHookForTesting(nullptr);
      GTEST_SKIP() << "no way to lock a folder in " << t.Root();
    }
    g_sleeps.clear();
    EXPECT_FALSE(DeleteFile(t.Path("ro/f").c_str()));
    // Ten tries have nine gaps between them, so nine waits of 100 ms are expected and none after
    // the last try.
    EXPECT_EQ(g_sleeps, std::vector<u32>(9, 100));
  }
  // The lock ended with the block above, so the same file can now go.
  EXPECT_TRUE(DeleteFile(t.Path("ro/f").c_str()));
  mvos::SetSleepHookForTesting(nullptr);
}

TEST(FileOps, DeleteFolderUnlinksLinksAndNeverDescendsThroughThem) {
  TestFolder t;
  // Outside the tree: must survive.
  mkdir(t.Path("keep").c_str(), 0777);
  Touch(t.Path("keep/precious"));
  // The tree, with a link out, a link to itself (a loop) and a dangling link.
  ASSERT_TRUE(CreateFolderPath(t.Path("tree/a/b").c_str()));
  Touch(t.Path("tree/a/b/f1"));
  Touch(t.Path("tree/.dot"));
  ASSERT_EQ(symlink(t.Path("keep").c_str(), t.Path("tree/a/out").c_str()), 0);
  // Following this link would lead back to the top of the tree again and again.
  ASSERT_EQ(symlink(t.Path("tree").c_str(), t.Path("tree/a/b/loop").c_str()), 0);
  // Its target does not exist, so a check that follows links would report nothing here, and the
  // leftover entry would keep "tree" from being removed.
  ASSERT_EQ(symlink(t.Path("nothing").c_str(), t.Path("tree/dangling").c_str()), 0);
  // Without the recursive flag a filled folder is refused and left alone, which the next call
  // depends on.
  EXPECT_FALSE(DeleteFolder(t.Path("tree").c_str(), false));  // not empty
  EXPECT_TRUE(DeleteFolder(t.Path("tree").c_str(), true));
  EXPECT_FALSE(FolderExists(t.Path("tree").c_str()));
  EXPECT_TRUE(FileExists(t.Path("keep/precious").c_str()));
  // A link given as the folder itself is unlinked.
  ASSERT_EQ(symlink(t.Path("keep").c_str(), t.Path("alias").c_str()), 0);
  EXPECT_TRUE(DeleteFolder(t.Path("alias").c_str(), true));
  struct stat st;
  // lstat looks at the name itself and does not follow it, so a failure shows that the link is
  // gone.
  EXPECT_NE(lstat(t.Path("alias").c_str(), &st), 0);
  EXPECT_TRUE(FileExists(t.Path("keep/precious").c_str()));
  EXPECT_FALSE(DeleteFolder(t.Path("none").c_str(), true));
}

TEST(FileOps, WritabilityChecks) {
  TestFolder t;
  EXPECT_TRUE(IsFolderWritable(t.Root().c_str()));
  EXPECT_FALSE(FileExists(t.Path(".morvek.test").c_str()));  // the probe is gone again
  // A leftover with the probe's name must not make the folder look read-only.
  Touch(t.Path(".morvek.test"));  // an old probe is removed first
  EXPECT_TRUE(IsFolderWritable(t.Root().c_str()));
  EXPECT_FALSE(IsFolderWritable(t.Path("missing").c_str()));
  // A file that does not exist yet counts as writable when it could be created.
  EXPECT_TRUE(IsFileWritable(t.Path("new").c_str()));
  EXPECT_FALSE(IsFileWritable(t.Root().c_str()));
  // Creates "ro" as well as locking it. It comes last so that a skip loses only the locked checks.
  LockedFolder locked(t.Path("ro"));
  if (!locked.Ok()) GTEST_SKIP() << "no way to lock a folder in " << t.Root();
  EXPECT_FALSE(IsFolderWritable(t.Path("ro").c_str()));
  EXPECT_FALSE(FileExists(t.Path("ro/.morvek.test").c_str()));
}

// ---- copies ----------------------------------------------------------------

namespace {
// Test data that depends only on n and seed, so the expected bytes can be made again instead of
// kept. For seed 1 and i = 1: 2654435762 >> 13 is 324027, whose low byte is 187.
std::vector<unsigned char> Bytes(size_t n, unsigned seed) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>((i * 2654435761u + seed) >> 13);
  return v;
}

// Uses the system's cmp so that the copy code is not judged by its own reading. Exit code 0 means
// equal; a difference or a missing file gives another code. The paths must not contain single
// quotes.
bool CmpSaysEqual(const std::string& a, const std::string& b) {
  std::string cmd = "cmp -s '" + a + "' '" + b + "'";
  return std::system(cmd.c_str()) == 0;
}

// Damages a copy without changing its length. The file must be longer than 1000 bytes, as byte
// 1000 is the one changed.
void FlipOneByte(const char* target) {
  FILE* f = std::fopen(target, "r+b");
  if (!f) return;
  std::fseek(f, 1000, SEEK_SET);
  int c = std::fgetc(f);
  // Reading moved the position on by one, and C requires a seek between reading and writing the
  // same stream.
  std::fseek(f, 1000, SEEK_SET);
  // Flipping one bit always gives a different value, whatever the byte was.
  std::fputc(c ^ 0x40, f);
  std::fclose(f);
}
}  // namespace

TEST(FileOps, CopyFileKeepsBytesAndPermissions) {
  TestFolder t;
  std::string src = t.Path("src"), dst = t.Path("dst");
  ASSERT_TRUE(WriteFileBytes(src, Bytes(300000, 1)));
  // A mode that new files do not usually get, so a match below shows that it was copied.
  chmod(src.c_str(), 0640);
  EXPECT_TRUE(CopyFile(src.c_str(), dst.c_str(), false));
  EXPECT_TRUE(CmpSaysEqual(src, dst));
  struct stat st;
  ASSERT_EQ(stat(dst.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The third argument true refuses a target that exists; false, on the next line, overwrites it.
  EXPECT_FALSE(CopyFile(src.c_str(), dst.c_str(), true));  // exists
  EXPECT_TRUE(CopyFile(src.c_str(), dst.c_str(), false));
  EXPECT_FALSE(CopyFile(t.Path("missing").c_str(), t.Path("d2").c_str(), false));
  EXPECT_FALSE(FileExists(t.Path("d2").c_str()));
  EXPECT_FALSE(CopyFile(t.Root().c_str(), t.Path("d3").c_str(), false));
  EXPECT_FALSE(FileExists(t.Path("d3").c_str()));
  // Onto itself, also through a link: refused, and the source keeps its bytes.
  ASSERT_EQ(symlink(src.c_str(), t.Path("alias").c_str()), 0);
  // Three names for one file. Comparing the texts would catch only the first, and opening the
  // target for a fresh write would empty the source before it was read.
  for (const std::string& target : {src, t.Path("alias"), t.Root() + "/./src"}) {
    EXPECT_FALSE(CopyFile(src.c_str(), target.c_str(), false)) << target;
    EXPECT_FALSE(CopyFileVerified(src.c_str(), target.c_str(), false, 4096, true)) << target;
    EXPECT_EQ(ReadFileBytes(src), Bytes(300000, 1)) << target;
  }
}

TEST(FileOps, CopyFileVerifiedEqualsTheSourceAndCatchesACorruptedTarget) {
  TestFolder t;
  struct Case {
    size_t size;
    u64 chunk;
  };
  // Write-through writes: few chunks per case keep this quick.
  const Case cases[] = {{0, 4096}, {1, 4096}, {4095, 4096}, {65537, 4096}, {3000001, 1 << 20},
                        {30001, 1000}};
  for (const Case& c : cases) {
    std::string src = t.Path("src"), dst = t.Path("dst");
    ASSERT_TRUE(WriteFileBytes(src, Bytes(c.size, 7)));
    // Makes the first pass create the target, while the second, with verify on, replaces an
    // existing one.
    unlink(dst.c_str());
    for (bool verify : {false, true}) {
      EXPECT_TRUE(CopyFileVerified(src.c_str(), dst.c_str(), false, c.chunk, verify)) << c.size;
      EXPECT_TRUE(CmpSaysEqual(src, dst)) << c.size;
    }
  }
  // Both files are still there from the last case, with 30001 bytes, so the target exists and is
  // long enough for FlipOneByte.
  std::string src = t.Path("src"), dst = t.Path("dst");
  EXPECT_FALSE(CopyFileVerified(src.c_str(), dst.c_str(), true, 4096, true));  // exists
  EXPECT_FALSE(CopyFileVerified(t.Path("none").c_str(), dst.c_str(), false, 4096, true));
  EXPECT_FALSE(CopyFileVerified("", dst.c_str(), false, 4096, true));
  // The hook damages the target before it is read back. The verified copy must notice; the
  // unverified one succeeds because it never reads back.
  mvos::SetVerifyReadHookForTesting(FlipOneByte);
  EXPECT_FALSE(CopyFileVerified(src.c_str(), dst.c_str(), false, 1 << 20, true));
  EXPECT_TRUE(CopyFileVerified(src.c_str(), dst.c_str(), false, 1 << 20, false));  // no read-back
  mvos::SetVerifyReadHookForTesting(nullptr);
}

// A copy cut short by a full disk (here a file size limit, which fails the
// write past 2 MiB the same way) leaves the old target as it was, and
// nothing beside it.
TEST(FileOps, AFailedVerifiedCopyLeavesTheOldTarget) {
  TestFolder t;
  const std::string src = t.Path("src"), dst = t.Path("dst");
  ASSERT_TRUE(WriteFileBytes(src, Bytes(5000000, 3)));
  ASSERT_TRUE(WriteFileBytes(dst, Bytes(1000, 9)));
  for (bool verify : {false, true}) {
    // The size limit holds for a whole process, so only a child gets it and the test itself can go
    // on writing.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // By default this signal ends the process at the limit. Ignored, it lets the write fail with
      // an error that the copy has to handle.
      signal(SIGXFSZ, SIG_IGN);
      // 2 << 20 is 2097152 bytes, room for two of the 1 MiB chunks of a source of 5000000 bytes.
      const struct rlimit limit = {2u << 20, 2u << 20};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
      // Exit codes: 0 for the expected failure, 1 if the copy succeeded, 10 if the limit could not
      // be set. _exit skips the exit handlers and the flush of output buffers inherited from the
      // parent.
      _exit(CopyFileVerified(src.c_str(), dst.c_str(), false, 1 << 20, verify) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only after a normal exit; a child ended by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 10) << "setrlimit";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy must fail, verify " << verify;
    EXPECT_EQ(ReadFileBytes(dst), Bytes(1000, 9)) << verify;
    EXPECT_EQ(Names(t.Path("*")), (Strings{".", "..", "dst", "src"})) << verify;
  }
  // Unlimited, the same copy replaces the target and keeps its permissions.
  chmod(dst.c_str(), 0640);
  EXPECT_TRUE(CopyFileVerified(src.c_str(), dst.c_str(), false, 1 << 20, true));
  EXPECT_TRUE(CmpSaysEqual(src, dst));
  struct stat st;
  ASSERT_EQ(stat(dst.c_str(), &st), 0);
  // The source was never given 0640, so these bits come from the old target. CopyFile to a new
  // target takes them from the source instead.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Onto a link: the file it names is replaced and the link stays.
  const std::string real = t.Path("real"), link = t.Path("link");
  ASSERT_TRUE(WriteFileBytes(real, Bytes(10, 1)));
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  EXPECT_TRUE(CopyFileVerified(src.c_str(), link.c_str(), false, 1 << 20, true));
  // lstat reports on the link itself; stat would follow it and could not show that it survived.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(CmpSaysEqual(src, real));
}

// ---- folders of the user and the program ----------------------------------

TEST(Folders, SpecialFoldersFollowHomeAndXdg) {
  TestFolder t;
  std::string home = t.Path("home");
  mkdir(home.c_str(), 0777);
  // The trailing slash is deliberate input: the results below must not carry it or double it.
  ScopedEnv h("HOME", (home + "/").c_str());
  {
    // With the variable unset, the settings folder falls back to .config under HOME.
    ScopedEnv x("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(GetSpecialFolderPath(5), CMvString(home.c_str()));
    EXPECT_EQ(GetSpecialFolderPath(26), CMvString((home + "/.config").c_str()));
    EXPECT_EQ(GetSpecialFolderPath(0), CMvString((home + "/Desktop").c_str()));
    EXPECT_EQ(GetSpecialFolderPath(7), CMvString(""));
  }
  ScopedEnv x("XDG_CONFIG_HOME", t.Path("cfg").c_str());
  mkdir(t.Path("cfg").c_str(), 0777);
  // This file in the settings folder renames the desktop folder: the comment line is passed over,
  // and $HOME in the value is replaced by the home folder.
  Touch(t.Path("cfg/user-dirs.dirs"), "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  EXPECT_EQ(GetSpecialFolderPath(0), CMvString((home + "/Schreibtisch").c_str()));
  // Starts at 99 so that the 0 checked below must have been written by the call.
  u32 icon = 99;
  GetSpecialFolderPath(26, &icon);
  EXPECT_EQ(icon, 0u);
  {
    ScopedEnv r("XDG_CONFIG_HOME", "relative/cfg");  // not absolute: ignored
    EXPECT_EQ(GetSpecialFolderPath(26), CMvString((home + "/.config").c_str()));
  }
  // Uses "cfg" again, which the end of the block above restored.
  EXPECT_EQ(GetUserFolder(), CMvString((t.Path("cfg") + "/Quorvel/Tinctor/9.0/").c_str()));
  ScopedEnv u("TINCTOR_USER_FOLDER", t.Path("user").c_str());
  // The override is the user folder itself: nothing is added but the closing slash.
  EXPECT_EQ(GetUserFolder(), CMvString((t.Path("user") + "/").c_str()));
}

TEST(Folders, ApplicationFolderCurrentFolderAndEnvironment) {
  CMvString app = GetApplicationFolder();
  EXPECT_EQ(app.LastChar(), '/');
  // This is the name of the test program, so renaming its build target means changing it here and
  // in the next test.
  EXPECT_EQ(GetExecutableName(), CMvString("foundation_filesystem_tests"));
  // The folder ends in a slash, so the name can be appended directly.
  EXPECT_TRUE(FileExists(app + GetExecutableName()));
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(GetCurrentFolder(), CMvString(cwd));
  ScopedEnv e("TINCTOR_TEST_VALUE", "v 1");
  EXPECT_EQ(GetEnvironmentVariable("TINCTOR_TEST_VALUE"), CMvString("v 1"));
  EXPECT_EQ(GetEnvironmentVariable("TINCTOR_TEST_UNSET_VALUE"), CMvString(""));
}

TEST(Folders, TheApplicationFolderOverrideMustBeAbsolute) {
  {
    ScopedEnv a("TINCTOR_APP_FOLDER", "/opt/tinctor");
    EXPECT_EQ(mvos::ExecutableFolder(), "/opt/tinctor/");
    EXPECT_EQ(mvos::ExecutableName(), "foundation_filesystem_tests");  // stays real
  }
  ScopedEnv r("TINCTOR_APP_FOLDER", "opt/tinctor");
  // A relative override is ignored, which leaves the real folder of the program.
  std::string real = mvos::ExecutableFolder();
  EXPECT_EQ(real.front(), '/');
  EXPECT_NE(real, "opt/tinctor/");
  ScopedEnv u("TINCTOR_USER_FOLDER", "relative/user");
  EXPECT_EQ(mvos::UserFolderOverride(), "");
}

TEST(Folders, SystemErrorTextDescribesTheLastFailure) {
  CMvFile f;
  EXPECT_FALSE(f.Open("/no/such/file/anywhere"));
  EXPECT_EQ(GetSystemErrorText(), CMvString("No such file or directory"));
  TestFolder t;
  EXPECT_FALSE(f.Open(t.Root().c_str()));
  // The second failure replaces the first text. Both are the C library's English wording on Linux.
  EXPECT_EQ(GetSystemErrorText(), CMvString("Is a directory"));
}

// ---- path texts -------------------------------------------------------------

TEST(PathTexts, MakeAbsolutePathAndHomeRelativePaths) {
  ScopedEnv h("HOME", "/home/u");
  struct Case {
    const char* path;
    const char* base;
    const char* expect;
  };
  // "\x" starts at the root, so the base is dropped, while "C:\x" is an ordinary relative name.
  // "~" means home only when alone or before a separator: "~name" stays under the base.
  const Case cases[] = {
      {"x\\y", "/base", "/base/x/y"},
      {"x/y", "/base/", "/base/x/y"},
      {"\\x", "C:\\base\\", "/x"},
      {"/a/../b", "/base", "/b"},
      {"C:\\x", "/base", "/base/C:/x"},
      {"~", "/base", "/home/u"},
      {"~/clips/a", "/base", "/home/u/clips/a"},
      {"~name", "/base", "/base/~name"},
      {"", "/base", "/base"},
      {"../up", "/base/sub", "/base/up"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeAbsolutePath(c.path, c.base), CMvString(c.expect)) << c.path;
  // Three backslashes and the digit 0 begin this text; there is no zero byte in it. Everything up
  // to and including "|||:" is removed.
  CMvString p("\\\\\\0|\\\\srv\\share|||:Network\\srv\\x");
  StripNetworkContainerPrefix(p);
  EXPECT_EQ(p, CMvString("Network\\srv\\x"));
  CMvString q("/plain");
  StripNetworkContainerPrefix(q);
  EXPECT_EQ(q, CMvString("/plain"));
}

TEST(PathTexts, DisplayNamesForHomeAndDesktop) {
  ScopedEnv h("HOME", "/home/u");
  // A settings folder that does not exist keeps the desktop at $HOME/Desktop, whatever the user
  // running the tests has set up.
  ScopedEnv x("XDG_CONFIG_HOME", "/nonexistent-config");
  struct Case {
    void (*fn)(CMvString&);
    const char* in;
    const char* out;
  };
  // A prefix counts only when a separator or the end follows, so "Homework/x" and "/home/u2/x"
  // stay as they are. Just the prefix is replaced: "home\clips" keeps its backslash.
  const Case cases[] = {
      {ResolveHomeDisplayName, "~/clips", "/home/u/clips"},
      {ResolveHomeDisplayName, "Home/clips", "/home/u/clips"},
      {ResolveHomeDisplayName, "home\\clips", "/home/u\\clips"},
      {ResolveHomeDisplayName, "~", "/home/u"},
      {ResolveHomeDisplayName, "~name/x", "~name/x"},
      {ResolveHomeDisplayName, "Homework/x", "Homework/x"},
      {ToHomeDisplayName, "/home/u/clips", "Home/clips"},
      {ToHomeDisplayName, "/HOME/U", "Home"},
      {ToHomeDisplayName, "/home/u2/x", "/home/u2/x"},
      {ToHomeDisplayName, "~/x", "Home/x"},
      {ResolveDesktopDisplayName, "Desktop/a.cube", "/home/u/Desktop/a.cube"},
      {ResolveDesktopDisplayName, "Desktops/a", "Desktops/a"},
      {ToDesktopDisplayName, "/home/u/Desktop/a.cube", "Desktop/a.cube"},
      {ToDesktopDisplayName, "/home/u/Desktop2", "/home/u/Desktop2"},
  };
  for (const Case& c : cases) {
    CMvString s(c.in);
    c.fn(s);
    EXPECT_EQ(s, CMvString(c.out)) << c.in;
  }
  // The names come through the localiser.
  SetLocalizeHook([](const CMvString& key) {
    return key.Contains("Home=") ? CMvString("Zuhause") : CMvString("Schreibtisch");
  });
  CMvString s("/home/u/x");
  ToHomeDisplayName(s);
  EXPECT_EQ(s, CMvString("Zuhause/x"));
  // Works only while the same hook is set, because the translated name has to be recognised to
  // turn it back.
  ResolveHomeDisplayName(s);
  EXPECT_EQ(s, CMvString("/home/u/x"));
  // The hook outlives the test unless it is cleared, and later tests expect the English names.
  SetLocalizeHook(nullptr);
}

namespace {
// The provider takes no arguments, so the table's base reaches it through this global.
CMvString g_project;
CMvString Project() { return g_project; }
}  // namespace

TEST(PathTexts, SplitProjectRelative) {
  SetProjectFolderProvider(Project);
  struct Case {
    const char* base;
    const char* path;
    const char* folder;
    const char* name;
  };
  // "/proj" and "/proj/" act alike. For "/proj/shots/a.dpx" the rest is "shots/a.dpx", giving
  // "./shots/"; a file directly inside gives "." without a slash. "/project" begins with the same
  // letters but has no separator after them.
  const Case cases[] = {
      {"/proj/", "/proj/shots/a.dpx", "./shots/", "a.dpx"},
      {"/proj", "/proj/shots/a.dpx", "./shots/", "a.dpx"},
      {"/proj/", "/proj/a.dpx", ".", "a.dpx"},
      {"/Proj", "/proj/a.dpx", ".", "a.dpx"},          // case ignored
      {"/proj", "/project/a.dpx", "/project/", "a.dpx"},  // not inside
      {"/", "/proj/a.dpx", "/proj/", "a.dpx"},          // the root counts as empty
      {"/proj", "\\proj\\s\\a.dpx", "./s/", "a.dpx"},
  };
  for (const Case& c : cases) {
    g_project = c.base;
    CMvString folder, name;
    SplitProjectRelative(c.path, &folder, &name);
    EXPECT_EQ(folder, CMvString(c.folder)) << c.base << " " << c.path;
    EXPECT_EQ(name, CMvString(c.name)) << c.path;
  }
  SetProjectFolderProvider(nullptr);
  ScopedEnv h("HOME", "/home/u");
  ScopedEnv x("XDG_CONFIG_HOME", "/nonexistent-config");
  // Without a provider the project folder is the desktop.
  EXPECT_EQ(GetProjectFolder(), CMvString("/home/u/Desktop"));
}

// ---- argument lists ---------------------------------------------------------

TEST(Arguments, ParseCommandLineCutsAtBlanksOutsideQuotes) {
  struct Case {
    const char* text;
    Strings expect;
  };
  // In the fourth text the outer quotes hold the blank together and each doubled quote inside
  // gives one, so the result is a "b". In the last one the quotes begin inside an argument: they
  // stop the cut at the blank but stay in the text.
  const Case cases[] = {
      {"a b  c", {"a", "b", "c"}},
      {"\"/my prog\" -x \"two words\" end", {"/my prog", "-x", "two words", "end"}},
      {"say \"\"hi\"\"", {"say", "hi"}},  // a doubled quote stands for one
      {"\"a \"\"b\"\"\" c", {"a \"b\"", "c"}},
      {"  ", {}},
      {"", {}},
      {"-o=\"a b\"", {"-o=\"a b\""}},
  };
  for (const Case& c : cases) {
    CMvArgumentList list;
    // An item from before, which must not appear in the result: parsing replaces the list's
    // contents.
    list.AddTail(new CMvString("old"));
    ParseCommandLine(list, c.text);
    Strings got;
    for (CMvListNode* n = list.GetHeadPosition(); n; n = n->next)
      got.emplace_back(CMvArgumentList::ItemOf(n)->GetText());
    EXPECT_EQ(got, c.expect) << c.text;
    // The list holds pointers to strings made with new, so they are released explicitly.
    list.DeleteItems();
  }
}

TEST(Arguments, JoinAndArgvRoundTrip) {
  CMvArgumentList list;
  for (const char* s : {"a", "b c", "d"}) list.AddTail(new CMvString(s));
  EXPECT_EQ(JoinArguments(list), CMvString("a \"b c\" d"));
  // Leaves out the first item, the program, and quotes the rest by the same rule.
  EXPECT_EQ(JoinArgumentsAfterProgram(list), CMvString("\"b c\" d"));
  list.AddTail(new CMvString("t\tab"));
  // A tab needs quotes just as a blank does.
  EXPECT_EQ(JoinArguments(list), CMvString("a \"b c\" d \"t\tab\""));
  const char* argv[] = {"/opt/my app/run", "plain", "with blank", "\"quoted already\""};
  // Replaces the four items already in the list. Quotes around a whole argument are taken off,
  // while blanks inside stay without quotes until the list is joined.
  SetArgumentsFromArgv(list, 4, argv);
  Strings got;
  for (CMvListNode* n = list.GetHeadPosition(); n; n = n->next)
    got.emplace_back(CMvArgumentList::ItemOf(n)->GetText());
  EXPECT_EQ(got, (Strings{"/opt/my app/run", "plain", "with blank", "quoted already"}));
  // The same call for 16-bit text, where each argument ends with a zero unit.
  const u16 w0[] = {'p', 0}, w1[] = {'x', ' ', 'y', 0};
  const u16* wargv[] = {w0, w1};
  SetArgumentsFromArgv(list, 2, wargv);
  EXPECT_EQ(JoinArguments(list), CMvString("p \"x y\""));
  list.DeleteItems();
  // The program's own list is a separate one; filling the local list has not touched it.
  EXPECT_EQ(GetProgramArguments().GetCount(), 0u);
}

/*
 * Path and folder helpers, tests for existence and write access, and copying and deleting, mostly
 * on normalised paths. Home, desktop and project folders can be swapped with their localised
 * display names and back. Existence is found out by opening a file or listing a folder. The
 * verified copy writes to a temporary file, compares checksums on request and renames the result
 * over the target only when everything succeeded.
 */
#include "tinctor/foundation/MvFileSystem.h"

#include <errno.h>

#include <atomic>
#include <string>

#include "os/os_atomic.h"
#include "os/os_dirs.h"
#include "os/os_fileid.h"
#include "os/os_error.h"
#include "os/os_fileio.h"
#include "os/os_folders.h"
#include "os/os_seams.h"
#include "tinctor/foundation/MvCheckSum.h"
#include "tinctor/foundation/MvFile.h"
#include "tinctor/foundation/MvFileFind.h"
#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/foundation/MvLocalizeHook.h"
#include "tinctor/foundation/MvPathText.h"

namespace {

CMvString FromStd(const std::string& s) { return CMvString(s.c_str(), static_cast<u32>(s.size())); }

CMvString Native(const CMvString& path) {
  CMvString p(path);
  p.NormalizePath();
  return p;
}

}  // namespace

// ---------------------------------------------------------------- paths

CMvString MakeAbsolutePath(const CMvString& path, const CMvString& base) {
  // A path that is already absolute only has its separators turned. The second test below catches
  // paths that become absolute through normalising.
  if (IsAbsolutePath(path)) {
    CMvString native(path);
    native.ReplaceChar('\\', '/');
    return native;
  }
  CMvString p = Native(path);
  if (IsAbsolutePath(p)) return p;
  if (p == "~") return GetSpecialFolderPath(5);
  // For "~/docs" the first two characters are cut and "docs" is appended to the home folder. A
  // name such as "~ab" is not expanded and counts as relative.
  if (p.StartsWith("~/")) {
    CMvString home = GetSpecialFolderPath(5);
    home.AppendChar('/');
    home.Append(p.Mid(2));
    home.NormalizePath();
    return home;
  }
  CMvString joined(base);
  // An empty path yields the normalised base itself, without an added slash.
  if (!p.IsEmpty()) {
    if (!joined.IsEmpty() && joined.LastChar() != '/' && joined.LastChar() != '\\') joined.AppendChar('/');
    joined.Append(p);
  }
  joined.NormalizePath();
  return joined;
}

void StripNetworkContainerPrefix(CMvString& path) {
  if (!path.StartsWith("\\\\\\")) return;
  u32 colon = path.FindChar(':', 3);
  // With three backslashes followed by "net:/x" the colon is at index 6, so 7 characters go and
  // "/x" remains. Without a colon the path is left alone.
  if (colon != kMvNotFound) path.DeleteLeft(colon + 1);
}

// ---------------------------------------------------------------- folders

CMvString GetSpecialFolderPath(u32 id, u32* iconIndex) {
  if (iconIndex) *iconIndex = 0;
  return FromStd(mvos::SpecialFolder(id));
}

namespace {
// A static inside a function is built at first use, so callers running during static
// initialisation find it ready.
CMvString& AppFolderCache() {
  static CMvString folder;
  return folder;
}
CMvString& AppNameCache() {
  static CMvString name;
  return name;
}
}  // namespace

CMvString GetApplicationFolder() {
  CMvString& folder = AppFolderCache();
  // Both caches are filled together. An empty folder is not taken as an answer and is asked for
  // again next time.
  if (folder.IsEmpty()) {
    folder = FromStd(mvos::ExecutableFolder());
    AppNameCache() = FromStd(mvos::ExecutableName());
  }
  return folder;
}

CMvString GetExecutableName() {
  // Called for its side effect of filling the name cache.
  GetApplicationFolder();
  return AppNameCache();
}

CMvString GetUserFolder() {
  std::string over = mvos::UserFolderOverride();
  if (!over.empty()) return FromStd(over);
  std::string config = mvos::SpecialFolder(26);
  // Without a configuration folder the result is empty; appending to it would give a path at the
  // root.
  if (config.empty()) return CMvString();
  return FromStd(config + "/Quorvel/Tinctor/9.0/");
}

CMvString GetCurrentFolder() { return FromStd(mvos::CurrentFolder()); }

CMvString GetEnvironmentVariable(const char* name) { return FromStd(mvos::Environment(name)); }

CMvString GetSystemErrorText() { return FromStd(mvos::ErrorText(mvos::LastError())); }

namespace {
std::atomic<MvProjectFolderFn> g_projectFolder{nullptr};
}

void SetProjectFolderProvider(MvProjectFolderFn fn) { g_projectFolder.store(fn); }

CMvString GetProjectFolder() {
  // Loaded once, so the pointer tested and the pointer called are the same even if another thread
  // sets a new provider in between.
  if (MvProjectFolderFn fn = g_projectFolder.load()) return fn();
  return GetSpecialFolderPath(0);
}

// ---------------------------------------------------------------- display names

namespace {

const char kDesktopKey[] = "$$$/Desktop/TreeControl/Entries/Desktop=Desktop";
const char kHomeKey[] = "$$$/Desktop/TreeControl/Entries/Home=Home";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// path begins with prefix (case ignored) and the prefix ends at a separator
// or at the end of path.
bool StartsWithFolder(const CMvString& path, const CMvString& prefix) {
  if (prefix.IsEmpty() || !path.StartsWith(prefix, false)) return false;
  // Without this test "/home/abc" would count as lying inside "/home/ab".
  return path.GetLength() == prefix.GetLength() || IsSeparator(prefix.LastChar()) ||
         IsSeparator(path.CharAt(prefix.GetLength()));
}

void ReplacePrefix(CMvString& path, u32 length, const CMvString& with) {
  // Built in a separate string, because the rest is still read from path.
  CMvString out(with);
  out.Append(path.GetText() + length);
  path = out;
}

bool StartsWithTilde(const CMvString& path) {
  return path.FirstChar() == '~' && (path.GetLength() == 1 || IsSeparator(path.CharAt(1)));
}

// The part of a path kept after a prefix brings its own slash, so a trailing one here would double
// it. A lone "/" stays.
CMvString FolderWithoutSlash(u32 id) {
  CMvString f = GetSpecialFolderPath(id);
  while (f.GetLength() > 1 && f.LastChar() == '/') f.DeleteRight(1);
  return f;
}

}  // namespace

void ResolveDesktopDisplayName(CMvString& path) {
  CMvString name = LocalizeText(kDesktopKey);
  if (StartsWithFolder(path, name)) ReplacePrefix(path, name.GetLength(), FolderWithoutSlash(0));
}

void ResolveHomeDisplayName(CMvString& path) {
  CMvString name = LocalizeText(kHomeKey);
  CMvString home = FolderWithoutSlash(5);
  // With no home folder known, replacing the name by nothing would turn "Home/docs" into "/docs",
  // so the path is left alone.
  if (home.IsEmpty()) return;
  if (StartsWithFolder(path, name))
    ReplacePrefix(path, name.GetLength(), home);
  else if (StartsWithTilde(path))
    ReplacePrefix(path, 1, home);
}

void ToDesktopDisplayName(CMvString& path) {
  CMvString desktop = FolderWithoutSlash(0);
  if (StartsWithFolder(path, desktop))
    ReplacePrefix(path, desktop.GetLength(), LocalizeText(kDesktopKey));
}

void ToHomeDisplayName(CMvString& path) {
  // The home folder is compared without its trailing slash, so the folder itself matches as well
  // as paths below it.
  CMvString home = FolderWithoutSlash(5);
  CMvString name = LocalizeText(kHomeKey);
  if (StartsWithFolder(path, home))
    ReplacePrefix(path, home.GetLength(), name);
  else if (StartsWithTilde(path))
    ReplacePrefix(path, 1, name);
}

// With the project in "/p/proj", the path "/p/proj/sub/a.txt" splits into folder "./sub/" and name
// "a.txt", and a file directly in the project gets the folder ".". Outside the project the folder
// stays as given, with forward slashes. Either output may be null.
void SplitProjectRelative(const CMvString& path, CMvString* folderOut, CMvString* nameOut) {
  CMvString base = GetProjectFolder();
  base.ReplaceChar('\\', '/');
  // With the root as project folder every absolute path would become relative, so it counts as no
  // project at all.
  if (base.Compare("/", 2) == 0) base.Empty();
  CMvString p(path);
  p.ReplaceChar('\\', '/');
  CMvString name = GetFileNameOfPath(p);
  CMvString folder = p.Left(p.GetLength() - name.GetLength());
  if (!base.IsEmpty() && folder.StartsWith(base, false) &&
      (folder.GetLength() == base.GetLength() || base.LastChar() == '/' ||
       folder.CharAt(base.GetLength()) == '/')) {
    // The rest starts with a slash or not, depending on whether the base ended in one; the
    // branches below bring both to the same "./sub/" form.
    CMvString rest = folder.Mid(base.GetLength());
    if (rest.IsEmpty() || rest == "/") {
      folder = ".";
    } else if (rest.FirstChar() != '/') {
      folder = "./";
      folder.Append(rest);
    } else {
      folder = ".";
      folder.Append(rest);
    }
  }
  if (folderOut) *folderOut = folder;
  if (nameOut) *nameOut = name;
}

// ---------------------------------------------------------------- files and folders

bool FileExists(const CMvString& path, bool search) {
  if (path.IsEmpty()) return false;
  {
    CMvFile f;
    if (f.Open(path, 0, 0, false)) return true;
  }
  // The listing also finds files that exist but cannot be opened, and it resolves wildcards in the
  // name.
  if (!search) return false;
  CMvFileFind find(path);
  while (find.FindNext())
    if (!find.IsDirectory()) return true;
  return false;
}

bool FolderExists(const CMvString& path) {
  if (path.IsEmpty()) return false;
  CMvString p = Native(path);
  if (p.LastChar() != '/') p.AppendChar('/');
  // Asks for any entry at all. FindNext lets "." through, so a folder without visible files still
  // counts when the listing reports that name.
  p.AppendChar('*');
  CMvFileFind find(p);
  return find.FindNext();
}

bool CreateFolderPath(const CMvString& path) {
  CMvString p = Native(path);
  if (p.IsEmpty()) return false;
  if (FolderExists(p)) return true;
  CMvString prefix;
  if (p.FirstChar() == '/') prefix = "/";
  CMvString rest(p);
  CMvString part;
  while (rest.NextToken("/", part)) {
    prefix.Append(part);
    prefix.AppendChar('/');
    // For "/a/b/c" this tries "/a/", "/a/b/" and "/a/b/c/". Failures are ignored since the upper
    // folders usually exist; the test after the loop decides.
    mvos::MakeFolder(prefix.GetText());
  }
  return FolderExists(prefix);
}

bool CopyFile(const CMvString& source, const CMvString& target, bool failIfExists) {
  if (source.IsEmpty() || target.IsEmpty()) return false;
  return mvos::CopyFileContents(Native(source).GetText(), Native(target).GetText(), failIfExists);
}

// Tries up to 10 times with 100 ms between attempts, so a file that stays locked costs about 900
// ms. A path where nothing exists fails at once.
bool DeleteFile(const CMvString& path) {
  CMvString p = Native(path);
  if (p.IsEmpty()) return false;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (attempt > 0) mvos::SleepMilliseconds(100);
    if (mvos::RemoveFile(p.GetText())) return true;
    // Saved here because the existence test below can overwrite the last error.
    int error = mvos::LastError();
    // A link to nothing still exists as a link: it is retried like a file.
    if (!mvos::IsSymbolicLink(p.GetText()) && !FileExists(p, true)) {
      mvos::SetLastError(error);
      return false;
    }
  }
  return false;
}

// Trailing slashes come off first, since "link/" would name the folder behind a link rather than
// the link. Recursion stops at the first entry that cannot be removed, and what was deleted before
// that stays deleted.
bool DeleteFolder(const CMvString& path, bool recursive) {
  CMvString p = Native(path);
  if (p.IsEmpty()) return false;
  while (p.GetLength() > 1 && p.LastChar() == '/') p.DeleteRight(1);
  // A link is removed itself; what it points at is never touched.
  if (mvos::IsSymbolicLink(p.GetText())) return mvos::RemoveFile(p.GetText());
  if (recursive) {
    CMvString pattern(p);
    pattern.Append("/*");
    // Hidden entries must be listed too, or they would remain and the folder would not be empty.
    // The list is read in full at the first step, so deleting while walking does not disturb it.
    CMvFileFind find(pattern, CMvFileFind::kIncludeAll);
    while (find.FindNext()) {
      if (find.IsDots()) continue;
      CMvString entry = find.GetFullPath();
      // A link to a folder is deleted like a file, so the recursion does not leave the tree.
      bool ok = find.IsDirectory() && !find.IsSymbolicLink() ? DeleteFolder(entry, true)
                                                             : DeleteFile(entry);
      if (!ok) return false;
    }
  }
  return mvos::RemoveFolder(p.GetText());
}

// Finds out by creating a small file. One left from an earlier run is removed first, so the open
// below really tests creation.
bool IsFolderWritable(const CMvString& folder) {
  CMvString probe = ComposePath(CMvString(), folder, ".morvek.test", CMvString());
  while (FileExists(probe, false))
    if (!DeleteFile(probe)) return false;
  CMvPosixFile f;
  if (!f.Open(probe, "w")) return false;
  f.Close();
  DeleteFile(probe);
  return true;
}

bool IsFileWritable(const CMvString& path) {
  CMvPosixFile f;
  // Append mode tests write access without emptying the file, as "w" would. A file that does not
  // exist is created by the test.
  return f.Open(path, "ab");
}

namespace {

void AddToCrc(CMvCRC32CheckSum& sum, const u8* data, u64 n) {
  for (u64 done = 0; done < n;) {
    // Add takes a 32-bit length, so large blocks are fed in steps of at most 0x40000000 bytes.
    u32 step = static_cast<u32>(n - done < 0x40000000 ? n - done : 0x40000000);
    sum.Add(data + done, step);
    done += step;
  }
}

// CRC of a whole file read in chunks through an unbuffered open.
bool FileCrc(const CMvString& path, u64 chunkSize, u32& crc) {
  CMvFile f;
  if (!f.Open(path, 0, 0, true)) return false;
  u64 size = f.GetSize();
  // A chunk size of 0 becomes 1 and is then rounded up to one sector if the file is unbuffered.
  u64 chunk = f.AlignToSector(chunkSize ? chunkSize : 1);
  // A small file needs no full chunk: 10000 bytes with sectors of 4096 take 12288, plus 8192 to
  // align the start.
  Tinctor::CMvHeapBuffer buffer(f.GetBufferSizeFor(size < chunk ? f.AlignToSector(size) : chunk));
  if (!buffer.data && size > 0) return false;
  // Without an aligned start Read would quietly use buffered reads.
  buffer.AlignForFile(&f);
  CMvCRC32CheckSum sum;
  u64 left = size;
  while (left > 0) {
    // The last read asks for whole sectors to stay aligned, so the count is cut back to left
    // below. That also keeps out bytes of a file that grew after its size was taken.
    u64 want = left < chunk ? f.AlignToSector(left) : chunk;
    u64 n = f.Read(buffer.data, want);
    if (n == 0) return false;
    if (n > left) n = left;
    AddToCrc(sum, buffer.data, n);
    left -= n;
  }
  crc = sum.GetValue();
  return true;
}

}  // namespace

namespace {

// The copy itself, into a file of its own that the caller renames or removes.
bool CopyInto(const CMvString& source, const CMvString& target, u64 chunkSize, bool verify) {
  // The third file reads the source a second time on its own, so that two independent reads can be
  // compared.
  CMvFile in, out, again;
  if (!in.Open(source, 0, 0, true)) return false;
  if (!out.Create(target, true)) return false;
  if (verify && !again.Open(source, 0, 0, true)) return false;
  u64 size = in.GetSize();
  // The target has already been created empty at this point, so the copy is complete.
  if (size == 0) return true;
  if (chunkSize == 0) chunkSize = 0x1000000;
  u64 sector = in.IsUnbuffered() ? in.GetSectorSize() : 1;
  // Whole sectors per chunk keep each later position aligned: 1000000 with sectors of 4096 becomes
  // 245 * 4096 = 1003520.
  if (in.IsUnbuffered()) chunkSize = CMvFile::RoundUpToMultiple(chunkSize, sector);
  u64 first = size < chunkSize ? size : chunkSize;
  Tinctor::CMvHeapBuffer buffer(in.GetBufferSizeFor(in.AlignToSector(first)));
  Tinctor::CMvHeapBuffer second(verify ? again.GetBufferSizeFor(again.AlignToSector(first)) : 0);
  if (!buffer.data || (verify && !second.data)) return false;
  buffer.AlignForFile(&in);
  second.AlignForFile(&again);
  CMvCRC32CheckSum sourceSum, secondSum;
  u64 left = size;
  while (left > 0) {
    u64 want = left < chunkSize ? in.AlignToSector(left) : chunkSize;
    u64 n = in.Read(buffer.data, want);
    if (n == 0) return false;
    if (n > left) n = left;  // a file that grew meanwhile is copied to its first size
    if (verify) AddToCrc(sourceSum, buffer.data, n);
    if (out.Write(buffer.data, n) != n) return false;
    if (verify) {
      u64 m = again.Read(second.data, want);
      if (m > left) m = left;
      if (m != n) return false;
      AddToCrc(secondSum, second.data, m);
      // The sums run on over the whole file and are compared after each chunk, so differing reads
      // end the copy early.
      if (sourceSum.GetValue() != secondSum.GetValue()) return false;
    }
    left -= n;
  }
  if (!verify) return true;
  // The target as it reached the disk must read back to the same bytes.
  out.Close();
  CMvString written = Native(target);
  mvos::seam::BeforeVerifyRead(written.GetText());
  u32 targetCrc = 0;
  if (!FileCrc(written, chunkSize, targetCrc)) return false;
  CMvFile check;
  if (!check.Open(written) || check.GetSize() != size) return false;
  // The sum of the first source read also stands for the second, as both were found equal after
  // the last chunk.
  return targetCrc == sourceSum.GetValue();
}

}  // namespace

// The checks run before anything is written: the source must exist, an unwanted target ends the
// call, and source and target must not be the same file. A target that is already there is touched
// only by the rename at the end.
bool CopyFileVerified(const CMvString& source, const CMvString& target, bool failIfExists,
                      u64 chunkSize, bool verify) {
  if (source.IsEmpty() || target.IsEmpty()) return false;
  if (!FileExists(source, true)) return false;
  if (failIfExists && FileExists(target, false)) return false;
  // Creating the target would empty a source that is the same file.
  if (mvos::SameFile(Native(source).GetText(), Native(target).GetText())) {
    mvos::SetLastError(EINVAL);
    return false;
  }
  // Written beside and renamed over the target, so a copy that fails midway
  // (a full disk) leaves the old target whole.
  std::string finalTarget;
  // The temporary file lies in the folder of the target because a rename works only within one
  // file system. This call also fills finalTarget, the name used for the rename.
  const std::string temp = mvos::TemporaryNameBeside(Native(target).GetText(), finalTarget);
  if (CopyInto(source, CMvString(temp.c_str()), chunkSize, verify)) {
    // Done before the rename, so the new file has its permissions from the moment it appears under
    // the final name.
    mvos::KeepPermissionBits(finalTarget.c_str(), temp.c_str());
    if (mvos::RenamePath(temp.c_str(), finalTarget.c_str())) return true;
  }
  // Removing the temporary file can overwrite the last error, so the reason of the failed copy or
  // rename is kept and put back for the caller.
  const int error = mvos::LastError();
  mvos::RemoveFile(temp.c_str());
  mvos::SetLastError(error);
  return false;
}

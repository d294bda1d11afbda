// Files and folders by path: existence, copies, deletion, folder creation,
// writability, special folders, display names, project-relative paths,
// process launch and the text of the last system error.
#pragma once

#include "tinctor/foundation/MvString.h"

class CMvPipe;

// ---- paths
// An absolute path unchanged; "~" and "~/..." from the home folder; other
// paths joined to base; normalised.
CMvString MakeAbsolutePath(const CMvString& path, const CMvString& base);
// Drops an encoded network container prefix (three backslashes up to the
// first ':' from index 3 on).
void StripNetworkContainerPrefix(CMvString& path);

// ---- special folders (no trailing '/'): 0 desktop, 5 home, 26 configuration
CMvString GetSpecialFolderPath(u32 id, u32* iconIndex = nullptr);
// The executable's folder with a trailing '/' (TINCTOR_APP_FOLDER replaces
// it); kept once known.
CMvString GetApplicationFolder();
CMvString GetExecutableName();
// <configuration>/Quorvel/Tinctor/9.0/, or TINCTOR_USER_FOLDER when set and
// absolute; ends in '/'.
CMvString GetUserFolder();
CMvString GetCurrentFolder();
CMvString GetEnvironmentVariable(const char* name);
// The system's text for this thread's last failed call; "" when none.
CMvString GetSystemErrorText();

// ---- the project folder: the desktop folder until the settings install
// their provider (during single-threaded start-up).
using MvProjectFolderFn = CMvString (*)();
void SetProjectFolderProvider(MvProjectFolderFn fn);
CMvString GetProjectFolder();

// ---- display names (letter case ignored; a folder prefix must end at a
// separator or at the end)
void ResolveDesktopDisplayName(CMvString& path);
void ResolveHomeDisplayName(CMvString& path);
void ToDesktopDisplayName(CMvString& path);
void ToHomeDisplayName(CMvString& path);
// name = the file name; folder = the rest, made "./..." when it lies inside
// the project folder.
void SplitProjectRelative(const CMvString& path, CMvString* folder, CMvString* name);

// ---- files and folders
// Never true for a folder. With search, a pattern that finds a file counts.
bool FileExists(const CMvString& path, bool search = false);
bool FolderExists(const CMvString& path);
// Creates every missing folder of the path.
bool CreateFolderPath(const CMvString& path);
bool CopyFile(const CMvString& source, const CMvString& target, bool failIfExists);
// Up to 10 tries 100 ms apart; false at once when the file is gone.
bool DeleteFile(const CMvString& path);
// recursive: the folder's entries first; a symbolic link is unlinked, never
// followed.
bool DeleteFolder(const CMvString& path, bool recursive);
bool IsFolderWritable(const CMvString& folder);
bool IsFileWritable(const CMvString& path);
// Copies in chunks through unbuffered reads and write-through writes; with
// verify, a second read of the source and a read-back of the target must
// give the same CRC. The copy is written beside the target (links resolved)
// and renamed over it, keeping its permission bits: a failed copy leaves the
// old target as it was.
bool CopyFileVerified(const CMvString& source, const CMvString& target, bool failIfExists,
                      u64 chunkSize, bool verify);

// Starts program with the arguments split as a command line (never through a
// shell) in workingFolder ("" keeps the current one). With pipe, the child's
// output and error come back through a new *pipe, which also writes to its
// input; without, wait waits for the child. minimised is ignored. True when
// the child started.
bool LaunchProcess(const CMvString& program, const CMvString& arguments,
                   const CMvString& workingFolder, bool minimised, CMvPipe** pipe, bool wait);

// The Windows file services the selectors use, on Linux.
#pragma once

#include <string>

namespace os {

// Strict UTF-16 to UTF-8: false for an unpaired surrogate or a null text.
bool UTF16ToUTF8Strict(const char16_t* text, std::string& out);

// MoveFileW: fails when the destination exists.
bool MoveFile(const char16_t* source, const char16_t* destination);

// CopyFileW with fail-if-exists set; a partial destination is removed on failure.
bool CopyFileNoReplace(const char16_t* source, const char16_t* destination);

// DeleteFileW.
bool DeleteFile(const char16_t* path);

// DisableThreadLibraryCalls has nothing to turn off here.
inline void DisableThreadLibraryCalls() {}

// Test hooks, not exported from the module: make the fast paths refuse, as a file
// system without them would, so that the fallbacks run.
struct OsServicesTestHooks {
    static void RefuseRenameNoReplace(bool on);  // renameat2 answers EINVAL
    static void RefuseLink(bool on);             // link answers EXDEV
    static void RefuseCopyFileRange(bool on);    // copy_file_range answers EXDEV
};

}  // namespace os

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

}  // namespace os

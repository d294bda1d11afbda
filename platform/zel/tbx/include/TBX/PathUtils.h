#pragma once

#include <string_view>

#include "zelcore/Export.h"
#include "zelcore/UTF16String.h"

namespace TBX {

// UTF-16 of a UTF-8 text up to its NUL; each invalid byte becomes U+FFFD; null gives "".
ZEL_EXPORT zelcore::UTF16String MakeString(const char* utf8);

namespace PathUtils {

// Lexical normal form: "\" as "/", runs of "/" as one, "." segments dropped, ".." resolved
// against the segment before it, a leading "/" kept. ".." above the root of an absolute path
// is dropped; above a relative path it is kept. A path that resolves to nothing gives "".
ZEL_EXPORT zelcore::UTF16String ToNormalizedPath(std::u16string_view path);

namespace Win {
// "\\?\UNC\server\share..." -> "\\server\share...", "\\?\X..." -> "X...", anything else unchanged.
ZEL_EXPORT zelcore::UTF16String StripUNC(std::u16string_view path);
}  // namespace Win

}  // namespace PathUtils
}  // namespace TBX

#pragma once

#include <cstdint>

#include "zelcore/Export.h"
#include "zelcore/HostError.h"
#include "zelcore/UTF16String.h"

namespace zelcore::config {

// The host's version text, as the host set it ("9.0.0" until then).
ZEL_EXPORT UTF16String GetClientVersion();

// Stores the error in the calling thread's pending slot, then throws it as HostError.
[[noreturn]] ZEL_EXPORT void ThrowError(const char16_t* key, std::int32_t level, std::int32_t code1,
                                        std::int32_t code2);
// The same with a position, for the host's own parsers.
[[noreturn]] ZEL_EXPORT void ThrowError(const char16_t* key, std::int32_t level, std::int32_t code1,
                                        std::int32_t code2, const ErrorPosition& position);

}  // namespace zelcore::config

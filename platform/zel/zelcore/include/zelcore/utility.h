#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zelcore/Export.h"

namespace zelcore::utility {

// UTF-8 of a UTF-16 text; unpaired surrogates become U+FFFD. For display texts only.
ZEL_EXPORT std::string UTF16to8(std::u16string_view text);

// A loaded object, identified by its load base; null for none.
using ModuleHandle = const void*;

// The object that holds the address, or null when the address lies in none.
ZEL_EXPORT ModuleHandle GetModuleFromAddress(const void* address);

// The data of the object's resource of that type and name (ASCII case ignored), read from its
// "ZELRSRC" note; empty when the object, the note or the entry is missing.
ZEL_EXPORT std::vector<std::uint8_t> GetBinaryFromModule(ModuleHandle module, const char* type,
                                                         const char* name);

}  // namespace zelcore::utility

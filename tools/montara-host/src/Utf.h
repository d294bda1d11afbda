#pragma once

#include <string>

namespace hostsim {

// UTF-16 up to its NUL into UTF-8; false on an unpaired surrogate.
bool Utf16ToUtf8Strict(const char16_t* text, std::string* out);

}  // namespace hostsim

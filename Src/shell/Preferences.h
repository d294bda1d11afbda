// The preferences file: one decimal number, the default colour space of every clip.
// Read at imInit into ColorSpacePreference, written with the current value only when it
// is missing. The dialog never rewrites it.
#pragma once

#include <cstdint>

// Builds the file's path into the process-wide path buffer. False (and the buffer left
// empty) without an application-data folder or a readable host version, or when the path
// would be too long.
bool BuildPreferencesPath();

// Builds the path again, then sets ColorSpacePreference from the file and returns it. A
// missing file is written with the current preference; content other than one decimal
// integer from 0 to 2 is ignored and the file left as it is.
uint32_t ReadPreferences();

// Sets ColorSpacePreference and writes it into the file (silently nothing when the file
// cannot be created).
void WritePreferences(uint32_t value);

// The process-wide path buffer itself (empty until built).
const char* PreferencesPath() noexcept;

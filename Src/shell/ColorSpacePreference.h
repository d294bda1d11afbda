// The process-wide colour-space choice (0 "Rec 709", 1 "S-Log2", 2 the S-Log3 tone
// table). 0 until imInit reads the preferences file; written only during imInit and
// read without a lock afterwards.
#pragma once

#include <cstdint>

extern uint32_t ColorSpacePreference;

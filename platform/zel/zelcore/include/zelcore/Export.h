#pragma once

// Host libraries export their public declarations; everything else stays hidden.
#define ZEL_EXPORT __attribute__((visibility("default")))

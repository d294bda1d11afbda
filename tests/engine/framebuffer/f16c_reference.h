#pragma once

namespace fastfb_test {
bool HasF16c();
float F16cHalfToFloat(unsigned short h);
// Nearest even.
unsigned short F16cFloatToHalf(float f);
}  // namespace fastfb_test

// The system's random bytes.
#pragma once

#include <cstdint>

namespace mvos {

// getrandom, else /dev/urandom; false when neither gives every byte.
bool SystemRandom(void* out, std::uint64_t n);
bool SystemRandomAvailable();

}  // namespace mvos

/*
 * The constructor builds the whole message once, so what() can stay noexcept and simply return the
 * stored text.
 */
#include "AssertionFailure.h"

namespace util {

assertion_failure::assertion_failure(const std::string& condition)
    : message_("assertion failure: " + condition) {}

const char* assertion_failure::what() const noexcept { return message_.c_str(); }

void Assert(bool condition, const char* text) {
    if (!condition) throw assertion_failure(text);
}

}  // namespace util

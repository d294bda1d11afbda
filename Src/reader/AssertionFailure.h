// Format checks of the acquisition-metadata readers throw this; the parser
// boundary turns it into a false result.
#pragma once

#include <exception>
#include <string>

namespace util {

class assertion_failure : public std::exception {
public:
    explicit assertion_failure(const std::string& condition);
    const char* what() const noexcept override;

private:
    std::string message_;
};

// Throws assertion_failure("assertion failure: " + text) when condition is false.
void Assert(bool condition, const char* text);

}  // namespace util

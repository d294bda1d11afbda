#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "zelcore/Export.h"

namespace zelcore {

// Where a parse failure happened; line and column count from 1, 0 means unknown.
struct ErrorPosition {
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::string reason;
};

// The error the host raises through config::ThrowError. The module lets it pass to the host.
class ZEL_EXPORT HostError : public std::exception {
public:
    HostError(std::u16string key, std::int32_t level, std::int32_t code1, std::int32_t code2,
              ErrorPosition position = {});
    HostError(const HostError&);
    HostError& operator=(const HostError&);
    ~HostError() override;

    const char* what() const noexcept override;

    const std::u16string& key() const noexcept { return mKey; }
    std::int32_t level() const noexcept { return mLevel; }
    std::int32_t code1() const noexcept { return mCode1; }
    std::int32_t code2() const noexcept { return mCode2; }
    std::int32_t line() const noexcept { return mPosition.line; }
    std::int32_t column() const noexcept { return mPosition.column; }
    const std::string& reason() const noexcept { return mPosition.reason; }
    // The text after "=" of the key, in UTF-8 (the whole key when it has no "=").
    std::string defaultText() const;
    // The key up to "=", in UTF-8.
    std::string keyPath() const;

private:
    std::u16string mKey;
    std::int32_t mLevel;
    std::int32_t mCode1;
    std::int32_t mCode2;
    ErrorPosition mPosition;
    std::string mWhat;
};

}  // namespace zelcore

/*
 * Builds host errors, raises them and holds the client version text. ThrowError leaves a copy in a
 * slot of the calling thread and then throws, so the error can be had by catching it or through
 * TakePendingError on that same thread. The version is shared by all threads under its own mutex.
 */
#include <mutex>
#include <optional>

#include "zelcore/config.h"
#include "zelcore/host.h"
#include "zelcore/utility.h"

namespace zelcore {

namespace {
thread_local std::optional<HostError> tPendingError;

std::mutex gVersionMutex;
std::u16string gClientVersion = u"9.0.0";
}  // namespace

HostError::HostError(std::u16string key, std::int32_t level, std::int32_t code1, std::int32_t code2,
                     ErrorPosition position)
    : mKey(std::move(key)), mLevel(level), mCode1(code1), mCode2(code2), mPosition(std::move(position)) {
    // Composed once here, so the noexcept what() only returns a stored pointer. Key "A/B=Failed"
    // with level 2 and codes 3 and 4 gives "Failed (A/B, level 2, codes 3, 4)".
    mWhat = defaultText() + " (" + keyPath() + ", level " + std::to_string(mLevel) + ", codes " +
            std::to_string(mCode1) + ", " + std::to_string(mCode2) + ")";
    if (mPosition.line > 0) {
        mWhat += " at line " + std::to_string(mPosition.line) + ", column " + std::to_string(mPosition.column);
    }
    if (!mPosition.reason.empty()) mWhat += ": " + mPosition.reason;
}

HostError::HostError(const HostError&) = default;
HostError& HostError::operator=(const HostError&) = default;
HostError::~HostError() = default;

const char* HostError::what() const noexcept { return mWhat.c_str(); }

std::string HostError::defaultText() const {
    auto eq = mKey.find(u'=');
    if (eq == std::u16string::npos) return utility::UTF16to8(mKey);
    return utility::UTF16to8(std::u16string_view(mKey).substr(eq + 1));
}

std::string HostError::keyPath() const {
    // Without "=" find gives npos, and substr then takes the whole key.
    return utility::UTF16to8(std::u16string_view(mKey).substr(0, mKey.find(u'=')));
}

namespace config {

UTF16String GetClientVersion() {
    std::lock_guard lock(gVersionMutex);
    // Copied by character because the two string types differ in their allocator.
    return UTF16String(gClientVersion.begin(), gClientVersion.end());
}

void ThrowError(const char16_t* key, std::int32_t level, std::int32_t code1, std::int32_t code2) {
    ThrowError(key, level, code1, code2, ErrorPosition{});
}

void ThrowError(const char16_t* key, std::int32_t level, std::int32_t code1, std::int32_t code2,
                const ErrorPosition& position) {
    HostError error(key ? std::u16string(key) : std::u16string(), level, code1, code2, position);
    // Replaces an error not yet taken; the slot holds only the latest.
    tPendingError = error;
    throw error;
}

}  // namespace config

namespace host {

void SetClientVersion(std::u16string_view version) {
    std::lock_guard lock(gVersionMutex);
    gClientVersion.assign(version);
}

std::optional<HostError> TakePendingError() {
    std::optional<HostError> taken;
    // Swapping with an empty optional clears the slot, so a second call gives nothing.
    taken.swap(tPendingError);
    return taken;
}

}  // namespace host

}  // namespace zelcore

// The thread's last system error, kept at the moment a call fails.
#pragma once

#include <string>

namespace mvos {

// errno of the last failed os-layer call on this thread (0 when none).
int LastError();
void SetLastError(int error);
// Stores the current errno as the last error.
void KeepErrno();
// strerror_r text of error; "" for 0.
std::string ErrorText(int error);

}  // namespace mvos

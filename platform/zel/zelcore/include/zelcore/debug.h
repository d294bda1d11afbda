#pragma once

#include "zelcore/Export.h"

namespace zelcore::debug {

// True when a tracer (debugger) is attached to this process.
ZEL_EXPORT bool IsDebuggerAttached();

// Reports a broken contract: records it, prints it to standard error, stops in an attached
// debugger, then returns to the caller.
ZEL_EXPORT void BreakAfterContractDialog(const char* condition, const char* file, const char* function,
                                         int line);

}  // namespace zelcore::debug

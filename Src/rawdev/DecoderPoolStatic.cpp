// 1. The decoder pool, the first static object of the module and the last destroyed:
// constant-initialised, only its destructor is registered. It comes before every
// other translation unit of brindle_core (see ModuleStatics.cpp).

#include "DecoderPool.h"
#include "StaticTrace.h"

namespace {
StaticTrace gDecoderPoolTrace("DecoderPool");
constinit DecoderPool gDecoderPool;
}  // namespace

DecoderPool& TheDecoderPool() noexcept { return gDecoderPool; }

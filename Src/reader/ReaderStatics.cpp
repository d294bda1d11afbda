// The clip reader's process-wide objects, built in this order at load: the clip
// registry, then the audio block cache (destroyed in the reverse order). This unit
// comes first among the reader's sources of brindle_core.
#include "F65AudioBlockCache.h"
#include "SMDKParserRegistry.h"
#include "StaticTrace.h"

namespace {
TracedStatic<SMDKParserRegistry> gParserRegistry("SMDKParserRegistry");
TracedStatic<F65AudioBlockCache> gAudioBlockCache("F65AudioBlockCache");
}  // namespace

SMDKParserRegistry& SMDKParserRegistry::Instance() { return gParserRegistry.object; }
F65AudioBlockCache& F65AudioBlockCache::Instance() { return gAudioBlockCache.object; }

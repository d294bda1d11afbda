// Stand-in for the analysis selector until it lands. It answers as an unhandled selector
// would.

#include "SelectorHandlers.h"

#include "hostapi/importer.h"

using namespace hostapi;

int32_t HandleAnalysis(void*, void*, void*) { return kUnhandled; }

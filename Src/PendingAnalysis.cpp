// Stand-ins for the analysis and audio selectors until they land. Each answers as an
// unhandled selector would.

#include "SelectorHandlers.h"

#include "hostapi/importer.h"

using namespace hostapi;

int32_t HandleAnalysis(void*, void*, void*) { return kUnhandled; }
int32_t HandleImportAudio7(void*, void*, void*) { return kUnhandled; }

// Stand-ins for handlers whose subsystems are not built yet. Each answers as an
// unhandled selector would, so that the host sees plainly what is missing. Remove a
// stand-in here when its handler lands.

#include "SelectorHandlers.h"

#include "hostapi/importer.h"

using namespace hostapi;

int32_t HandleGetPreferredFrameSize(void*, void*, void*) { return kUnhandled; }
int32_t HandleCreateAsyncImporter(void*, void*, void*) { return kUnhandled; }
int32_t HandleGetSourceVideo(void*, void*, void*) { return kUnhandled; }

// No asynchronous importer can exist while imCreateAsyncImporter is a stand-in.
bool AsyncInitiateRead(void*, const uint8_t (&)[96]) { return false; }
void AsyncCancelRead(void*, void*) {}
void AsyncFlushReads(void*) {}
int32_t AsyncGetFrame(void*, void*) { return kNotReady; }
void AsyncDestroy(void*) {}

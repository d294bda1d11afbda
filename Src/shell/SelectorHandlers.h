// Handlers that the dispatchers route to. Each takes what xImportEntry received and
// answers a host result code.
#pragma once

#include <cstdint>

int32_t HandleInit(void* stdParams, void* param1, void* param2);
int32_t HandleShutdown(void* stdParams, void* param1, void* param2);

// Clip selectors, analysis, audio and preferences.
int32_t HandleAnalysis(void* stdParams, void* param1, void* param2);
int32_t HandleGetIndFormat(void* stdParams, void* param1, void* param2);
int32_t HandleImportAudio7(void* stdParams, void* param1, void* param2);
int32_t HandleGetInfo8(void* stdParams, void* param1, void* param2);
int32_t HandleGetPrefs8(void* stdParams, void* param1, void* param2);
int32_t HandleOpenFile8(void* stdParams, void* param1, void* param2);
int32_t HandleGetPreferredFrameSize(void* stdParams, void* param1, void* param2);
int32_t HandleCreateAsyncImporter(void* stdParams, void* param1, void* param2);
int32_t HandleGetSourceVideo(void* stdParams, void* param1, void* param2);
int32_t HandleGetTimeInfo8(void* stdParams, void* param1, void* param2);

// The private file record (never null here): close its reader's handle; release the
// clip and free the record.
void QuietFileRecord(void* fileRecord);
void CloseFileRecord(void* fileRecord);

// Operations of one asynchronous importer (never null here).
bool AsyncInitiateRead(void* importer, const uint8_t (&request)[96]);
void AsyncCancelRead(void* importer, void* request);
void AsyncFlushReads(void* importer);
int32_t AsyncGetFrame(void* importer, void* record);
void AsyncDestroy(void* importer);  // destroys and frees it

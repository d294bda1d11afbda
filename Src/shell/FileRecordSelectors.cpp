// imQuietFile and imCloseFile on the importer's private file record.

#include "F65ImporterFileRecord.h"
#include "ReaderMemory.h"
#include "SMDKParserRegistry.h"
#include "SelectorHandlers.h"

// The record stays; a later imOpenFile8 with it reopens the reader.
void QuietFileRecord(void* fileRecord) {
    static_cast<F65ImporterFileRecord*>(fileRecord)->reader.Close();
}

// The last release of the clip destroys its parser. A reader that imQuietFile did not
// close is closed here, so no descriptor outlives its record.
void CloseFileRecord(void* fileRecord) {
    auto* record = static_cast<F65ImporterFileRecord*>(fileRecord);
    record->reader.Close();
    SMDKParserRegistry::Release(record->clipId);
    HostDelete(record);
}

// imQuietFile and imCloseFile on the importer's private file record.

#include "F65ImporterFileRecord.h"
#include "ReaderMemory.h"
#include "SMDKParserRegistry.h"
#include "SelectorHandlers.h"

// The record stays; a later imOpenFile8 with it reopens the reader.
void QuietFileRecord(void* fileRecord) {
    static_cast<F65ImporterFileRecord*>(fileRecord)->reader.Close();
}

// The last release of the clip destroys its parser. The reader's path copy goes with the
// record; its handle is imQuietFile's to close.
void CloseFileRecord(void* fileRecord) {
    auto* record = static_cast<F65ImporterFileRecord*>(fileRecord);
    SMDKParserRegistry::Release(record->clipId);
    HostDelete(record);
}

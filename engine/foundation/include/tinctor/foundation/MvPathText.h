// Pure path texts in native POSIX form: '/' is written, '\' is read as a
// separator, drive letters and UNC names are plain text.
#pragma once

#include "tinctor/foundation/MvString.h"

// Begins with a separator and holds no "." or ".." segment.
bool IsAbsolutePath(const CMvString& path);
// Normalises, strips surrounding double quotes and splits; the drive is
// always empty, the folder keeps its trailing '/', the extension its point.
// Null outputs are skipped.
void SplitPath(const CMvString& path, CMvString* drive, CMvString* folder, CMvString* name,
               CMvString* extension);
// Joins the parts with '/' where a part lacks a separator, then normalises.
CMvString ComposePath(const CMvString& drive, const CMvString& folder, const CMvString& name,
                      const CMvString& extension);

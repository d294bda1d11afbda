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
// The folder part with its trailing '/' ("" when the path has none).
CMvString GetFolderOfPath(const CMvString& path);
// Name and extension.
CMvString GetFileNameOfPath(const CMvString& path);
// The extension with its point ("" when there is none).
CMvString GetExtensionOfPath(const CMvString& path);
// Normalised, one trailing separator dropped, then up to and including the
// last '/'; "" when there is none.
CMvString GetParentFolder(const CMvString& folder);
// The last component of a folder path (a trailing separator is ignored).
CMvString GetLastFolderName(const CMvString& folder);

#include "tinctor/foundation/MvPathText.h"

namespace {
inline bool IsSep(char c) { return c == '/' || c == '\\'; }
}  // namespace

bool IsAbsolutePath(const CMvString& path) {
  if (!IsSep(path.FirstChar())) return false;
  const char* t = path.GetText();
  u32 n = path.GetLength();
  u32 i = 0;
  while (i < n) {
    while (i < n && IsSep(t[i])) ++i;
    u32 s = i;
    while (i < n && !IsSep(t[i])) ++i;
    u32 len = i - s;
    if ((len == 1 && t[s] == '.') || (len == 2 && t[s] == '.' && t[s + 1] == '.')) return false;
  }
  return true;
}

void SplitPath(const CMvString& path, CMvString* drive, CMvString* folder, CMvString* name,
               CMvString* extension) {
  CMvString p(path);
  p.NormalizePath();
  while (p.FirstChar() == '"') p.DeleteLeft(1);
  while (p.LastChar() == '"') p.DeleteRight(1);
  u32 slash = p.ReverseFindChar('/');
  CMvString file = slash == kMvNotFound ? p : p.Mid(slash + 1);
  u32 dot = file.ReverseFindChar('.');
  // A leading point belongs to the name (".cache").
  if (dot == 0 || dot == kMvNotFound) dot = file.GetLength();
  if (drive) drive->Empty();
  if (folder) *folder = slash == kMvNotFound ? CMvString() : p.Left(slash + 1);
  if (name) *name = file.Left(dot);
  if (extension) *extension = file.Mid(dot);
}

CMvString ComposePath(const CMvString& drive, const CMvString& folder, const CMvString& name,
                      const CMvString& extension) {
  CMvString r;
  if (!drive.IsEmpty()) {
    r += drive;
    if (!IsSep(r.LastChar())) r += '/';
  }
  if (!folder.IsEmpty()) {
    CMvString f(folder);
    if (!r.IsEmpty() && IsSep(f.FirstChar())) f.DeleteLeft(1);
    r += f;
    if (!r.IsEmpty() && !IsSep(r.LastChar())) r += '/';
  }
  if (!name.IsEmpty()) {
    CMvString n(name);
    if (n.GetLength() >= 2 && n[0] == '.' && IsSep(n[1])) n.DeleteLeft(2);
    // A leading separator is dropped only behind a part already written, so
    // an absolute name keeps its root.
    if (!r.IsEmpty() && IsSep(n.FirstChar())) n.DeleteLeft(1);
    r += n;
  }
  if (!extension.IsEmpty()) {
    r += '.';
    r += extension.FirstChar() == '.' ? extension.Mid(1) : extension;
  }
  r.NormalizePath();
  return r;
}

CMvString GetFolderOfPath(const CMvString& path) {
  CMvString drive, folder;
  SplitPath(path, &drive, &folder, nullptr, nullptr);
  return ComposePath(drive, folder, CMvString(), CMvString());
}

CMvString GetFileNameOfPath(const CMvString& path) {
  CMvString name, extension;
  SplitPath(path, nullptr, nullptr, &name, &extension);
  return name + extension;
}

CMvString GetExtensionOfPath(const CMvString& path) {
  CMvString extension;
  SplitPath(path, nullptr, nullptr, nullptr, &extension);
  return extension;
}

CMvString GetParentFolder(const CMvString& folder) {
  CMvString p(folder);
  p.NormalizePath();
  if (p.LastChar() == '/') p.DeleteRight(1);
  u32 slash = p.ReverseFindChar('/');
  return slash == kMvNotFound ? CMvString() : p.Left(slash + 1);
}

CMvString GetLastFolderName(const CMvString& folder) {
  CMvString p(folder);
  p.NormalizePath();
  if (p.GetLength() > 1 && p.LastChar() == '/') p.DeleteRight(1);
  return GetFileNameOfPath(p);
}

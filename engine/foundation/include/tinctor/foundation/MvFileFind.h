// CMvFileFind: the entries of a folder that match a list of name patterns,
// in byte order of their names.
#pragma once

#include "tinctor/foundation/MvDateTime.h"
#include "tinctor/foundation/MvString.h"

struct MvFolderListing;

class CMvFileFind {
 public:
  // Bit 0: return every matching entry (else dot-names other than "." and
  // ".." are skipped).
  static constexpr u32 kIncludeAll = 1;

  // path: a folder and a name part of patterns separated by ";" or ",".
  explicit CMvFileFind(const CMvString& path, u32 flags = 0);
  virtual ~CMvFileFind();
  CMvFileFind(const CMvFileFind&) = delete;
  CMvFileFind& operator=(const CMvFileFind&) = delete;

  // Advances to the next accepted entry (the first call lists the folder);
  // false at the end or when the folder cannot be listed. Network
  // enumeration is not offered, so such searches end at once.
  bool FindNext();
  CMvString GetName() const;
  CMvString GetFullPath() const;
  // Links to folders count as folders.
  bool IsDirectory() const;
  bool IsSymbolicLink() const;
  bool IsDots() const;
  bool IsNetworkEntry() const { return false; }
  bool IsPrinter() const { return false; }
  u64 GetSize();
  CMvDateTime GetCreationTime();
  CMvDateTime GetModificationTime();

  const CMvString& GetFolder() const { return m_folder; }
  const CMvString& GetPattern() const { return m_pattern; }

 private:
  void FetchDetails();

  CMvString m_pattern;
  CMvString m_folder;
  bool m_includeAll;
  bool m_detailsFetched = false;
  CMvDateTime m_creationTime;
  CMvDateTime m_modificationTime;
  u64 m_size = 0;
  MvFolderListing* m_listing = nullptr;  // null before the first FindNext
  bool m_failed = false;
  bool m_network;  // the path began with two backslashes (a network name)
};

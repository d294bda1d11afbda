/*
 * Walks through the entries of one folder that match a wildcard pattern. The constructor splits
 * the path into folder and pattern, and the first FindNext reads the whole folder into memory.
 * Later calls step through that list, and the other methods describe the entry it stands on. Size
 * and times are fetched only when asked for, once per entry.
 */
#include "tinctor/foundation/MvFileFind.h"

#include <errno.h>

#include <ctime>
#include <vector>

#include "os/os_dirs.h"
#include "os/os_error.h"
#include "tinctor/foundation/MvPathText.h"

struct MvFolderListing {
  std::vector<mvos::FolderEntry> entries;
  size_t next = 0;     // the entry after the current one
  bool current = false;
};

CMvFileFind::CMvFileFind(const CMvString& path, u32 flags)
    : m_includeAll((flags & kIncludeAll) != 0),
      m_creationTime(i64{-1}),
      m_modificationTime(i64{-1}),
      m_network(path.StartsWith("\\\\")) {
  CMvString normal(path);
  normal.NormalizePath();
  m_folder = GetFolderOfPath(normal);
  m_pattern = GetFileNameOfPath(normal);
  if (m_folder.IsEmpty() && path.Compare(m_pattern, 2) != 0) m_pattern.Empty();
}

CMvFileFind::~CMvFileFind() { delete m_listing; }

bool CMvFileFind::FindNext() {
  // The size and times kept so far belong to the previous entry.
  m_detailsFetched = false;
  if (m_failed) return false;
  if (!m_listing) {
    m_listing = new MvFolderListing;
    if (!mvos::ListFolder(m_folder.GetText(), m_listing->entries)) {
      // Unreadable folders end here; a network name that is no folder here
      // says that network enumeration is not offered.
      if (m_network) mvos::SetLastError(EOPNOTSUPP);
      // A folder that could not be read is not tried again by this object.
      m_failed = true;
      return false;
    }
  }
  while (m_listing->next < m_listing->entries.size()) {
    // The index moves on before the filters run, so the current entry is at next - 1. The other
    // methods must check current first, because next is still 0 before the first step.
    const mvos::FolderEntry& e = m_listing->entries[m_listing->next++];
    CMvString name(e.name.c_str(), static_cast<u32>(e.name.size()));
    if (!name.MatchesWildcards(m_pattern)) continue;
    bool dots = name == "." || name == "..";
    // Hidden names are skipped unless all were asked for, but "." and ".." pass either way;
    // callers sort those out with IsDots.
    if (!m_includeAll && !dots && name.FirstChar() == '.') continue;
    m_listing->current = true;
    return true;
  }
  m_listing->current = false;
  return false;
}

CMvString CMvFileFind::GetName() const {
  if (!m_listing || !m_listing->current) return CMvString();
  const std::string& n = m_listing->entries[m_listing->next - 1].name;
  return CMvString(n.c_str(), static_cast<u32>(n.size()));
}

CMvString CMvFileFind::GetFullPath() const {
  return ComposePath(CMvString(), m_folder, GetName(), CMvString());
}

bool CMvFileFind::IsDirectory() const {
  return m_listing && m_listing->current && m_listing->entries[m_listing->next - 1].isFolder;
}

bool CMvFileFind::IsSymbolicLink() const {
  return m_listing && m_listing->current && m_listing->entries[m_listing->next - 1].isLink;
}

bool CMvFileFind::IsDots() const {
  // IsDirectory also checks that there is a current entry, which makes the index below valid.
  if (!IsDirectory()) return false;
  const std::string& n = m_listing->entries[m_listing->next - 1].name;
  return n == "." || n == "..";
}

void CMvFileFind::FetchDetails() {
  if (m_detailsFetched) return;
  // Set before the query, so a failed one is not repeated for this entry; its size then reads 0
  // and its times are invalid.
  m_detailsFetched = true;
  m_size = 0;
  m_creationTime.SetInvalid();
  m_modificationTime.SetInvalid();
  if (!m_listing || !m_listing->current) return;
  mvos::PathInfo info;
  if (!mvos::QueryPath(GetFullPath().GetText(), info)) return;
  m_size = info.size;
  timespec c{static_cast<time_t>(info.created), 0}, m{static_cast<time_t>(info.modified), 0};
  m_creationTime = CMvDateTime::FromFileTime(c);
  m_modificationTime = CMvDateTime::FromFileTime(m);
}

u64 CMvFileFind::GetSize() {
  FetchDetails();
  return m_size;
}

CMvDateTime CMvFileFind::GetCreationTime() {
  FetchDetails();
  return m_creationTime;
}

CMvDateTime CMvFileFind::GetModificationTime() {
  FetchDetails();
  return m_modificationTime;
}

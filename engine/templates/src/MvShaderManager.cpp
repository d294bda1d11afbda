/*
 * Finds shader templates and programs in the folders below an engine folder and gives out their
 * text on demand. A scan registers names and paths without reading the files; GetText reads and
 * deciphers a file when its text is first needed and keeps the result until FlushText. The manager
 * owns the registered objects and guards its two indexes with its own mutex, while an object
 * guards its text with another. Pointers from FindTemplate and FindShader last until Clear or
 * another ScanFolder deletes the objects.
 */
#include "tinctor/templates/MvShaderManager.h"

#include <cstring>
#include <vector>

#include "tinctor/foundation/MvFile.h"
#include "tinctor/foundation/MvFileFind.h"
#include "tinctor/foundation/MvPathText.h"
#include "tinctor/settings/MvGlobalSettings.h"

namespace {

// Runs f under the mutex.
template <class F>
auto Locked(CMvMutex& mutex, F&& f) {
  // The destructor runs after the result of f has been built, so a string returned by value is
  // copied while the mutex is still held. It also unlocks when f throws.
  struct SHold {
    CMvMutex& m;
    ~SHold() { m.Unlock(); }
  } hold{mutex};
  mutex.Lock();
  return f();
}

CMvString NameOf(const CMvString& path) {
  CMvString name;
  SplitPath(path, nullptr, nullptr, &name, nullptr);
  return name;
}

template <class T>
void Register(CMvIndex<T, 0>& index, T* object) {
  // Two files of one name in different folders share an entry: the object registered earlier is
  // deleted and the later one takes its place.
  delete index.Find(object->GetName());
  index.Set(object->GetName(), object);
}

}  // namespace

bool MvReadShaderFile(const CMvString& path, const char tag[4], CMvString& text) {
  text.Empty();
  CMvFile file;
  if (!file.Open(path)) return false;
  const u64 size = file.GetSize();
  // The decipher call takes a u32 length, so larger files are refused before the cast below could
  // cut their size.
  if (size > 0xFFFFFFF0ull) return false;
  std::vector<u8> bytes(size_t(size) + 1, 0);
  if (size && !file.ReadAll(bytes.data(), size)) return false;
  u32 length = u32(size);
  if (!Tinctor::DecipherDataFile(bytes.data(), length, tag)) return false;
  // The text ends at the first zero byte if the deciphered data has one.
  const void* nul = std::memchr(bytes.data(), 0, length);
  if (nul) length = u32(static_cast<const u8*>(nul) - bytes.data());
  text = CMvString(reinterpret_cast<const char*>(bytes.data()), length);
  return true;
}

// ------------------------------------------------------------ objects

CMvShaderTemplate::CMvShaderTemplate(const CMvString& path) : m_name(NameOf(path)), m_path(path) {
  m_group = GetLastFolderName(GetFolderOfPath(path));
  m_legacy = m_group.IsEqualNoCase("Legacy") || m_group.IsEqualNoCase("Montara Color");
  m_base = m_group.IsEqualNoCase("Base");
}

CMvString CMvShaderTemplate::GetText() {
  return Locked(m_mutex, [&] {
    // A failed read leaves the text empty, so the next call tries the file again.
    if (m_text.IsEmpty()) MvReadShaderFile(m_path, "MVTP", m_text);
    return m_text;
  });
}

void CMvShaderTemplate::FlushText() {
  Locked(m_mutex, [&] { m_text.Empty(); });
}

CMvShader::CMvShader(const CMvString& path) : m_name(NameOf(path)), m_path(path) {}

bool CMvShader::Load(const CMvString& path, CMvString& text) { return MvReadShaderFile(path, "MVFP", text); }

CMvString CMvShader::GetText() {
  return Locked(m_mutex, [&] {
    if (m_text.IsEmpty()) Load(m_path, m_text);
    return m_text;
  });
}

void CMvShader::FlushText() {
  Locked(m_mutex, [&] { m_text.Empty(); });
}

// ------------------------------------------------------------ manager

CMvShaderManager* CMvShaderManager::GetInstance(const CMvString& folder) {
  // The folder counts on the first call alone; later calls get the same manager whatever they
  // pass.
  static CMvShaderManager manager(
      folder.IsEmpty() ? Tinctor::CMvGlobalSettings::GetInstance().GetEngineFolder() : folder);
  return &manager;
}

CMvShaderManager::CMvShaderManager(const CMvString& folder) : m_folder(folder) { ScanFolder(); }

CMvShaderManager::~CMvShaderManager() { Clear(); }

void CMvShaderManager::Clear() {
  Locked(m_mutex, [&] {
    for (u32 i = 0; i < m_shaders.GetCount(); ++i) delete m_shaders.ValueAt(i);
    for (u32 i = 0; i < m_templates.GetCount(); ++i) delete m_templates.ValueAt(i);
    m_shaders.Clear();
    m_templates.Clear();
  });
}

void CMvShaderManager::ScanFolder() {
  Clear();
  Locked(m_mutex, [&] {
    CMvString root = m_folder;
    if (!root.IsEmpty() && root[root.GetLength() - 1] != '/') root += "/";
    CMvFileFind groups(root + "*");
    while (groups.FindNext()) {
      // Groups are the direct subfolders; files lying in the root itself are not registered.
      if (!groups.IsDirectory() || groups.IsDots()) continue;
      const CMvString group = groups.GetFullPath() + "/";
      for (CMvFileFind f(group + "*.mvtp"); f.FindNext();)
        if (!f.IsDirectory()) Register(m_templates, new CMvShaderTemplate(f.GetFullPath()));
      for (CMvFileFind f(group + "*.afp"); f.FindNext();)
        if (!f.IsDirectory()) Register(m_shaders, new CMvShader(f.GetFullPath()));
      // A program written for the other profile only where no ".afp" gives one: it reads its own file.
      for (CMvFileFind f(group + "*.nfp"); f.FindNext();)
        if (!f.IsDirectory() && !m_shaders.Find(NameOf(f.GetFullPath())))
          Register(m_shaders, new CMvShader(f.GetFullPath()));
    }
  });
}

CMvShaderTemplate* CMvShaderManager::FindTemplate(const CMvString& name) {
  return Locked(m_mutex, [&] { return m_templates.Find(name); });
}

CMvShader* CMvShaderManager::FindShader(const CMvString& name) {
  return Locked(m_mutex, [&] { return m_shaders.Find(name); });
}

// Each object's mutex is taken while the manager's is held. Code running under an object's mutex
// must therefore not call the manager, or two threads could wait for each other.
void CMvShaderManager::FlushTexts() {
  Locked(m_mutex, [&] {
    for (u32 i = 0; i < m_shaders.GetCount(); ++i) m_shaders.ValueAt(i)->FlushText();
    for (u32 i = 0; i < m_templates.GetCount(); ++i) m_templates.ValueAt(i)->FlushText();
  });
}

u32 CMvShaderManager::GetShaderCount() {
  return Locked(m_mutex, [&] { return m_shaders.GetCount(); });
}

u32 CMvShaderManager::GetTemplateCount() {
  return Locked(m_mutex, [&] { return m_templates.GetCount(); });
}

// CMvShaderManager: the process-wide registry of the shader files under the
// engine folder: templates (".mvtp") and fragment programs (".afp", ".nfp"),
// one folder level of groups deep, by name without extension and case.
// Texts are read on first use; files that begin with their tag are
// enciphered and go through the engine's data-file decipher.
#pragma once

#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvString.h"

class CMvShaderTemplate {
 public:
  explicit CMvShaderTemplate(const CMvString& path);
  CMvShaderTemplate(const CMvShaderTemplate&) = delete;
  CMvShaderTemplate& operator=(const CMvShaderTemplate&) = delete;

  // A copy: the cached text may be flushed while the caller reads it.
  CMvString GetText();
  void FlushText();
  const CMvString& GetName() const { return m_name; }
  const CMvString& GetGroup() const { return m_group; }
  const CMvString& GetPath() const { return m_path; }
  bool IsLegacy() const { return m_legacy != 0; }
  bool IsBase() const { return m_base != 0; }

 private:
  CMvString m_name;
  CMvString m_group;
  CMvString m_path;
  CMvString m_text;
  CMvMutex m_mutex;
  u8 m_legacy;
  u8 m_base;
};

class CMvShader {
 public:
  explicit CMvShader(const CMvString& path);
  CMvShader(const CMvShader&) = delete;
  CMvShader& operator=(const CMvShader&) = delete;

  CMvString GetText();
  void FlushText();
  // The program text of a file (deciphered when it begins with "MVFP").
  static bool Load(const CMvString& path, CMvString& text);
  const CMvString& GetName() const { return m_name; }
  const CMvString& GetPath() const { return m_path; }

 private:
  CMvString m_name;
  CMvString m_path;
  CMvString m_text;
  CMvMutex m_mutex;
};

class CMvShaderManager {
 public:
  // The manager, made on the first call (safely from any thread) over folder,
  // or over the engine folder when folder is empty; later calls get the same
  // one whatever they pass. It lives until process exit.
  static CMvShaderManager* GetInstance(const CMvString& folder = CMvString());

  explicit CMvShaderManager(const CMvString& folder);
  CMvShaderManager(const CMvShaderManager&) = delete;
  CMvShaderManager& operator=(const CMvShaderManager&) = delete;
  virtual void Clear();
  virtual ~CMvShaderManager();

  // Rebuilds both indexes; of equal names the group listed last wins.
  void ScanFolder();
  CMvShaderTemplate* FindTemplate(const CMvString& name);
  CMvShader* FindShader(const CMvString& name);
  // Forgets every cached text; the next GetText reads the file again.
  void FlushTexts();
  u32 GetShaderCount();
  u32 GetTemplateCount();
  const CMvString& GetFolder() const { return m_folder; }

 private:
  CMvMutex m_mutex;
  CMvIndex<CMvShader, 0> m_shaders{128, 128};
  CMvIndex<CMvShaderTemplate, 0> m_templates{128, 128};
  CMvString m_folder;
};

// The text of an engine data file: plain, or deciphered when it begins with
// tag (empty when that fails); it ends at its first NUL byte.
bool MvReadShaderFile(const CMvString& path, const char tag[4], CMvString& text);

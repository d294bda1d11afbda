// Tinctor::CMvGlobalSettings: the engine's process-wide settings, folders,
// preset paths, folder lists, LUT lookup and log.
#pragma once

#include "tinctor/foundation/MvCompactArray.h"
#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/storage/MvStorageViews.h"

class CMvLog;
class CMvLogFile;

namespace Tinctor {

class CMvGlobalSettings {
 public:
  struct SStereoNaming {
    CMvString left;
    CMvString right;
  };

  // Built on the first call (during single-threaded start-up) over the
  // platform's folders; destroyed at process exit, saving the settings.
  static CMvGlobalSettings& GetInstance();

  // Settings over the given application and user folders (a host that places
  // them itself; GetInstance passes the platform's).
  CMvGlobalSettings(const CMvString& applicationFolder, const CMvString& userFolder);
  ~CMvGlobalSettings();
  CMvGlobalSettings(const CMvGlobalSettings&) = delete;
  CMvGlobalSettings& operator=(const CMvGlobalSettings&) = delete;

  CMvLog* GetLog();
  CMvStorageValidated* GetStorage() { return m_storage; }
  const CMvString& GetEngineFolder() const { return m_engineFolder; }
  const CMvString& GetProjectFolder() const { return m_projectFolder; }
  void SetValidator(CMvStorageValidated::IValidator* validator);

  // With null: the settings file (saved unsorted); with a text: that text.
  bool Load(CMvString* text);
  bool Save(CMvString* text);

  bool SetProjectPath(CMvString path);

  void FindLUTFile(CMvString& out, const CMvString& name, const CMvString& baseFolder);
  CMvString FindLUTFile(const CMvString& name, const CMvString& baseFolder = CMvString());
  void ResolveScriptPath(CMvString& out, const CMvString& name);
  const CMvCompactArray<CMvString>& GetBurnInFiles();
  void ClearLUTCache();
  // The LUT file names found by the last scan, sorted.
  const CMvCompactArray<CMvString>& GetLUTNames() const { return m_lutNames; }

  const float* GetYUVCoefficients();
  // 12 doubles (rows R, G, B of Y, Cb, Cr, constant) that the caller deletes.
  double* CreateYUVToRGBMatrix();
  // "System.DataFiles.KeySeed", 981229201 by default.
  u32 GetDataFileKeySeed();

  // Fields read directly by other parts.
  CMvString productName;
  CMvString applicationFolder;
  CMvString userFolder;
  bool saveOnExit;
  CMvString dictionaryFolder;
  CMvString resourcesFolder;
  CMvString uiFolder;
  CMvString lookExamplesFolder;
  CMvString looksFolder;
  CMvString jobsFolder;
  CMvString logFolder;
  CMvString settingsFolder;
  CMvString settingsPath;
  CMvString cropPresets, renderSizes, resamplePresets, aspectRatios, zoomSteps, overlays,
      colorRanges, resolutions, annotationColors, filmTypes, defaultLook;
  CMvDeletingCompactArray<CMvString> lutFolders;
  CMvDeletingCompactArray<CMvString> burnInFolders;
  CMvDeletingCompactArray<CMvString> scriptFolders;
  CMvDeletingCompactArray<CMvString> outputFolders;
  CMvDeletingList<SStereoNaming> stereoNames;

 private:
  void BuildFolderList(CMvDeletingCompactArray<CMvString>& list, const char* relative);
  void ReadStereoNames();
  void ScanLUTFolder(const CMvString& folder, u32 depth, void* visited);
  CMvString PresetPath(const char* relative) const;

  CMvStorageValidated* m_storage;
  CMvLogFile* m_log;
  CMvString m_engineFolder;
  CMvString m_projectFolder;
  CMvDeletingCompactArray<CMvString> m_lutNames;
  CMvDeletingIndex<CMvString, 0> m_lutPaths;
  CMvMutex m_lock;
  CMvDeletingCompactArray<CMvString> m_burnInFiles;
};

// Deciphers an engine data file with the settings' key seed; a null tag
// deciphers every byte.
bool DecipherDataFile(u8* data, u32& size, const char tag[4]);

}  // namespace Tinctor

// The OpenGL extension report, written at shutdown; the layer above that
// queries the extensions installs it (absent until then).
using MvOpenGLReportFn = void (*)(CMvLog* log);
void SetOpenGLExtensionsReporter(MvOpenGLReportFn fn);

#include "tinctor/settings/MvGlobalSettings.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "os/os_fileid.h"
#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/foundation/MvCipher.h"
#include "tinctor/foundation/MvFileFind.h"
#include "tinctor/foundation/MvFileSystem.h"
#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvPathText.h"
#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/memory.h"
#include "tinctor/settings/MvLogFile.h"

namespace {

constexpr const char* kChannel = "GlobalSettings";
constexpr u32 kDefaultKeySeed = 981229201u;
constexpr u32 kMaxLUTDepth = 32;
const CMvString kBlanks("\n\t \r");

std::atomic<Tinctor::CMvGlobalSettings*> g_current{nullptr};
std::atomic<MvOpenGLReportFn> g_openGLReport{nullptr};

CMvLog* CurrentLog() {
  Tinctor::CMvGlobalSettings* s = g_current.load();
  return s ? s->GetLog() : nullptr;
}

CMvString CurrentProjectFolder() {
  Tinctor::CMvGlobalSettings* s = g_current.load();
  return s ? s->GetProjectFolder() : GetSpecialFolderPath(0);
}

void EnsureSlash(CMvString& folder) {
  if (!folder.IsEmpty() && folder.LastChar() != '/' && folder.LastChar() != '\\') folder += '/';
}

CMvString FolderOf(const CMvString& path) {
  const u32 at = path.ReverseFind("/");
  return at == kMvNotFound ? CMvString() : path.Left(at + 1);
}

const float kYUV[4][3] = {
    {0.299f, 0.587f, 0.114f}, {0.212f, 0.701f, 0.087f}, {0.2125f, 0.7154f, 0.0721f}, {0.3f, 0.59f, 0.11f}};

using Visited = std::set<std::pair<u64, u64>>;

}  // namespace

void SetOpenGLExtensionsReporter(MvOpenGLReportFn fn) { g_openGLReport.store(fn); }

namespace Tinctor {

CMvGlobalSettings& CMvGlobalSettings::GetInstance() {
  static CMvGlobalSettings instance(GetApplicationFolder(), GetUserFolder());
  return instance;
}

CMvGlobalSettings::CMvGlobalSettings(const CMvString& appFolder, const CMvString& userFolderIn)
    : productName("Quorvel Tinctor Zv 2015"),
      applicationFolder(appFolder),
      userFolder(userFolderIn),
      saveOnExit(true),
      m_storage(nullptr),
      m_log(nullptr) {
  EnsureSlash(applicationFolder);
  EnsureSlash(userFolder);

  const CMvString logPath = userFolder + "logs/Tinctor.log";
  logFolder = FolderOf(logPath);
  CreateFolderPath(logFolder);
  m_log = new CMvLogFile(logPath, 1024, true);
  g_current.store(this);
  SetEngineLogProvider(&CurrentLog);
  SetProjectFolderProvider(&CurrentProjectFolder);

  settingsPath = userFolder + "settings/User_Settings.xml";
  settingsFolder = FolderOf(settingsPath);
  m_log->Log(kChannel, "Loading user settings from %s", settingsPath.GetText());

  m_storage = new CMvStorageValidated(settingsPath, "values", true);
  if (!m_storage->Load()) {
    m_log->Log(kChannel, "Failed to load user settings, using default values.");
    // Whether the file is there is asked without opening it: a file that
    // exists but cannot be read must not pass for a missing one.
    u64 dev = 0, ino = 0;
    const bool present = mvos::PathIdentity(settingsPath.GetText(), dev, ino);
    if (present && !FileExists(settingsPath)) {
      // Unreadable (permissions): left where it is and never overwritten.
      saveOnExit = false;
      m_log->Log(kChannel, "User settings %s cannot be read; they will not be saved.", settingsPath.GetText());
    } else if (present) {
      // A file that exists but does not load is kept, so the save at exit
      // cannot wipe what the user had.
      const CMvString bad = settingsPath + ".bad";
      if (mvos::RenamePath(settingsPath.GetText(), bad.GetText())) {
        m_log->Log(kChannel, "Damaged user settings kept as %s", bad.GetText());
      } else {
        saveOnExit = false;
        m_log->Log(kChannel, "User settings will not be saved.");
      }
    }
    m_storage->Clear();
    CreateFolderPath(settingsFolder);
  }

  jobsFolder = userFolder + "jobs";
  EnsureSlash(settingsFolder);

  const CMvString features = m_storage->GetString("System.CPU.Features", "");
  CMvCPUInfo& cpu = CMvCPUInfo::GetInstance();
  if (!features.IsEmpty()) {
    cpu.RestrictFeatures(features);
    cpu.OverrideFeatures(features);
    m_log->Log(kChannel, "CPU feature override option(s) specified");
    m_log->Log(kChannel, "  Features: %s", cpu.GetFeatureText().GetText());
  }
  for (u32 f : {kCpuSSE42, kCpuSSE4A, kCpuAES, kCpuPOPCNT, kCpuUAL, kCpuRDTSCP, kCpuRDRAND})
    cpu.DisableFeature(f);

  dictionaryFolder = applicationFolder + "resources/dict" + "/";
  resourcesFolder = applicationFolder + "resources" + "/";
  m_engineFolder = applicationFolder + "Tinctor" + "/";
  uiFolder = applicationFolder + "UI" + "/";
  lookExamplesFolder = applicationFolder + "Look Examples" + "/";
  looksFolder = applicationFolder + "settings/looks" + "/";

  cropPresets = PresetPath("settings/Crop.vkps");
  renderSizes = PresetPath("settings/RenderSizes.vkps");
  resamplePresets = PresetPath("settings/Resample.vkps");
  aspectRatios = PresetPath("settings/AspectRatio.vkps");
  zoomSteps = PresetPath("settings/ZoomSteps.vkps");
  overlays = PresetPath("settings/Overlays.vkps");
  colorRanges = PresetPath("settings/ColorRanges.vkps");
  resolutions = PresetPath("settings/Resolutions.vkps");
  annotationColors = PresetPath("settings/AnnotationColors.vkps");
  filmTypes = PresetPath("settings/FilmTypes.vkps");
  defaultLook = PresetPath("settings/Default.look");

  BuildFolderList(lutFolders, "Tinctor/LUTs");
  BuildFolderList(burnInFolders, "settings/burn-in");
  BuildFolderList(scriptFolders, "scripts");
  BuildFolderList(outputFolders, "settings/output");

  ReadStereoNames();
  m_projectFolder = GetSpecialFolderPath(0);
}

CMvGlobalSettings::~CMvGlobalSettings() {
  if (saveOnExit && !m_storage->Save(false))
    m_log->Log(kChannel, "Failed to to save user settings. Probably no write permissions.");
  if (MvOpenGLReportFn report = g_openGLReport.load()) report(m_log);
  m_log->Log(kChannel, "Last object UID: 0x%08X", CMvUniqueObject::NextUniqueId());
  delete m_storage;
  m_storage = nullptr;
  CMvGlobalSettings* self = this;
  if (g_current.compare_exchange_strong(self, nullptr)) {
    SetEngineLogProvider(nullptr);
    SetProjectFolderProvider(nullptr);
  }
  delete m_log;
  m_log = nullptr;
  stereoNames.DeleteItems();
}

CMvLog* CMvGlobalSettings::GetLog() { return m_log; }

void CMvGlobalSettings::SetValidator(CMvStorageValidated::IValidator* validator) {
  m_storage->SetValidator(validator);
}

bool CMvGlobalSettings::Load(CMvString* text) {
  if (!text) return m_storage->Load();
  m_storage->BindText(text);
  const bool ok = m_storage->Load();
  m_storage->BindText(nullptr);
  return ok;
}

bool CMvGlobalSettings::Save(CMvString* text) {
  if (!text) return m_storage->Save(false);
  m_storage->BindText(text);
  const bool ok = m_storage->Save(false);
  m_storage->BindText(nullptr);
  return ok;
}

CMvString CMvGlobalSettings::PresetPath(const char* relative) const {
  const CMvString user = userFolder + relative;
  return FileExists(user, true) ? user : applicationFolder + relative;
}

void CMvGlobalSettings::BuildFolderList(CMvDeletingCompactArray<CMvString>& list, const char* relative) {
  list.Add(new CMvString(userFolder + relative));
  const CMvString all = applicationFolder + relative;
  CMvString rest = all, piece;
  while (rest.NextToken(";", piece)) {
    piece.Trim(kBlanks);
    if (piece.IsEmpty()) continue;
    EnsureSlash(piece);
    list.Add(new CMvString(piece));
  }
  if (list.GetCount() == 1) list.Add(new CMvString(all));
}

void CMvGlobalSettings::ReadStereoNames() {
  CMvString text;
  if (!text.LoadFile(userFolder + "settings/StereoNaming.vkps") &&
      !text.LoadFile(applicationFolder + "settings/StereoNaming.vkps"))
    return;
  text.Replace("\r\n", "\n");
  text.ReplaceChar('\r', '\n');
  CMvString line;
  while (text.NextToken("\n", line)) {
    if (line.IsEmpty()) continue;
    CMvString rest = line, left;
    if (!rest.NextToken(" \t", left)) continue;
    CMvString right = rest;
    left.Trim(kBlanks);
    right.Trim(kBlanks);
    if (left.IsEmpty() || right.IsEmpty()) continue;
    SStereoNaming* pair = new SStereoNaming{left, right};
    // Longer names that contain shorter ones are tried first.
    CMvListNode* before = nullptr;
    for (CMvListNode* n = stereoNames.GetHeadPosition(); n; n = n->next) {
      const SStereoNaming* p = CMvList<SStereoNaming>::ItemOf(n);
      if (left.Contains(p->left.GetText()) || right.Contains(p->right.GetText())) {
        before = n;
        break;
      }
    }
    if (before)
      stereoNames.InsertAfter(before->prev, pair);
    else
      stereoNames.AddTail(pair);
  }
}

bool CMvGlobalSettings::SetProjectPath(CMvString path) {
  m_storage->SetString("Timeline.ProjectPath", path);
  path.NormalizePath();
  if (path.Compare(m_projectFolder, 2) == 0) return false;
  m_projectFolder = path;
  return true;
}

void CMvGlobalSettings::ClearLUTCache() {
  CMvMutexLocker hold(&m_lock);
  m_lutNames.Clear();
  m_lutPaths.DeleteAll();
}

void CMvGlobalSettings::ScanLUTFolder(const CMvString& folder, u32 depth, void* visitedSet) {
  Visited& visited = *static_cast<Visited*>(visitedSet);
  u64 dev = 0, ino = 0;
  // A folder reached twice (through a link) is scanned once.
  if (!mvos::PathIdentity(folder.GetText(), dev, ino) || !visited.insert({dev, ino}).second) return;
  CMvString pattern = folder;
  EnsureSlash(pattern);
  CMvFileFind find(pattern + "*.*");
  // Entries in search order, a sub-folder scanned where it is met: a name in
  // "a/" is taken before the same name further down the list.
  while (find.FindNext()) {
    if (find.IsDots()) continue;
    if (find.IsDirectory()) {
      if (depth < kMaxLUTDepth) ScanLUTFolder(find.GetFullPath(), depth + 1, visitedSet);
      continue;
    }
    const CMvString name = find.GetName();
    if (m_lutPaths.Find(name)) continue;
    m_lutPaths.Set(name, new CMvString(find.GetFullPath()));
    m_lutNames.Add(new CMvString(name));
  }
}

void CMvGlobalSettings::FindLUTFile(CMvString& out, const CMvString& name, const CMvString& baseFolder) {
  CMvMutexLocker hold(&m_lock);
  if (m_lutPaths.GetCount() == 0) {
    ClearLUTCache();
    std::vector<CMvString> roots;
    roots.push_back(m_storage->GetString("ColorTransforms.LUTPath1", ""));
    roots.push_back(m_storage->GetString("ColorTransforms.LUTPath2", ""));
    for (u32 i = 0; i < lutFolders.GetCount(); ++i) roots.push_back(*lutFolders.GetAt(i));
    Visited visited;
    for (CMvString root : roots) {
      root.NormalizePath();
      if (IsAbsolutePath(root)) ScanLUTFolder(root, 0, &visited);
    }
    std::vector<CMvString*> names;
    for (u32 i = 0; i < m_lutNames.GetCount(); ++i) names.push_back(m_lutNames.GetAt(i));
    std::stable_sort(names.begin(), names.end(), [](const CMvString* a, const CMvString* b) {
      return std::strcmp(a->GetText(), b->GetText()) < 0;
    });
    m_lutNames.CMvCompactArray<CMvString>::Clear();
    for (CMvString* s : names) m_lutNames.Add(s);
  }
  CMvString n = name;
  n.NormalizePath();
  if (const CMvString* full = m_lutPaths.Find(n)) {
    out = *full;
    return;
  }
  if (n.EndsWith(".cube", false)) {
    const CMvString vlx = n.Left(n.GetLength() - 5) + ".vlx";
    if (const CMvString* full = m_lutPaths.Find(vlx)) {
      out = *full;
      return;
    }
  }
  out = baseFolder.IsEmpty() ? n : MakeAbsolutePath(n, baseFolder);
}

CMvString CMvGlobalSettings::FindLUTFile(const CMvString& name, const CMvString& baseFolder) {
  CMvString out;
  FindLUTFile(out, name, baseFolder);
  return out;
}

void CMvGlobalSettings::ResolveScriptPath(CMvString& out, const CMvString& name) {
  if (!IsAbsolutePath(name)) {
    for (u32 i = 0; i < scriptFolders.GetCount(); ++i) {
      const CMvString candidate = MakeAbsolutePath(name, *scriptFolders.GetAt(i));
      if (FileExists(candidate)) {
        out = candidate;
        return;
      }
    }
  }
  out = name;
}

const CMvCompactArray<CMvString>& CMvGlobalSettings::GetBurnInFiles() {
  if (m_burnInFiles.GetCount() == 0 && burnInFolders.GetCount() > 0) {
    for (u32 i = 0; i < burnInFolders.GetCount(); ++i) {
      CMvString folder = *burnInFolders.GetAt(i);
      folder.NormalizePath();
      if (!IsAbsolutePath(folder)) continue;
      EnsureSlash(folder);
      CMvFileFind find(folder + "*.burnin");
      while (find.FindNext())
        if (!find.IsDirectory()) m_burnInFiles.Add(new CMvString(find.GetFullPath()));
    }
  }
  return m_burnInFiles;
}

const float* CMvGlobalSettings::GetYUVCoefficients() {
  const u32 choice = std::min(3u, m_storage->GetU32("ColorTransforms.YUV.Coefficients", 0));
  return kYUV[choice];
}

double* CMvGlobalSettings::CreateYUVToRGBMatrix() {
  const float* k = GetYUVCoefficients();
  const double kr = k[0], kg = k[1], kb = k[2];
  const double m[12] = {1, 0, 2 * (1 - kr), -(1 - kr),
                        (1 - kr - kb) / kg, -2 * kb * (1 - kb) / kg, -2 * kr * (1 - kr) / kg,
                        (kb * (1 - kb) + kr * (1 - kr)) / kg,
                        1, 2 * (1 - kb), 0, -(1 - kb)};
  double* out = new double[12];
  Tinctor::CopyBlockDispatch(out, m, sizeof m);
  return out;
}

u32 CMvGlobalSettings::GetDataFileKeySeed() {
  return m_storage->GetU32("System.DataFiles.KeySeed", kDefaultKeySeed);
}

bool DecipherDataFile(u8* data, u32& size, const char tag[4]) {
  return ::DecipherDataFile(data, size, tag, CMvGlobalSettings::GetInstance().GetDataFileKeySeed());
}

}  // namespace Tinctor

#include "tinctor/settings/MvLogFile.h"

#include <climits>
#include <cstdio>

#include "os/os_machine.h"
#include "tinctor/foundation/MvArguments.h"
#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/foundation/MvDateTime.h"
#include "tinctor/foundation/MvFile.h"
#include "tinctor/foundation/MvFileSystem.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/foundation/MvSystemMemory.h"
#include "tinctor/storage/MvStorage.h"

CMvLogFile::CMvLogFile(const CMvString& path, u32 maxKiB, bool machineHeader)
    : m_file(nullptr), m_maxKiB(maxKiB), m_path(path), m_open(false), m_machineHeader(machineHeader) {
  m_path.NormalizePath();
}

CMvLogFile::~CMvLogFile() { Close(); }

bool CMvLogFile::Open(bool rotateFirst) {
  CMvMutexLocker hold(&m_lock);
  if (m_open) return true;
  CMvPosixFile* file = new CMvPosixFile();
  bool opened = false;
  try {
    opened = file->Open(m_path, "w");
  } catch (...) {
    opened = false;
  }
  if (!opened) {
    delete file;
    return false;
  }
  m_file = file;
  m_open = true;
  if (rotateFirst) Rotate();
  if (!m_open) return false;
  std::fseek(m_file->GetStream(), 0, SEEK_END);
  Write(m_machineHeader ? BuildMachineHeader().GetText() : "\n");
  Log("MvLog", "LogFile initialized");
  return true;
}

void CMvLogFile::Close() {
  CMvMutexLocker hold(&m_lock);
  if (!m_open) return;
  Log("MvLog", "Closing log file");
  CMvString tail("\n");
  tail += CMvDateTime::Now().FormatLocaleDate();
  tail += "\n";
  Write(tail.GetText());
  m_open = false;
  delete m_file;
  m_file = nullptr;
}

void CMvLogFile::Write(const char* text) {
  CMvMutexLocker hold(&m_lock);
  if (!m_open && !Open(false)) return;
  try {
    std::FILE* f = m_file->GetStream();
    const CMvString t(text ? text : "");
    std::fwrite(t.GetText(), 1, t.GetLength(), f);
    std::fflush(f);
    const long pos = std::ftell(f);
    if (pos > 0 && u64(pos) / 1024 > m_maxKiB) Rotate();
  } catch (...) {
    // The log never reports failure to its caller.
  }
}

void CMvLogFile::Rotate() {
  CMvMutexLocker hold(&m_lock);
  // The closing lines must not start another rotation.
  const u32 saved = m_maxKiB;
  m_maxKiB = UINT_MAX;
  Close();
  m_maxKiB = saved;
  CopyFile(m_path, m_path + ".old", false);
  DeleteFile(m_path);
  Open(false);
}

// ---------------------------------------------------------------------------

namespace {
CMvString Cached(CMvString& slot, bool& done, CMvString (*make)()) {
  if (!done || slot.IsEmpty()) {
    slot = make();
    done = true;
  }
  return slot;
}
}  // namespace

CMvString GetComputerNameText() {
  static CMvString text;
  static bool done = false;
  return Cached(text, done, [] {
    const std::string s = mvos::HostName();
    return CMvString(s.empty() ? "(Unknown)" : s.c_str());
  });
}

CMvString GetDomainNameText() {
  static CMvString text;
  static bool done = false;
  return Cached(text, done, [] {
    const std::string s = mvos::DomainName();
    return CMvString(s.empty() ? "(Unknown)" : s.c_str());
  });
}

CMvString GetUserNameText() {
  static CMvString text;
  static bool done = false;
  return Cached(text, done, [] {
    const std::string s = mvos::UserName();
    return CMvString(s.empty() ? "(Unknown)" : s.c_str());
  });
}

CMvString GetDisplayDeviceText() {
  static CMvString text;
  static bool done = false;
  return Cached(text, done, [] {
    const std::string s = mvos::DisplayDevice();
    return CMvString(s.empty() ? "Display not detectable" : s.c_str());
  });
}

CMvString GetDisplayDriverText(const CMvString& displayIdentifier) {
  static CMvString text;
  static bool done = false;
  (void)displayIdentifier;  // the card found again by its connector
  return Cached(text, done, [] {
    const std::string s = mvos::DisplayDriver();
    return CMvString(s.empty() ? "Driver not detectable" : s.c_str());
  });
}

u64 GetPhysicalMemoryMiB(bool availableToProcess) {
  const u64 bytes = availableToProcess ? GetProcessWorkingSetSize() + GetAvailableMemoryBytes()
                                       : GetInstalledMemoryBytes();
  return bytes >> 20;
}

CMvString BuildMachineHeader() {
  CMvString h;
  h += "Machine:   ";
  h += GetComputerNameText();
  h += " in domain ";
  h += GetDomainNameText();
  h += "\n";
  h += "User:      ";
  h += GetUserNameText();
  h += "\n";
  h += "Mode:      64-Bit\n";
  const CMvString display = GetDisplayDeviceText();
  h += "Display:   ";
  h += display;
  h += "\n";
  const CMvString driver = GetDisplayDriverText(display);
  if (!driver.IsEmpty()) {
    h += "Driver:    ";
    h += driver;
    h += "\n";
  }
  CMvCPUInfo& cpu = CMvCPUInfo::GetInstance();
  CMvString line;
  line.Format("Name: %s\n           Model: %i, Family: %i, Stepping: %i \n           Total Threads: %s\n"
              "           Features: ",
              cpu.brand.GetText(), int(cpu.model), int(cpu.family), int(cpu.stepping),
              cpu.GetThreadCountText().GetText());
  h += "CPU:       ";
  h += line;
  h += cpu.GetFeatureText();
  h += "\n";
  h += "Base path: ";
  h += GetApplicationFolder();
  h += "\n";
  h += "Arguments: ";
  h += JoinArguments(GetProgramArguments());
  h += "\n\n";
  return h;
}

// ---------------------------------------------------------------------------

CMvMacAddresses::CMvMacAddresses() {
  for (const auto& adapter : mvos::NetworkAdapters()) {
    m_addresses.AddTail(new CMvString(adapter.first.c_str()));
    m_descriptions.AddTail(new CMvString(adapter.second.c_str()));
  }
}

CMvMacAddresses::~CMvMacAddresses() {
  m_addresses.Clear();
  m_descriptions.Clear();
}

u32 CMvMacAddresses::GetAddressCount() const { return m_addresses.GetCount(); }

CMvString CMvMacAddresses::GetMACAddress(u32 index) const {
  const CMvString* s = m_addresses.GetAt(index);
  return s ? *s : CMvString();
}

CMvString CMvMacAddresses::GetDescription(u32 index) const {
  const CMvString* s = m_descriptions.GetAt(index);
  return s ? *s : CMvString();
}

void CMvMacAddresses::ExportToStorage(CMvStorage& storage) const {
  for (u32 i = 0; i < GetAddressCount(); ++i) {
    CMvString name;
    name.Format("NetAdapter%i", int(i));
    storage.SetString(name + ".MAC", GetMACAddress(i));
    storage.SetString(name + ".Description", GetDescription(i));
  }
}

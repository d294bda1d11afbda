// CMvLogFile: the engine log in a size-limited text file with a machine
// description at its head and rotation to ".old"; the machine queries of that
// header.
#pragma once

#include "tinctor/foundation/MvDeque.h"
#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/storage/MvLog.h"

class CMvPosixFile;
class CMvStorage;

class CMvLogFile : public CMvLog {
 public:
  // The file is not touched until the first write.
  CMvLogFile(const CMvString& path, u32 maxKiB, bool machineHeader);
  ~CMvLogFile() override;
  CMvLogFile(const CMvLogFile&) = delete;
  CMvLogFile& operator=(const CMvLogFile&) = delete;

  // Opens when needed, writes, flushes, and rotates past the limit. A file
  // that cannot be opened loses the text.
  void Write(const char* text) override;
  virtual void Rotate();

  bool Open(bool rotateFirst);
  void Close();
  bool IsOpen() const { return m_open; }
  const CMvString& GetPath() const { return m_path; }

 private:
  CMvPosixFile* m_file;
  u32 m_maxKiB;
  CMvString m_path;
  bool m_open;
  bool m_machineHeader;
  // Several threads log, and one may rotate meanwhile.
  CMvMutex m_lock;
};

// The header's text: eight lines ending with an empty one.
CMvString BuildMachineHeader();

// Each computed on the first call and kept.
CMvString GetComputerNameText();
CMvString GetDomainNameText();
CMvString GetUserNameText();
CMvString GetDisplayDeviceText();
CMvString GetDisplayDriverText(const CMvString& displayIdentifier);

// false: the installed memory; true: this process's working set plus the
// memory still available. In MiB.
u64 GetPhysicalMemoryMiB(bool availableToProcess);

class CMvMacAddresses {
 public:
  CMvMacAddresses();
  virtual ~CMvMacAddresses();
  CMvMacAddresses(const CMvMacAddresses&) = delete;
  CMvMacAddresses& operator=(const CMvMacAddresses&) = delete;

  u32 GetAddressCount() const;
  CMvString GetMACAddress(u32 index) const;
  CMvString GetDescription(u32 index) const;
  // "NetAdapter<i>.MAC" and "NetAdapter<i>.Description" for every adapter.
  void ExportToStorage(CMvStorage& storage) const;

 private:
  CMvDeque<CMvString> m_addresses;
  CMvDeque<CMvString> m_descriptions;
};

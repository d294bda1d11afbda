// The log file: line format, rotation, machine header against the system's
// own tools, memory against /proc/meminfo.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../foundation/test_folder.h"
#include "os/os_machine.h"
#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/settings/MvLogFile.h"
#include "tinctor/storage/MvStorageXMLFile.h"

namespace {

// A file that is missing or can't be opened reads as an empty string, with no error. The rotation
// test relies on this: its first size check runs before the log file exists and sees 0.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Collects what the command prints on standard output and cuts line feeds and blanks off the end
// only, so the result compares directly with a header field. A command that can't be started gives
// an empty string; the exit status is not looked at.
std::string RunCommand(const char* command) {
  std::string out;
  if (FILE* p = popen(command, "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Lines after the header, without their time stamps.
std::vector<std::string> Messages(const std::string& text) {
  // Keeps a line only if it has " [" and at least one message character behind the channel column.
  // Counted from the blank: one bracket, 15 characters of channel, the closing bracket and a
  // blank, so the message starts at at + 19.
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find(" [");
    // Cutting at at + 1 drops the time stamp and its blank but keeps the bracket, so the expected
    // texts start with "[MvLog]".
    if (at != std::string::npos && line.size() > at + 2 + 15 + 2) lines.push_back(line.substr(at + 1));
  }
  return lines;
}

TEST(LogFile, LinesCarryTheChannelInAFixedColumn) {
  TestFolder dir;
  const std::string path = dir.Path("a.log");
  {
    CMvLogFile log(path.c_str(), 1024, false);
    EXPECT_FALSE(log.IsOpen());  // nothing happens before the first line
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
    // The name has 20 characters and the column holds 15, so the log must cut it to
    // "ChannelNameOfTw". Shorter names are padded after the bracket instead.
    log.Log("ChannelNameOfTwenty!", "value %d", 42);
    // The message brings its own line feed. The log must not add a second one, which the last
    // check of this test looks for.
    log.Log("MvLog", "ends with a line feed\n");
  }
  // The inner scope has ended the log by now, so its closing line is in the file. Four lines are
  // expected: the opening one, the two logged here and the closing one.
  const std::vector<std::string> m = Messages(ReadText(path));
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0], "[MvLog]           LogFile initialized");
  EXPECT_EQ(m[1], "[ChannelNameOfTw] value 42");
  EXPECT_EQ(m[2], "[MvLog]           ends with a line feed");
  EXPECT_EQ(m[3], "[MvLog]           Closing log file");
  const std::string text = ReadText(path);
  EXPECT_EQ(text.rfind("\n", 0), 0u);  // without the header, a single line feed first
  EXPECT_EQ(text.find("line feed\n\n"), std::string::npos);
}

TEST(LogFile, RotatesPastTheLimitWithTheClosingLinesInTheOldCopy) {
  TestFolder dir;
  const std::string path = dir.Path("r.log");
  // The limit of 1 counts in KiB, and whole KiB are what matter: a file of 2,047 bytes still
  // counts as 1 and stays, and 2,048 is the first size past the limit.
  CMvLogFile log(path.c_str(), 1, false);
  // Each line adds a little over 200 bytes, so the loop below stops soon after 1,100 and well
  // short of 2,048. Both loops read the file while the log is open, so each line has to reach the
  // file before Log returns.
  const std::string chunk(200, 'x');
  // Grow the file to between 1,024 and 2,047 bytes: no rotation.
  while (ReadText(path).size() < 1100) log.Log("T", "%s", chunk.c_str());
  // The file only grows until it rotates. A size below this one is therefore the sign of a fresh
  // file, and it ends the second loop.
  const size_t before = ReadText(path).size();
  ASSERT_LT(before, 2048u);
  struct stat st;
  EXPECT_NE(stat((path + ".old").c_str(), &st), 0);
  while (ReadText(path).size() >= before) log.Log("T", "%s", chunk.c_str());
  const std::string old = ReadText(path + ".old");
  EXPECT_GE(old.size(), 2048u);
  EXPECT_NE(old.find("Closing log file"), std::string::npos);
  const std::vector<std::string> fresh = Messages(ReadText(path));
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(fresh[0], "[MvLog]           LogFile initialized");
}

TEST(LogFile, AnUnopenableFileDropsTheLineAndTriesAgain) {
  TestFolder dir;
  // The parent folder doesn't exist yet, so the first attempt to open the file fails.
  const std::string path = dir.Path("missing/x.log");
  CMvLogFile log(path.c_str(), 1024, false);
  log.Log("T", "lost");
  EXPECT_FALSE(log.IsOpen());
  // With the folder in place the same log object must open the file on its next line; the failure
  // before must not be remembered.
  mkdir(dir.Path("missing").c_str(), 0777);
  log.Log("T", "kept");
  EXPECT_TRUE(log.IsOpen());
  const std::string text = ReadText(path);
  EXPECT_EQ(text.find("lost"), std::string::npos);
  EXPECT_NE(text.find("kept"), std::string::npos);
}

// Header labels start in the first column with their colon before column 10, and values start at
// column 11: "CPU:       Name: x" becomes "CPU" with "Name: x". Continuation lines start with a
// blank and are skipped. A labelled line shorter than 11 characters would make substr throw.
std::map<std::string, std::string> HeaderFields(const std::string& header) {
  std::map<std::string, std::string> fields;
  std::istringstream in(header);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos && colon < 10 && line[0] != ' ')
      fields[line.substr(0, colon)] = line.substr(11);
  }
  return fields;
}

// Returns the value from the first processor listed, or an empty string if the field isn't there.
std::string CpuInfoField(const char* name) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0 && line.find(':') != std::string::npos) {
      std::string key = line.substr(0, line.find(':'));
      while (!key.empty() && (key.back() == '\t' || key.back() == ' ')) key.pop_back();
      // The prefix test alone isn't enough: "model" also matches the line "model name", so the key
      // is compared whole once the tabs and blanks before the colon are gone.
      if (key != name) continue;
      std::string v = line.substr(line.find(':') + 1);
      while (!v.empty() && v.front() == ' ') v.erase(0, 1);
      return v;
    }
  }
  return std::string();
}

TEST(MachineHeader, AgreesWithTheSystemsOwnTools) {
  const std::string header = BuildMachineHeader().GetText();
  const auto f = HeaderFields(header);
  EXPECT_EQ(f.at("Machine"), RunCommand("hostname") + " in domain " + GetDomainNameText().GetText());
  EXPECT_EQ(f.at("User"), RunCommand("id -un"));
  EXPECT_EQ(f.at("Mode"), "64-Bit");
  // The brand with its runs of blanks reduced, as the record keeps it.
  std::string brand = CpuInfoField("model name");
  // Each pass removes one blank of a pair and searches again, so a run of three shrinks to two and
  // then to one.
  for (size_t at; (at = brand.find("  ")) != std::string::npos;) brand.erase(at, 1);
  EXPECT_EQ(f.at("CPU"), "Name: " + brand);
  CMvCPUInfo& cpu = CMvCPUInfo::GetInstance();
  char expected[200];
  // The record has a blank between the stepping and the line feed, and the search is for the exact
  // text.
  std::snprintf(expected, sizeof expected, "           Model: %s, Family: %s, Stepping: %s \n",
                CpuInfoField("model").c_str(), CpuInfoField("cpu family").c_str(),
                CpuInfoField("stepping").c_str());
  EXPECT_NE(header.find(expected), std::string::npos) << header;
  EXPECT_NE(header.find(std::string("           Features: ") + cpu.GetFeatureText().GetText() + "\n"),
            std::string::npos);
  // The machine's online processors, not the ones this process may use (nproc
  // gives those, and CI pins the suite to fewer).
  EXPECT_NE(header.find("           Total Threads: " + RunCommand("getconf _NPROCESSORS_ONLN") + "\n"),
            std::string::npos);
  EXPECT_EQ(header.substr(header.size() - 2), "\n\n");
  EXPECT_NE(header.find("\nArguments: "), std::string::npos);
}

TEST(MachineHeader, RestrictedFeaturesAreTheOnesListed) {
  CMvCPUInfo& cpu = CMvCPUInfo::GetInstance();
  // The CPU info is one instance shared by the whole program. The detected set is kept here and
  // put back at the end, or later tests would see the reduced one. The checks between are EXPECT,
  // not ASSERT, so a failure still reaches the restore.
  const CMvString all = cpu.GetDetectedFeatureText();
  cpu.RestrictFeatures("SSE2 SSSE3");
  cpu.OverrideFeatures("SSE2 SSSE3");
  const std::string header = BuildMachineHeader().GetText();
  EXPECT_NE(header.find(std::string("Features: ") + cpu.GetFeatureText().GetText() + "\n"), std::string::npos);
  EXPECT_EQ(header.find("AVX"), std::string::npos);
  cpu.RestrictFeatures(all);
  cpu.OverrideFeatures(all);
}

TEST(MachineHeader, HeadlessDisplayAndAFakeCard) {
  TestFolder dir;
  // An empty folder stands for a system without cards and gives empty strings; the header turns
  // that into its "not detectable" texts.
  EXPECT_EQ(mvos::DisplayDevice(dir.Root()), "");
  EXPECT_EQ(mvos::DisplayDriver(dir.Root()), "");
  struct stat st;
  // BuildMachineHeader takes no folder and reads the real system, so its texts can be checked only
  // on a machine without this folder.
  if (stat("/sys/class/drm", &st) != 0) {
    const std::string header = BuildMachineHeader().GetText();
    EXPECT_NE(header.find("Display:   Display not detectable\n"), std::string::npos);
    EXPECT_NE(header.find("Driver:    Driver not detectable\n"), std::string::npos);
  }
  // card1 connected, card0 not: card1 is named.
  for (const char* d : {"card0", "card0-HDMI-A-1", "card1", "card1-DP-1", "card1/device"})
    mkdir(dir.Path(d).c_str(), 0777);
  std::ofstream(dir.Path("card0-HDMI-A-1/status")) << "disconnected\n";
  std::ofstream(dir.Path("card1-DP-1/status")) << "connected\n";
  // The ids are written as the kernel gives them, with "0x" and in lower case. The expected name
  // has them without the prefix and in upper case.
  std::ofstream(dir.Path("card1/device/vendor")) << "0x10de\n";
  std::ofstream(dir.Path("card1/device/device")) << "0x1b80\n";
  EXPECT_EQ(mvos::DisplayDevice(dir.Root()), "PCI\\VEN_10DE&DEV_1B80");
}

TEST(Memory, InstalledMemoryAgreesWithProcMeminfo) {
  std::ifstream in("/proc/meminfo");
  std::string key;
  unsigned long long kb = 0;
  std::string unit;
  // Reads the file as triples of name, number and unit and stops with kb holding the total.
  while (in >> key >> kb >> unit)
    if (key == "MemTotal:") break;
  ASSERT_GT(kb, 0u);
  // The file counts in KiB and the function in MiB, rounded down: 16,303,428 gives 15,921.
  EXPECT_EQ(GetPhysicalMemoryMiB(false), u64(kb) >> 10);
  const u64 available = GetPhysicalMemoryMiB(true);
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, GetPhysicalMemoryMiB(false) + 1);
}

TEST(MacAddresses, ListTheAdaptersAndExportThem) {
  CMvMacAddresses macs;
  // A machine without adapters skips this loop, and the checks after it still hold with a count of
  // 0.
  for (u32 i = 0; i < macs.GetAddressCount(); ++i) {
    const std::string mac = macs.GetMACAddress(i).GetText();
    // Six pairs of digits and five separators make 17 characters.
    EXPECT_EQ(mac.size(), 17u);
    const std::string name = macs.GetDescription(i).GetText();
    // The description has to be the interface's name, as it forms the path here. The system writes
    // the address in lower case, so it is raised before the comparison.
    EXPECT_EQ(mac, [&] {
      std::string s = RunCommand(("cat /sys/class/net/" + name + "/address").c_str());
      for (char& c : s) c = char(toupper(c));
      return s;
    }());
  }
  // The index just past the last adapter is a legal call and gives an empty string.
  EXPECT_EQ(macs.GetMACAddress(macs.GetAddressCount()), CMvString());
  // Two texts per adapter, numbered from 0, and nothing beyond the count.
  CMvString text;
  CMvStorageXMLFile storage(&text, "values", true);
  macs.ExportToStorage(storage);
  EXPECT_EQ(storage.GetValueCount(), 2 * macs.GetAddressCount());
  for (u32 i = 0; i < macs.GetAddressCount(); ++i) {
    const std::string key = "NetAdapter" + std::to_string(i);
    EXPECT_EQ(storage.GetString((key + ".MAC").c_str(), "-"), macs.GetMACAddress(i)) << key;
    EXPECT_EQ(storage.GetString((key + ".Description").c_str(), "-"), macs.GetDescription(i)) << key;
  }
  // Getting the default "-" back shows that no key was written for the index after the last
  // adapter.
  const std::string past = "NetAdapter" + std::to_string(macs.GetAddressCount()) + ".MAC";
  EXPECT_EQ(storage.GetString(past.c_str(), "-"), CMvString("-"));
}

}  // namespace

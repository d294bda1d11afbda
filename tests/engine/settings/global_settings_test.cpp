// The global settings over temporary application and user folders.
#include <gtest/gtest.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../foundation/test_folder.h"
#include "testing/MvDataFileTesting.h"
#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/foundation/MvFileSystem.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/settings/MvLogFile.h"

namespace {

using Tinctor::CMvGlobalSettings;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& text) {
  const std::string folder = path.substr(0, path.rfind('/'));
  CreateFolderPath(folder.c_str());
  std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class Settings : public ::testing::Test {
 protected:
  TestFolder dir;
  std::string app, user;
  void SetUp() override {
    app = dir.Path("app/");
    user = dir.Path("user/");
    CreateFolderPath(app.c_str());
    CreateFolderPath(user.c_str());
  }
  std::string SettingsFile() const { return user + "settings/User_Settings.xml"; }
  std::string LogText() const { return ReadText(user + "logs/Tinctor.log"); }
};

TEST_F(Settings, WithoutAFileDefaultsAreUsedAndTheFolderIsMade) {
  {
    CMvGlobalSettings s(app.c_str(), user.c_str());
    EXPECT_TRUE(Exists(user + "settings"));
    EXPECT_EQ(s.GetStorage()->GetValueCount(), 0u);
    EXPECT_EQ(s.GetDataFileKeySeed(), 981229201u);
    EXPECT_EQ(s.GetEngineFolder(), CMvString((app + "Tinctor/").c_str()));
    EXPECT_EQ(s.jobsFolder, CMvString((user + "jobs").c_str()));
    EXPECT_EQ(s.settingsFolder, CMvString((user + "settings/").c_str()));
    EXPECT_EQ(s.dictionaryFolder, CMvString((app + "resources/dict/").c_str()));
    const float* k = s.GetYUVCoefficients();
    EXPECT_FLOAT_EQ(k[0], 0.299f);
  }
  const std::string log = LogText();
  EXPECT_NE(log.find("[GlobalSettings]  Loading user settings from " + SettingsFile()), std::string::npos);
  EXPECT_NE(log.find("[GlobalSettings]  Failed to load user settings, using default values."), std::string::npos);
  EXPECT_NE(log.find("[GlobalSettings]  Last object UID: 0x"), std::string::npos);
  EXPECT_EQ(log.find("Damaged"), std::string::npos);
  EXPECT_TRUE(Exists(SettingsFile()));  // saved at exit
}

TEST_F(Settings, SavedAtExitAndReloaded) {
  {
    CMvGlobalSettings s(app.c_str(), user.c_str());
    s.GetStorage()->SetU32("ColorTransforms.YUV.Coefficients", 9);
    s.GetStorage()->SetString("Some.Text", "a <b> & \"c\"");
    EXPECT_TRUE(s.SetProjectPath("/projects/one/"));
    EXPECT_FALSE(s.SetProjectPath("/Projects/ONE"));
    EXPECT_EQ(s.GetProjectFolder(), CMvString("/projects/one/"));
  }
  CMvGlobalSettings s(app.c_str(), user.c_str());
  EXPECT_EQ(s.GetStorage()->GetString("Some.Text", ""), CMvString("a <b> & \"c\""));
  EXPECT_EQ(s.GetStorage()->GetString("Timeline.ProjectPath", ""), CMvString("/Projects/ONE"));
  // 9 is taken as 3: the fourth row.
  const float* k = s.GetYUVCoefficients();
  EXPECT_FLOAT_EQ(k[0], 0.3f);
  EXPECT_FLOAT_EQ(k[1], 0.59f);
  EXPECT_FLOAT_EQ(k[2], 0.11f);
  double* m = s.CreateYUVToRGBMatrix();
  EXPECT_DOUBLE_EQ(m[2], 2 * (1 - double(0.3f)));
  EXPECT_DOUBLE_EQ(m[9], 2 * (1 - double(0.11f)));
  // Y = 1, Cb = Cr = 0.5 is white in every row.
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[4 * r] + 0.5 * m[4 * r + 1] + 0.5 * m[4 * r + 2] + m[4 * r + 3], 1.0, 1e-6);
  delete[] m;
}

TEST_F(Settings, ADamagedFileSurvivesAsBad) {
  Write(SettingsFile(), "<values><A>\"1\"</A><broken");
  {
    CMvGlobalSettings s(app.c_str(), user.c_str());
    EXPECT_EQ(s.GetStorage()->GetValueCount(), 0u);
    s.GetStorage()->SetU32("After", 7);
  }
  EXPECT_EQ(ReadText(SettingsFile() + ".bad"), "<values><A>\"1\"</A><broken");
  EXPECT_NE(LogText().find("Damaged user settings kept as " + SettingsFile() + ".bad"), std::string::npos);
  CMvGlobalSettings s(app.c_str(), user.c_str());
  EXPECT_EQ(s.GetStorage()->GetU32("After", 0), 7u);
}

// A file the user cannot read is neither taken for missing nor replaced at
// exit. Root reads anything, so the settings are built by a child that has
// given up root for nobody.
TEST_F(Settings, AnUnreadableFileIsNeverOverwritten) {
  const std::string content = "<values><Kept>\"1\"</Kept></values>";
  Write(SettingsFile(), content);
  ASSERT_EQ(chmod(SettingsFile().c_str(), 0), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0) {
      const std::string root = dir.Root();
      const int chowned = nftw(root.c_str(), [](const char* p, const struct stat*, int, struct FTW*) {
        return chown(p, 65534, 65534);
      }, 16, FTW_PHYS);
      if (chowned != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    }
    if (access(SettingsFile().c_str(), R_OK) == 0) _exit(11);
    {
      CMvGlobalSettings s(app.c_str(), user.c_str());
      s.GetStorage()->SetU32("Written.AtExit", 5);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 10 || WEXITSTATUS(status) == 11)
    GTEST_SKIP() << "cannot make a file unreadable here (no unprivileged user to run as)";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadText(SettingsFile()), content);
  EXPECT_FALSE(Exists(SettingsFile() + ".bad"));
  const std::string log = LogText();
  EXPECT_NE(log.find("Failed to load user settings"), std::string::npos);
  EXPECT_NE(log.find("User settings " + SettingsFile() + " cannot be read; they will not be saved."),
            std::string::npos);
}

TEST_F(Settings, KeySeedAndTextBinding) {
  Write(SettingsFile(), "<values>\n<System>\n<DataFiles>\n<KeySeed>\"12345\"</KeySeed>\n</DataFiles>\n</System>\n</values>\n");
  CMvGlobalSettings s(app.c_str(), user.c_str());
  EXPECT_EQ(s.GetDataFileKeySeed(), 12345u);
  CMvString text;
  ASSERT_TRUE(s.Save(&text));
  EXPECT_TRUE(text.Contains("12345"));
  CMvString other("<values><X>\"5\"</X></values>");
  ASSERT_TRUE(s.Load(&other));
  EXPECT_EQ(s.GetStorage()->GetU32("X", 0), 5u);
}

TEST_F(Settings, ProcessorFeaturesAreRestrictedAndSomeAlwaysOff) {
  Write(SettingsFile(), "<values><System><CPU><Features>\"SSE2 ssse3 AVX2 SSE4.2 AES POPCNT\"</Features></CPU></System></values>");
  CMvCPUInfo& cpu = CMvCPUInfo::GetInstance();
  const CMvString all = cpu.GetDetectedFeatureText();
  {
    CMvGlobalSettings s(app.c_str(), user.c_str());
    for (u32 set = 0; set < 2; ++set)
      for (u32 f = 0; f < 20; ++f) {
        const bool named = f == Tinctor::kCpuSSE2 || f == Tinctor::kCpuSSSE3 || f == Tinctor::kCpuAVX2;
        const u8 want = named ? cpu.detectedFeatures[set][f] : 0;
        EXPECT_EQ(cpu.effectiveFeatures[set][f], want) << CMvCPUInfo::GetFeatureName(i32(f)).GetText();
      }
  }
  const std::string log = LogText();
  EXPECT_NE(log.find("CPU feature override option(s) specified"), std::string::npos);
  EXPECT_NE(log.find("  Features: "), std::string::npos);
  cpu.RestrictFeatures(all);
  cpu.OverrideFeatures(all);
}

TEST_F(Settings, UserPresetsWinOverTheApplications) {
  Write(user + "settings/Crop.vkps", "user");
  CMvGlobalSettings s(app.c_str(), user.c_str());
  EXPECT_EQ(s.cropPresets, CMvString((user + "settings/Crop.vkps").c_str()));
  EXPECT_EQ(s.zoomSteps, CMvString((app + "settings/ZoomSteps.vkps").c_str()));  // whether or not it exists
  EXPECT_EQ(s.defaultLook, CMvString((app + "settings/Default.look").c_str()));
}

TEST_F(Settings, FolderListsAndScriptPaths) {
  Write(app + "scripts/tool.py", "x");
  CMvGlobalSettings s(app.c_str(), user.c_str());
  ASSERT_EQ(s.scriptFolders.GetCount(), 2u);
  EXPECT_EQ(*s.scriptFolders.GetAt(0), CMvString((user + "scripts").c_str()));
  EXPECT_EQ(*s.scriptFolders.GetAt(1), CMvString((app + "scripts/").c_str()));
  CMvString out;
  s.ResolveScriptPath(out, "tool.py");
  EXPECT_EQ(out, CMvString((app + "scripts/tool.py").c_str()));
  s.ResolveScriptPath(out, "missing.py");
  EXPECT_EQ(out, CMvString("missing.py"));
  s.ResolveScriptPath(out, "/abs/x.py");
  EXPECT_EQ(out, CMvString("/abs/x.py"));
}

TEST_F(Settings, BurnInFilesAreListedOnce) {
  Write(user + "settings/burn-in/a.burnin", "1");
  Write(app + "settings/burn-in/b.burnin", "1");
  Write(app + "settings/burn-in/c.txt", "1");
  CMvGlobalSettings s(app.c_str(), user.c_str());
  const auto& files = s.GetBurnInFiles();
  ASSERT_EQ(files.GetCount(), 2u);
  EXPECT_EQ(*files.GetAt(0), CMvString((user + "settings/burn-in/a.burnin").c_str()));
  Write(app + "settings/burn-in/d.burnin", "1");
  EXPECT_EQ(s.GetBurnInFiles().GetCount(), 2u);
}

TEST_F(Settings, StereoNamesLongerFirst) {
  Write(app + "settings/StereoNaming.vkps", "L R\r\n\r\nLeft\tRight\nonlyone\n _l   _r \n");
  CMvGlobalSettings s(app.c_str(), user.c_str());
  std::vector<std::pair<std::string, std::string>> pairs;
  for (CMvListNode* n = s.stereoNames.GetHeadPosition(); n; n = n->next) {
    const auto* p = CMvList<CMvGlobalSettings::SStereoNaming>::ItemOf(n);
    pairs.emplace_back(p->left.GetText(), p->right.GetText());
  }
  const std::vector<std::pair<std::string, std::string>> expected = {{"Left", "Right"}, {"L", "R"}, {"_l", "_r"}};
  EXPECT_EQ(pairs, expected);
}

TEST_F(Settings, LUTLookup) {
  const std::string first = dir.Path("luts1/"), second = dir.Path("luts2/");
  Write(first + "show.cube", "1");
  Write(first + "sub/deep/grade.vlx", "1");
  Write(second + "show.cube", "2");
  Write(second + "other.3dl", "2");
  Write(app + "Tinctor/LUTs/app.cube", "3");
  Write(SettingsFile(), "<values><ColorTransforms><LUTPath1>\"" + first + "\"</LUTPath1><LUTPath2>\"" + second +
                            "\"</LUTPath2></ColorTransforms></values>");
  CMvGlobalSettings s(app.c_str(), user.c_str());
  EXPECT_EQ(s.FindLUTFile("show.cube"), CMvString((first + "show.cube").c_str()));  // the earlier folder wins
  EXPECT_EQ(s.FindLUTFile("SHOW.CUBE"), CMvString((first + "show.cube").c_str()));
  EXPECT_EQ(s.FindLUTFile("grade.cube"), CMvString((first + "sub/deep/grade.vlx").c_str()));
  EXPECT_EQ(s.FindLUTFile("other.3dl"), CMvString((second + "other.3dl").c_str()));
  EXPECT_EQ(s.FindLUTFile("app.cube"), CMvString((app + "Tinctor/LUTs/app.cube").c_str()));
  EXPECT_EQ(s.FindLUTFile("x/../none.cube"), CMvString("none.cube"));
  EXPECT_EQ(s.FindLUTFile("none.cube", "/base"), CMvString("/base/none.cube"));
  const auto& names = s.GetLUTNames();
  ASSERT_EQ(names.GetCount(), 4u);
  EXPECT_EQ(*names.GetAt(0), CMvString("app.cube"));
  EXPECT_EQ(*names.GetAt(3), CMvString("show.cube"));
  // A new file is seen only after the cache is cleared.
  Write(second + "new.cube", "2");
  EXPECT_EQ(s.FindLUTFile("new.cube"), CMvString("new.cube"));
  s.ClearLUTCache();
  EXPECT_EQ(s.FindLUTFile("new.cube"), CMvString((second + "new.cube").c_str()));
}

// Entries are taken in search order, a sub-folder where it is met: "a/" comes
// before the folder's own "x.cube", and the folder's "y.cube" before "z/".
TEST_F(Settings, LUTScanTakesEntriesInSearchOrder) {
  const std::string root = dir.Path("luts/");
  Write(root + "a/x.cube", "1");
  Write(root + "x.cube", "1");
  Write(root + "y.cube", "1");
  Write(root + "z/y.cube", "1");
  Write(SettingsFile(), "<values><ColorTransforms><LUTPath1>\"" + root + "\"</LUTPath1></ColorTransforms></values>");
  CMvGlobalSettings s(app.c_str(), user.c_str());
  EXPECT_EQ(s.FindLUTFile("x.cube"), CMvString((root + "a/x.cube").c_str()));
  EXPECT_EQ(s.FindLUTFile("y.cube"), CMvString((root + "y.cube").c_str()));
}

// Two links back to the root: a scan that followed them would branch at every
// level (the kernel's 40-link limit ends one link, not two). Each folder is
// scanned once. Run in a child so that a scan that never ends fails here
// instead of hanging the run.
TEST_F(Settings, LinksBackToTheRootAreScannedOnce) {
  const std::string root = dir.Path("luts/");
  Write(root + "top.cube", "1");
  Write(root + "sub/deep.cube", "1");
  ASSERT_EQ(symlink(root.c_str(), (root + "sub/up1").c_str()), 0);
  ASSERT_EQ(symlink(root.c_str(), (root + "sub/up2").c_str()), 0);
  Write(SettingsFile(), "<values><ColorTransforms><LUTPath1>\"" + root + "\"</LUTPath1></ColorTransforms></values>");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CMvGlobalSettings s(app.c_str(), user.c_str());
    const bool ok = s.FindLUTFile("deep.cube") == CMvString((root + "sub/deep.cube").c_str()) &&
                    s.FindLUTFile("top.cube") == CMvString((root + "top.cube").c_str()) &&
                    s.GetLUTNames().GetCount() == 2;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  pid_t done = 0;
  for (int tenths = 0; tenths < 1200 && (done = waitpid(child, &status, WNOHANG)) == 0; ++tenths) usleep(100000);
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the scan did not end in two minutes";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Real folders deeper than 32 levels below a root are not scanned.
TEST_F(Settings, LUTScanEndsThirtyTwoLevelsDown) {
  const std::string root = dir.Path("luts/");
  std::string folder = root;
  for (int level = 1; level <= 33; ++level) {
    folder += "d" + std::to_string(level) + "/";
    Write(folder + "at" + std::to_string(level) + ".cube", "1");
  }
  Write(SettingsFile(), "<values><ColorTransforms><LUTPath1>\"" + root + "\"</LUTPath1></ColorTransforms></values>");
  CMvGlobalSettings s(app.c_str(), user.c_str());
  EXPECT_NE(s.FindLUTFile("at32.cube"), CMvString("at32.cube"));
  EXPECT_EQ(s.FindLUTFile("at33.cube"), CMvString("at33.cube"));
  EXPECT_EQ(s.GetLUTNames().GetCount(), 32u);
}

TEST_F(Settings, TheProcessInstanceSavesAtExit) {
  Write(SettingsFile(), "<values><System><DataFiles><KeySeed>\"4242\"</KeySeed></DataFiles></System></values>");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("TINCTOR_USER_FOLDER", user.c_str(), 1);
    setenv("TINCTOR_APP_FOLDER", app.c_str(), 1);
    CMvGlobalSettings::GetInstance().GetStorage()->SetU32("Written.AtExit", 77);
    GetEngineLog()->Log("Child", "through the hook");
    // Data files decipher with the seed of the settings.
    const std::vector<u8> content(32, 0x5A);
    std::vector<u8> file = EncipherDataFile(content, "MVTP", 4242);
    u32 size = u32(file.size());
    const bool ok = Tinctor::DecipherDataFile(file.data(), size, "MVTP") && size == 32 &&
                    std::vector<u8>(file.begin(), file.begin() + 32) == content;
    std::exit(ok ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(ReadText(SettingsFile()).find("77"), std::string::npos);
  EXPECT_NE(LogText().find("[Child]           through the hook"), std::string::npos);
}

}  // namespace

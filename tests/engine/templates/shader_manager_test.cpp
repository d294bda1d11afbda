// The shader manager over temporary folders. The manager is made once per
// process (the first call wins), so every case runs in a child process of
// its own and reports what it found wrong.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "template_support.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/templates/MvShaderManager.h"

namespace fs = std::filesystem;

namespace {

// Runs check in a child process; its text (empty when all is well) comes back.
template <class F>
std::string InChild(F&& check) {
  // The child's findings travel through this pipe. A gtest failure raised in the child would not
  // reach the parent's results, so a check returns text instead of using EXPECT.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    const std::string problems = check();
    if (!problems.empty() && write(pipeFds[1], problems.data(), problems.size()) < 0) _exit(3);
    // _exit skips destructors and exit handlers, so the child neither deletes the temporary folder
    // the parent still owns nor goes on to run the remaining tests.
    _exit(problems.empty() ? 0 : 1);
  }
  // Without this the parent would hold a write end itself, and the read loop would never see the
  // end of the pipe.
  close(pipeFds[1]);
  std::string out;
  char buffer[512];
  // The pipe is drained before waitpid: a child with more text than the pipe can hold blocks in
  // write until someone reads.
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal, as after a crash, counts as a failure even if it wrote nothing.
  if (!WIFEXITED(status)) return "child did not exit: " + out;
  if (WEXITSTATUS(status) != 0 && out.empty()) return "child failed";
  return out;
}

// Each test gets a fresh folder holding a shader root and a settings folder. The forked child
// works on a copy of the parent's memory, so the manager it makes dies with it and the next test
// starts without one.
class ShaderManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty path the folders below would be created at the root of the file system.
    ASSERT_FALSE(folder_.Path().empty());
    root_ = folder_.Path() + "/Shaders/";
    settings_ = folder_.Path() + "/settings";
    fs::create_directories(root_);
    fs::create_directories(settings_);
    // Both variables are set before the fork, so the child inherits them and finds its settings
    // inside the test's folder.
    setenv("TINCTOR_APP_FOLDER", settings_.c_str(), 1);
    setenv("TINCTOR_USER_FOLDER", settings_.c_str(), 1);
  }
  void Write(const std::string& relative, const std::string& bytes) {
    const fs::path p = fs::path(root_) / relative;
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // manager scans the folder.
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  // Four tag bytes, then the enciphered body. The strings are built by length, so zero bytes in
  // the body survive; the tag must have at least four characters.
  std::string Enciphered(const char* tag, const std::string& plain) {
    const u32 seed = 981229201u;  // the settings' default key seed
    const std::vector<u8> body = template_test::Encipher(folder_.Path(), plain, seed);
    return std::string(tag, 4) + std::string(body.begin(), body.end());
  }

  lookup_test::CTempFolder folder_;
  std::string root_, settings_;
};

// When the texts differ, got is evaluated again for the message. The macro expands to a bare if,
// so an else must not follow it.
#define CHECK_EQ_TEXT(problems, got, want) \
  if (std::string(got) != std::string(want)) problems << #got << " = \"" << (got) << "\", want \"" << (want) << "\"\n"

TEST_F(ShaderManager, GroupListedLastWinsAndRootFilesAreIgnored) {
  Write("Alpha/grade.mvtp", "<shader name=alpha>");
  Write("Beta/Grade.mvtp", "<shader name=beta>");
  Write("root.mvtp", "<shader name=root>");
  Write("Base/Primary.MVTP", "<shader name=p>");
  Write("Legacy/Old.mvtp", "old");
  Write("Montara Color/Mc.mvtp", "mc");
  Write("Beta/notes.txt", "not a shader");
  EXPECT_EQ(InChild([&] {
              std::ostringstream problems;
              CMvShaderManager* m = CMvShaderManager::GetInstance(root_.c_str());
              CMvShaderTemplate* t = m->FindTemplate("GRADE");
              if (!t) return std::string("grade not found");
              CHECK_EQ_TEXT(problems, static_cast<const char*>(t->GetText()), "<shader name=beta>");
              CHECK_EQ_TEXT(problems, static_cast<const char*>(t->GetGroup()), "Beta");
              if (m->FindTemplate("root")) problems << "a root file was registered\n";
              // Six .mvtp files are written. The one in the root is ignored and the two grades
              // share a name, since names ignore case, which leaves 4.
              if (m->GetTemplateCount() != 4) problems << "templates: " << m->GetTemplateCount() << "\n";
              CMvShaderTemplate* p = m->FindTemplate("primary");
              if (!p || !p->IsBase() || p->IsLegacy()) problems << "Base flags\n";
              if (!m->FindTemplate("old")->IsLegacy() || !m->FindTemplate("MC")->IsLegacy()) problems << "legacy\n";
              return problems.str();
            }),
            "");
}

TEST_F(ShaderManager, FirstCallWins) {
  Write("One/a.mvtp", "a");
  // A scan that takes a while keeps the threads' first calls overlapping.
  for (int i = 0; i < 400; ++i) Write("Many" + std::to_string(i % 20) + "/t" + std::to_string(i) + ".mvtp", "t");
  // This folder lies beside root_ and not under it, so a scan of root_ cannot meet b.
  const std::string other = folder_.Path() + "/Other/";
  fs::create_directories(other + "Two");
  std::ofstream(other + "Two/b.mvtp") << "b";
  EXPECT_EQ(InChild([&] {
              std::ostringstream problems;
              // Many threads at once: one manager, made once.
              std::atomic<int> ready{0};
              std::vector<std::thread> threads;
              // One slot per thread, sized before any thread starts, so they write without a lock.
              // The slots are read after the joins.
              std::vector<CMvShaderManager*> seen(16, nullptr);
              for (int i = 0; i < 16; ++i)
                threads.emplace_back([&, i] {
                  ++ready;
                  // Each thread spins here until all 16 have arrived, so that their calls to
                  // GetInstance start as close together as possible.
                  while (ready.load() < 16) {
                  }
                  seen[size_t(i)] = CMvShaderManager::GetInstance(i % 2 ? root_.c_str() : other.c_str());
                });
              for (auto& t : threads) t.join();
              for (CMvShaderManager* m : seen)
                if (m != seen[0]) problems << "two managers\n";
              CMvShaderManager* first = seen[0];
              if (CMvShaderManager::GetInstance("/nowhere/") != first) problems << "a later call made another\n";
              const bool overRoot = first->FindTemplate("a") != nullptr;
              const bool overOther = first->FindTemplate("b") != nullptr;
              // Either folder may win the race, so exactly one of a and b has to be there; both or
              // neither is wrong.
              if (overRoot == overOther) problems << "the manager is not over one of the folders\n";
              return problems.str();
            }),
            "");
}

// The first four bytes decide how a file is read. A tagged body is deciphered, a file that is only
// the tag keeps it as its text, a tag with 17 bytes after it gives an empty text, and other bytes
// are taken as they are. For a shader name with both extensions the .afp is taken before the .nfp.
TEST_F(ShaderManager, EncipheredAndShortFiles) {
  const std::string grade = "<shader name=grade passes=\"MORVEK.Primary\">\n<slider name=s default=2>\n";
  const std::string program = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";
  Write("G/enciphered.mvtp", Enciphered("MVTP", grade));
  Write("G/tagonly.mvtp", "MVTP");
  Write("G/partial.mvtp", "MVTP" + std::string(17, 'x'));
  Write("G/plain.mvtp", "MVTx plain");
  Write("G/empty.mvtp", "");
  Write("G/prog.afp", Enciphered("MVFP", program));
  Write("G/prog.nfp", "not read: the .afp is there");
  Write("G/only.nfp", "nv program");
  Write("G/short.afp", "MVFP");
  EXPECT_EQ(InChild([&] {
              std::ostringstream problems;
              CMvShaderManager* m = CMvShaderManager::GetInstance(root_.c_str());
              const struct {
                const char* name;
                std::string text;
              } templates[] = {{"Enciphered", grade}, {"tagonly", "MVTP"}, {"PARTIAL", ""},
                               {"plain", "MVTx plain"}, {"empty", ""}};
              for (const auto& t : templates) {
                CMvShaderTemplate* f = m->FindTemplate(t.name);
                if (!f) {
                  problems << t.name << " not found\n";
                  continue;
                }
                CHECK_EQ_TEXT(problems, static_cast<const char*>(f->GetText()), t.text);
              }
              // The three are prog, only and short; the two prog files make one shader.
              if (m->GetShaderCount() != 3) problems << "shaders: " << m->GetShaderCount() << "\n";
              CMvShader* prog = m->FindShader("PROG");
              if (!prog) return problems.str() + "prog not found";
              CHECK_EQ_TEXT(problems, static_cast<const char*>(prog->GetText()), program);
              CMvShader* only = m->FindShader("only");
              if (!only) return problems.str() + "only not found";
              CHECK_EQ_TEXT(problems, static_cast<const char*>(only->GetText()), "nv program");
              CHECK_EQ_TEXT(problems, static_cast<const char*>(m->FindShader("short")->GetText()), "MVFP");
              return problems.str();
            }),
            "");
}

TEST_F(ShaderManager, TextsAreCopiesAndFlushRereads) {
  Write("G/t.mvtp", "first");
  EXPECT_EQ(InChild([&] {
              std::ostringstream problems;
              CMvShaderManager* m = CMvShaderManager::GetInstance(root_.c_str());
              CMvShaderTemplate* t = m->FindTemplate("t");
              if (!t) return std::string("t not found");
              // Whether GetText returns a value or a reference, held must still read "first" after
              // the flush.
              const auto& held = t->GetText();
              Write("G/t.mvtp", "second");
              CHECK_EQ_TEXT(problems, static_cast<const char*>(t->GetText()), "first");  // cached
              m->FlushTexts();
              CHECK_EQ_TEXT(problems, static_cast<const char*>(held), "first");  // a flush leaves a held text
              CHECK_EQ_TEXT(problems, static_cast<const char*>(t->GetText()), "second");
              return problems.str();
            }),
            "");
}

// A folder that does not exist gives an empty manager, not a null one.
TEST_F(ShaderManager, MissingFolder) {
  EXPECT_EQ(InChild([&] {
              CMvShaderManager* m = CMvShaderManager::GetInstance((root_ + "absent/").c_str());
              if (m->GetTemplateCount() || m->GetShaderCount() || m->FindTemplate("x")) return std::string("found");
              return std::string();
            }),
            "");
}

// Without a folder the engine folder of the settings is scanned.
TEST_F(ShaderManager, EngineFolderByDefault) {
  // The settings folder comes from the environment set in SetUp, and the engine folder is its
  // Tinctor subfolder.
  fs::create_directories(settings_ + "/Tinctor/Base");
  std::ofstream(settings_ + "/Tinctor/Base/Mine.mvtp") << "mine";
  EXPECT_EQ(InChild([&] {
              CMvShaderManager* m = CMvShaderManager::GetInstance();
              CMvShaderTemplate* t = m->FindTemplate("mine");
              if (!t) return std::string("not found under ") + static_cast<const char*>(m->GetFolder());
              return std::string(static_cast<const char*>(t->GetText())) == "mine" ? std::string() : "text";
            }),
            "");
}

}  // namespace

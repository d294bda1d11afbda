// The module's seams for test programs: each answers what a test set through
// BrindleTesting.h, else what the shipped ModuleSeams.cpp answers. One object, so that a
// program using any setter gets every seam from here.
#include "BrindleTesting.h"

#include <atomic>
#include <mutex>

#include "ModuleSeams.h"
#include "Preferences.h"

namespace {

std::atomic<bool> gForceBuffered{false};
std::atomic<uint32_t> gForcedSectorSize{0};
std::atomic<bool> gRefuseRenameNoReplace{false};
std::atomic<bool> gRefuseLink{false};
std::atomic<bool> gRefuseCopyFileRange{false};
std::atomic<const std::string*> gLayoutScript{nullptr};

// A chosen library name with the serial number of the choice (0: none made yet).
struct LibraryChoice {
    std::mutex mutex;
    std::string name;
    uint32_t serial = 0;

    void Set(const char* n) {
        std::lock_guard<std::mutex> lock(mutex);
        name = n != nullptr ? n : "";
        ++serial;
    }
    uint32_t Get(std::string& out) {
        std::lock_guard<std::mutex> lock(mutex);
        out = name;
        return serial;
    }
};

LibraryChoice& OpenCLChoice() {
    static LibraryChoice choice;
    return choice;
}
LibraryChoice& CudaChoice() {
    static LibraryChoice choice;
    return choice;
}

}  // namespace

namespace osreader {
void TestHooks::ForceBuffered(bool on) { gForceBuffered.store(on); }
void TestHooks::ForceSectorSize(uint32_t sectorSize) { gForcedSectorSize.store(sectorSize); }
bool TestHooks::Buffered() { return gForceBuffered.load(); }
uint32_t TestHooks::SectorSize() { return gForcedSectorSize.load(); }

bool seam::ForceBuffered() { return gForceBuffered.load(); }
uint32_t seam::ForcedSectorSize() { return gForcedSectorSize.load(); }
}  // namespace osreader

namespace os {
void OsServicesTestHooks::RefuseRenameNoReplace(bool on) { gRefuseRenameNoReplace.store(on); }
void OsServicesTestHooks::RefuseLink(bool on) { gRefuseLink.store(on); }
void OsServicesTestHooks::RefuseCopyFileRange(bool on) { gRefuseCopyFileRange.store(on); }

bool seam::RefuseRenameNoReplace() { return gRefuseRenameNoReplace.load(); }
bool seam::RefuseLink() { return gRefuseLink.load(); }
bool seam::RefuseCopyFileRange() { return gRefuseCopyFileRange.load(); }
}  // namespace os

// PreferencesPath() is the module's own path buffer, so emptying it forgets the path.
void PreferencesTestHooks::ForgetPath() noexcept { const_cast<char*>(PreferencesPath())[0] = '\0'; }

namespace F65::SettingsDialog {
void SetupDialogTestHooks::SetLayoutScript(const std::string* script) { gLayoutScript.store(script); }

const std::string* seam::LayoutScript() { return gLayoutScript.load(); }
}  // namespace F65::SettingsDialog

void SetOpenCLLibraryName(const char* name) { OpenCLChoice().Set(name); }
void SetCudaDriverLibraryName(const char* name) { CudaChoice().Set(name); }

namespace rawdev::seam {
uint32_t OpenCLLibraryChoice(std::string& name) { return OpenCLChoice().Get(name); }
uint32_t CudaDriverLibraryChoice(std::string& name) { return CudaChoice().Get(name); }
}  // namespace rawdev::seam

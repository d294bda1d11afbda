// Setters for test programs over the module's seams (ModuleSeams.h). Only test programs
// link brindle_core_testing; the module and brindle_core hold none of this.
#pragma once

#include <cstdint>
#include <string>

namespace osreader {
struct TestHooks {
    // Opens every reader buffered, as if the file system refused O_DIRECT.
    static void ForceBuffered(bool on);
    // Uses this sector size instead of the file system's (0: the file system's).
    static void ForceSectorSize(uint32_t sectorSize);
    static bool Buffered();
    static uint32_t SectorSize();
};
}  // namespace osreader

namespace os {
// Make the fast paths refuse, as a file system without them would, so that the
// fallbacks run.
struct OsServicesTestHooks {
    static void RefuseRenameNoReplace(bool on);  // renameat2 answers EINVAL
    static void RefuseLink(bool on);             // link answers EXDEV
    static void RefuseCopyFileRange(bool on);    // copy_file_range answers EXDEV
};
}  // namespace os

// Forgets the preferences path so that it is built again.
struct PreferencesTestHooks {
    static void ForgetPath() noexcept;
};

namespace F65::SettingsDialog {
// A layout script used in place of the module resource (null: the resource again). The
// caller keeps the script alive while it is set.
struct SetupDialogTestHooks {
    static void SetLayoutScript(const std::string* script);
};
}  // namespace F65::SettingsDialog

// The OpenCL library to open ("libOpenCL.so.1" for null); takes effect at the next search.
void SetOpenCLLibraryName(const char* name);
// The CUDA driver library to open ("libcuda.so.1" for null); closes a library opened before.
void SetCudaDriverLibraryName(const char* name);

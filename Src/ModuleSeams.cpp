// The shipped answers of the module's seams: weak, so that a test program linking the
// testing library gets its definitions instead.
#include "ModuleSeams.h"

#define BRINDLE_SEAM __attribute__((weak))

namespace osreader::seam {
BRINDLE_SEAM bool ForceBuffered() { return false; }
BRINDLE_SEAM uint32_t ForcedSectorSize() { return 0; }
}  // namespace osreader::seam

namespace os::seam {
BRINDLE_SEAM bool RefuseRenameNoReplace() { return false; }
BRINDLE_SEAM bool RefuseLink() { return false; }
BRINDLE_SEAM bool RefuseCopyFileRange() { return false; }
}  // namespace os::seam

namespace F65::SettingsDialog::seam {
BRINDLE_SEAM const std::string* LayoutScript() { return nullptr; }
}  // namespace F65::SettingsDialog::seam

namespace rawdev::seam {
BRINDLE_SEAM uint32_t OpenCLLibraryChoice(std::string&) { return 0; }
BRINDLE_SEAM uint32_t CudaDriverLibraryChoice(std::string&) { return 0; }
}  // namespace rawdev::seam

// Link seams of the module: the points where test programs fake what the system or the
// resources would give (a file system without direct I/O or a given sector size, refused
// rename, link and copy_file_range, another layout script, another OpenCL or CUDA library).
// ModuleSeams.cpp gives each its plain answer ("nothing to change") as a weak definition;
// the testing library (testing/) defines the same functions over its setters, and a test
// program that links it gets those. Nothing here is exported from Brindle.so.
#pragma once

#include <cstdint>
#include <string>

namespace osreader::seam {
// True: every reader opens buffered, as if the file system refused O_DIRECT.
bool ForceBuffered();
// Non-zero: the sector size to use instead of the file system's.
uint32_t ForcedSectorSize();
}  // namespace osreader::seam

namespace os::seam {
// True: renameat2 answers EINVAL, link answers EXDEV, copy_file_range answers EXDEV.
bool RefuseRenameNoReplace();
bool RefuseLink();
bool RefuseCopyFileRange();
}  // namespace os::seam

namespace F65::SettingsDialog::seam {
// Non-null: the layout script to use in place of the module resource.
const std::string* LayoutScript();
}  // namespace F65::SettingsDialog::seam

namespace rawdev::seam {
// The OpenCL or CUDA driver library a test chose: 0 when none was (the system's library),
// else the serial number of the latest choice, whose name (empty: the system's) goes to
// name. A loader that sees a new serial drops what it had bound.
uint32_t OpenCLLibraryChoice(std::string& name);
uint32_t CudaDriverLibraryChoice(std::string& name);
}  // namespace rawdev::seam

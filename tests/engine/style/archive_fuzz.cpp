// The resource archive reader over arbitrary files: the directory, image
// decoding, fonts and blobs must refuse what does not fit, never read or
// allocate past it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/style/MvResourceFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  struct TempFile {
    std::string path = "/tmp/archive-fuzz-" + std::to_string(getpid()) + ".mvrf";
    ~TempFile() { std::remove(path.c_str()); }
  };
  static const TempFile temp;
  const std::string& path = temp.path;
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  CMvResourceFile archive(path.c_str());
  // The seeds name their entries "a" to "d".
  for (const char* name : {"a", "b", "c", "d", "a@2X"}) {
    if (CMvSimpleFrameBuffer* fb = archive.FindImage(name)) (void)fb->GetRows()[fb->GetHeight() - 1][0];
    const std::uint32_t n = archive.GetDataSize(name);
    if (n > 0 && n < (1u << 20)) {
      std::string buffer(n, '\0');
      archive.ReadData(reinterpret_cast<std::uint8_t*>(buffer.data()), n, name);
    }
  }
  archive.FindFont("a");
  return 0;
}

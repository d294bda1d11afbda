#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

#include "tinctor/standins/MvFont.h"

namespace {
// The process-wide font-engine library, created on first use.
FT_Library Library() {
  static FT_Library library = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  });
  return library;
}
std::mutex g_faceLock;  // FreeType's library is not safe for concurrent face creation
}  // namespace

CMvFont* CMvFont::CreateFromMemory(u8* data, u32 size) {
  FT_Library library = Library();
  FT_Face face = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_faceLock);
    if (!data || size == 0 || !library || FT_New_Memory_Face(library, data, FT_Long(size), 0, &face) != 0) {
      delete[] data;
      return nullptr;
    }
  }
  return new CMvFont(data, face);
}

CMvFont::~CMvFont() {
  {
    std::lock_guard<std::mutex> hold(g_faceLock);
    FT_Done_Face(m_face);
  }
  delete[] m_data;
}

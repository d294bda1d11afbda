// Stand-in for the engine's font over FreeType 2, with the operations the
// resource archive uses; the shader layer's font replaces it unchanged.
#pragma once

#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvTypes.h"

struct FT_FaceRec_;

class CMvFont {
 public:
  // A complete font file in a block from new[]; the font owns the block (it
  // is freed on failure too). Null when FreeType cannot open it.
  static CMvFont* CreateFromMemory(u8* data, u32 size);
  virtual ~CMvFont();
  CMvFont(const CMvFont&) = delete;
  CMvFont& operator=(const CMvFont&) = delete;

  FT_FaceRec_* GetFace() const { return m_face; }

 private:
  CMvFont(u8* data, FT_FaceRec_* face) : m_data(data), m_face(face) {}
  u8* m_data;
  FT_FaceRec_* m_face;
  CMvMutex m_lock;
};

// CMvResourceFile: the engine's resource archive "MVRF" of images, fonts and
// data blobs by name, decoded on first request and kept until it closes.
#pragma once

#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvString.h"

class CMvFont;
class CMvSimpleFrameBuffer;

class CMvResourceFile {
 public:
  struct SResource {
    char tag[4];
    char name[32];
    u32 offset;  // data blobs: already past their 4 skipped bytes
    u32 size;
    void* loaded;  // the frame buffer or font, owned
  };

  // Reads the header and the directory; a file that cannot be read, or one
  // whose directory does not fit it, leaves the archive empty.
  explicit CMvResourceFile(const CMvString& path);
  ~CMvResourceFile();
  CMvResourceFile(const CMvResourceFile&) = delete;
  CMvResourceFile& operator=(const CMvResourceFile&) = delete;

  bool HasResources() const;
  CMvSimpleFrameBuffer* LoadImage(const char* name);
  // LoadImage, falling back to "_notfound".
  CMvSimpleFrameBuffer* FindImage(const char* name);
  // Falls back to "DejaVuSans"; null when neither loads.
  CMvFont* FindFont(const char* name);
  u32 GetDataSize(const char* name) const;
  bool ReadData(u8* buffer, u32 size, const char* name) const;
  const CMvString& GetPath() const { return m_path; }

  // The process-wide archive: one at a time, null while none is open.
  static bool OpenResourceArchive(const CMvString& path);
  static void CloseResourceArchive();
  static CMvResourceFile* GetOpenArchive();
  // Null for a null archive.
  static CMvSimpleFrameBuffer* FindImage(CMvResourceFile* archive, const char* name);

 private:
  CMvString m_path;
  CMvDeletingIndex<SResource, 0> m_fonts;
  CMvDeletingIndex<SResource, 0> m_images;
  CMvDeletingIndex<SResource, 0> m_data;
  u64 m_length;
};

// Widens RGB pixels to RGBA with the given alpha, from the last pixel back,
// so destination and source may overlap.
void WidenRGBToRGBA(u32* destination, const u8* source, u32 pixelCount, u8 alpha);

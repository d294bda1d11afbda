/*
 * Reads a packed archive in two stages: the constructor takes in just the directory and sorts its
 * entries into images, fonts and other data, and a lookup opens the file again when it needs an
 * entry's bytes. Decoded images and fonts are kept with their entry and handed out as pointers the
 * archive owns, so they end with it. Data entries are copied into the caller's buffer instead. The
 * process has one open archive at a time, in g_archive.
 */
#include "tinctor/style/MvResourceFile.h"

#include <cstring>
#include <new>

#include "tinctor/foundation/MvFile.h"
#include "tinctor/text/MvFont.h"
#include "tinctor/frame/MvFrameBufferConverter.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/storage/MvValue.h"

namespace {

constexpr u32 kHeaderSize = 12;
constexpr u32 kEntrySize = 40;
constexpr u32 kMaxImageSide = 16384;

u32 ReadU32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

CMvResourceFile* g_archive = nullptr;

// A short read counts as failure. After success the stream stands right behind the bytes read,
// where LoadImage goes on with the pixels.
bool ReadAt(CMvPosixFile& file, u64 offset, void* buffer, u64 size) {
  std::FILE* f = file.GetStream();
  if (fseeko(f, off_t(offset), SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, size, f) == size;
}

}  // namespace

void WidenRGBToRGBA(u32* destination, const u8* source, u32 pixelCount, u8 alpha) {
  ExpandRgbRowToRgba(destination, source, pixelCount, alpha);
}

CMvResourceFile::CMvResourceFile(const CMvString& path)
    : m_path(path), m_fonts(128, 128), m_images(128, 128), m_data(128, 128), m_length(0) {
  CMvPosixFile file;
  if (!file.Open(path, "rb")) return;
  std::FILE* f = file.GetStream();
  if (fseeko(f, 0, SEEK_END) != 0) return;
  m_length = u64(ftello(f));
  u8 header[kHeaderSize];
  if (!ReadAt(file, 0, header, kHeaderSize)) return;
  if (std::memcmp(header, "MVRF", 4) != 0 || ReadU32(header + 4) != 100) return;
  const u32 count = ReadU32(header + 8);
  // Worked in 64 bits, because a large count times 40 would wrap in 32 and could pass the test
  // below. Three entries give 12 + 3 x 40 = 132, the lowest offset an entry may then have.
  const u64 directoryEnd = kHeaderSize + u64(count) * kEntrySize;
  // The directory must fit the file before anything is read of it.
  if (count == 0 || directoryEnd > m_length) return;
  SResource* waiting = nullptr;
  for (u32 i = 0; i < count; ++i) {
    u8 raw[kEntrySize];
    if (!ReadAt(file, kHeaderSize + u64(i) * kEntrySize, raw, kEntrySize)) break;
    const u32 offset = ReadU32(raw + 36);
    // An entry stores no size, so it is measured up to the offset of the next one: 132 followed by
    // 632 gives 500. This comes before the checks on the new entry, so even one that is dropped
    // ends its predecessor.
    if (waiting) {
      // A next entry before this one gives a negative size: 0, which fails
      // the entry's own checks later.
      const u64 end = offset < m_length ? offset : m_length;
      waiting->size = end >= waiting->offset ? u32(end - waiting->offset) : 0;
      waiting = nullptr;
    }
    if (offset < directoryEnd || offset > m_length) continue;  // dropped, like a duplicate
    SResource* r = new SResource();
    std::memcpy(r->tag, raw, 4);
    std::memcpy(r->name, raw + 4, 32);
    r->name[31] = 0;  // names end within their 32 bytes
    r->offset = offset;
    r->size = 0;
    r->loaded = nullptr;
    CMvDeletingIndex<SResource, 0>* target;
    if (std::memcmp(r->tag, "JPEG", 4) == 0 || std::memcmp(r->tag, "SBMP", 4) == 0) {
      target = &m_images;
    } else if (std::memcmp(r->tag, "FONT", 4) == 0) {
      target = &m_fonts;
    } else {
      target = &m_data;
      // Data entries skip their first four bytes, so the 500 bytes above become 496. A start moved
      // past the end of the file gets size 0.
      r->offset += 4;
    }
    const CMvString name(r->name);
    if (target->Find(name) || !target->Set(name, r)) {
      delete r;  // the first of equal names wins
      continue;
    }
    waiting = r;
  }
  // The last entry has no successor and runs to the end of the file, as does the last one kept
  // when a failed read stops the loop.
  if (waiting) {
    const u64 end = m_length;
    const u64 size = end >= waiting->offset ? end - waiting->offset : 0;
    waiting->size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(size);
  }
}

CMvResourceFile::~CMvResourceFile() {
  for (u32 i = 0; i < m_images.GetCount(); ++i)
    delete static_cast<CMvFrameBuffer*>(m_images.ValueAt(i)->loaded);
  for (u32 i = 0; i < m_fonts.GetCount(); ++i) delete static_cast<CMvFont*>(m_fonts.ValueAt(i)->loaded);
}

bool CMvResourceFile::HasResources() const {
  return m_fonts.GetCount() + m_images.GetCount() + m_data.GetCount() > 0;
}

CMvSimpleFrameBuffer* CMvResourceFile::LoadImage(const char* name) {
  SResource* r = m_images.Find(CMvString(name));
  if (!r) return nullptr;
  if (r->loaded) return static_cast<CMvSimpleFrameBuffer*>(r->loaded);
  CMvPosixFile file;
  if (!file.Open(m_path, "rb")) return nullptr;
  u8 header[12];
  if (r->size < 12 || !ReadAt(file, r->offset, header, 12)) return nullptr;
  const u32 width = ReadU32(header), height = ReadU32(header + 4), bpp = ReadU32(header + 8);
  // Checked before anything is allocated: the sizes must fit the entry.
  if (width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide) return nullptr;
  if (bpp != 3 && bpp != 4) return nullptr;
  const u64 rowBytes = bpp == 4 ? 4 * u64(width) : (3 * u64(width) + 3) & ~u64(3);
  const u64 pixelBytes = rowBytes * height;
  if (12 + pixelBytes > r->size) return nullptr;
  const CMvString n(name);
  CMvSimpleFrameBuffer* fb = new CMvSimpleFrameBuffer(n.EndsWith("@2X", false));
  if (!fb->Allocate(width, height, 4, false, 0)) {
    delete fb;
    return nullptr;
  }
  const u64 readBytes = bpp == 4 ? fb->GetImageSize() : pixelBytes;
  if (std::fread(fb->GetData(), 1, readBytes, file.GetStream()) != readBytes) {
    delete fb;
    return nullptr;
  }
  if (bpp == 3) {
    u8* data = fb->GetData();
    u8** rows = fb->GetRows();
    // The packed rows lie at the start of a buffer sized for four bytes a pixel and are widened in
    // place. Row 0 has the highest address and must go first, or rows not yet read would be
    // overwritten. With width 5 and height 3 a packed row takes 16 bytes and a wide one 20, so row
    // 0 moves from byte 32 to byte 40. The lowest row starts at byte 0 in both forms, so the
    // widening has to cope with overlap.
    for (u32 row = 0; row < height; ++row)
      WidenRGBToRGBA(reinterpret_cast<u32*>(rows[row]), data + u64(height - 1 - row) * rowBytes, width, 255);
  }
  // A new buffer has order 1, for which ConvertToRGBOrder does nothing. The flag is cleared first
  // so that bytes 0 and 2 of each pixel get swapped.
  fb->SetChannelOrderFlag(0);
  fb->ConvertToRGBOrder();
  fb->GetProperties().SetValue(new CMvValue("Internal.FromResources", u8(1)));
  r->loaded = fb;
  // This test ends the recursion: "icon" looks up "icon@2X", which is itself doubled and looks no
  // further. Each of the two is owned by its own entry.
  if (!fb->IsDoubledResolution()) {
    if (CMvSimpleFrameBuffer* twice = LoadImage((n + "@2X").GetText())) fb->SetDoubledResolutionImage(twice);
  }
  return fb;
}

CMvSimpleFrameBuffer* CMvResourceFile::FindImage(const char* name) {
  CMvSimpleFrameBuffer* fb = LoadImage(name);
  return fb ? fb : LoadImage("_notfound");
}

CMvSimpleFrameBuffer* CMvResourceFile::FindImage(CMvResourceFile* archive, const char* name) {
  return archive ? archive->FindImage(name) : nullptr;
}

CMvFont* CMvResourceFile::FindFont(const char* name) {
  SResource* r = m_fonts.Find(CMvString(name));
  // The fallback serves unknown names only. A known font that fails to load gives null, and the
  // next call tries it again.
  if (!r) r = m_fonts.Find(CMvString("DejaVuSans"));
  if (!r) return nullptr;
  if (!r->loaded && r->size >= 1 && u64(r->offset) + r->size <= m_length) {
    CMvFile file;
    if (file.Open(m_path, 0, 0, false) && file.Seek(r->offset, 0) == r->offset) {
      u8* bytes = new (std::nothrow) u8[r->size];
      if (bytes) {
        if (file.Read(bytes, r->size) == r->size)
          r->loaded = CMvFont::CreateFromMemory(bytes, r->size);  // takes the bytes
        else
          delete[] bytes;
      }
    }
  }
  return static_cast<CMvFont*>(r->loaded);
}

u32 CMvResourceFile::GetDataSize(const char* name) const {
  const SResource* r = m_data.FindConst(CMvString(name));
  return r ? r->size : 0;
}

bool CMvResourceFile::ReadData(u8* buffer, u32 size, const char* name) const {
  const SResource* r = m_data.FindConst(CMvString(name));
  if (!r || r->size < size || u64(r->offset) + size > m_length) return false;
  CMvPosixFile file;
  if (!file.Open(m_path, "rb")) return false;
  return ReadAt(file, r->offset, buffer, size);
}

// The path already open keeps its archive and all that was handed out from it. Another path
// deletes the old archive first, together with its images and fonts.
bool CMvResourceFile::OpenResourceArchive(const CMvString& path) {
  if (g_archive && g_archive->GetPath().Compare(path, 2) == 0) return true;
  delete g_archive;
  g_archive = new CMvResourceFile(path);
  return g_archive->HasResources();
}

void CMvResourceFile::CloseResourceArchive() {
  delete g_archive;
  g_archive = nullptr;
}

CMvResourceFile* CMvResourceFile::GetOpenArchive() { return g_archive; }

// The engine's lookup table: a one-dimensional table or a cube of RGBA float
// entries (red index fastest) with its input domain and derived scales, an
// optional one-dimensional sub-LUT applied first, and the process-wide cache
// that shares loaded data between LUT objects.
#pragma once

#include <memory>

#include "tinctor/foundation/MvDateTime.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

class CMvXMLFile;

namespace Tinctor {

class CMv3DLUT;

// The entries and the sub-LUT of a LUT. Held through a reference count by
// the LUT that made it, by a cache entry and by every LUT sharing that entry,
// so that no holder frees data another one still reads.
struct SMvLUTBlock {
  SMvLUTBlock() = default;
  ~SMvLUTBlock();
  SMvLUTBlock(const SMvLUTBlock&) = delete;
  SMvLUTBlock& operator=(const SMvLUTBlock&) = delete;

  void* allocation = nullptr;  // AlignedAlloc block
  float* data = nullptr;       // 16-byte aligned entries
  std::shared_ptr<CMv3DLUT> subLUT;
};

class CMv3DLUT {
 public:
  static constexpr u32 kMaxCubeSize = 256;
  static constexpr u32 kMaxTableSize = 65536;
  // Files above this are not read.
  static constexpr u64 kMaxFileBytes = 209715200;

  CMv3DLUT();
  CMv3DLUT(const CMv3DLUT& other);
  CMv3DLUT& operator=(const CMv3DLUT&) = delete;
  virtual ~CMv3DLUT();

  // Data.
  bool Allocate(u32 size, bool is3D);
  void Clear();
  u32 GetDataSize() const;
  void SetDomain(const float min[4], const float max[4]);
  void SetDomain(float lo, float hi);
  const float* GetDomainMin() const { return domainMin; }
  const float* GetDomainMax() const { return domainMax; }
  // Copies the fields as they are (the data is shared, not copied); shared,
  // useCount and timeStamp stay.
  void CopyFields(const CMv3DLUT& source);
  // Adopts a one-dimensional LUT applied before this one (null drops it).
  // False when this LUT has no data to attach it to.
  bool SetSubLUT(CMv3DLUT* sub);

  // The 16-byte digest of the entries (and the sub-LUT's), or null when empty.
  const u8* GetDigest();
  // The digest as 32 upper-case hexadecimal digits; empty when there is none.
  CMvString GetDigestText();
  void SetFileName(const CMvString& name);
  const CMvString& GetFileName() const { return fileName; }

  // Map one colour in place. Sizes below 2 leave the colour unchanged.
  void Apply(float rgb[3]) const;
  void Sample(float rgb[3]) const;

  bool UpsampleToPowerOfTwo(u32 maximum);
  bool Resample(u32 newSize);
  // A one-dimensional LUT of the cube's three axis curves, owned by the
  // caller; null for a table or when it cannot be allocated.
  CMv3DLUT* ExtractCurves(u32 minimumSize) const;

  // requiredDimension: 0 any, 1 a one-dimensional table, 2 a cube.
  bool LoadFile(const CMvString& name, bool upsample, u32 requiredDimension, bool allowScript);
  // Reads a LUT from a file image; every reader fails on data it cannot
  // sample (defined with the readers).
  bool Parse(const u8* bytes, u32 length, bool upsample, u32 requiredDimension, bool allowScript);

  // The last resort of Parse: text loaded as a colour transformation and
  // sampled into a table of 1024 entries. Defined with the transformation.
  bool ParseScript(CMvString& text);

  // Reads one input-node line: sizes the cube by its node count and, when
  // the nodes are not evenly spaced, attaches an input-shaper sub-LUT.
  bool ParseInputShaper(CMvString& line, bool powerOfTwoTarget, bool strict);

  // Into the texture object the caller has bound (OpenGL entry points of
  // Mv3DLUTGL.h); half floats when the context has float textures and
  // "ColorTransforms.EnableFloatLUTs" is on, else 8 bits.
  bool UploadTexture(u32 target);
  void UpdateTexture(u32 target);

  // The LUT object element's children (the caller writes its tags).
  void WriteXML(CMvString& out, u32 indent);
  // A new LUT read from the element the reader stands at, or null. Parse
  // errors of the reader pass to the caller, with nothing leaked.
  static CMv3DLUT* ReadXML(CMvXMLFile& reader);

  static void SetCacheBudget(u64 bytes);
  static void PurgeCache();

  // Cache figures for diagnostics: entries, bytes held, use count of the
  // entry under key (-1 when none).
  static u32 GetCacheEntryCount();
  static u64 GetCacheByteTotal();
  static i32 GetCacheUseCount(const CMvString& key);

  bool IsShared() const { return shared != 0; }
  const CMvString& GetCacheKey() const { return m_cacheKey; }

  // Fields read directly by the texture classes and the engine.
  u8 is3D = 0;
  u8 shared = 0;
  u32 size = 0;
  u32 rowStride = 0;
  u32 sliceStride = 0;
  void* allocation = nullptr;
  float* data = nullptr;
  u8* digest = nullptr;
  u32 useCount = 0;
  CMvDateTime timeStamp;
  CMvString fileName;
  float domainMin[4];
  float domainMax[4];
  float textureScale[4] = {0, 0, 0, 0};
  float textureOffset[4] = {0, 0, 0, 0};
  float indexScale[3] = {0, 0, 0};
  CMv3DLUT* subLUT = nullptr;

 protected:
  // Entry made by a reader that fell back to the script reading; never
  // served from the cache to a load that forbids scripts.
  bool m_madeByScript = false;

 private:
  friend struct SMvLUTCache;
  void AttachBlock(std::shared_ptr<SMvLUTBlock> block);
  // Ends this LUT's use of its data (and of its cache entry).
  void ReleaseData();
  void SampleUnchecked(float rgb[3]) const;
  // A new LUT sharing the entry held under a digest text, when that entry
  // is of this kind, size and sub-LUT size; else null.
  static CMv3DLUT* ShareCachedDigest(const CMvString& digestText, bool cube, u32 n, u32 subSize);
  // Enters this LUT under its digest text when no entry holds it and the
  // budget allows; the LUT then shares it.
  void EnterCacheByDigest();

  std::shared_ptr<SMvLUTBlock> m_block;
  CMvString m_cacheKey;  // the key of the shared entry
};

// Utility operations of the LUT code.
bool IsPowerOfTwo(u32 v);
u32 RoundUpByDoubling(u32 target, u32 start);
inline u64 RoundUpToMultiple(u64 size, u64 multiple) { return (size + multiple - 1) / multiple * multiple; }
inline bool IsAligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }
inline bool IsAligned32(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 31) == 0; }
inline u32 ByteSwap32(u32 v) { return __builtin_bswap32(v); }
inline u16 ByteSwap16(u16 v) { return __builtin_bswap16(v); }

}  // namespace Tinctor

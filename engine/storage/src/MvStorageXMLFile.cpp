#include "tinctor/storage/MvStorageXMLFile.h"

#include <algorithm>
#include <memory>
#include <new>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_atomic.h"
#include "StorageFileRead.h"
#include "tinctor/foundation/MvCheckSum.h"
#include "tinctor/storage/MvXMLFile.h"

namespace {

const char kHeader[] = "<?xml version=\"1.0\" ?>\n\n";
// Deeper nesting makes Load fail, and Save leaves out names with more
// segments, so that neither recurses without bound.
constexpr u32 kMaxDepth = 1000;

bool IsNameStart(char c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A segment the reader can read back as an element name.
bool IsWritableName(const CMvString& s) {
  if (s.IsEmpty() || !IsNameStart(s.FirstChar())) return false;
  for (u32 i = 1; i < s.GetLength(); ++i)
    if (!IsNameChar(s.CharAt(i))) return false;
  return true;
}

// Bytes that XML 1.0 cannot hold (control characters, invalid UTF-8,
// U+FFFE and U+FFFF) are written one by one as the private-use characters
// U+F700 + byte; a value's own characters from that block are written the
// same way, byte by byte, so reading back is unambiguous. CR is written as
// "&#xD;", which parsers keep. Load turns both back into the bytes.
constexpr u32 kByteCharBase = 0xF700;

void AppendByteChar(CMvString& out, u8 b) {
  const u32 cp = kByteCharBase + b;
  const char utf8[3] = {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
  out.Append(utf8, 3);
}

// Length of the well-formed UTF-8 sequence at s (of n bytes) whose character
// XML may hold and that is not one of the byte characters; 0 otherwise.
u32 StorableSequence(const u8* s, u32 n) {
  const u8 c = s[0];
  u32 len;
  u32 cp;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (u32 i = 1; i < len; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  const u32 least[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[len] || cp > 0x10FFFF) return 0;
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
  if (cp >= kByteCharBase && cp <= kByteCharBase + 0xFF) return 0;
  return len;
}

void AppendEscapedValue(CMvString& out, const CMvString& text) {
  const u8* s = reinterpret_cast<const u8*>(text.GetText());
  const u32 n = text.GetLength();
  u32 plain = 0;  // start of the run copied as it is
  for (u32 i = 0; i < n;) {
    const u8 c = s[i];
    if (c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '"') {
      ++i;
      continue;
    }
    if (c == '\t' || c == '\n') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (const u32 len = StorableSequence(s + i, n - i)) {
        i += len;
        continue;
      }
    }
    out.Append(reinterpret_cast<const char*>(s + plain), i - plain);
    switch (c) {
      case '&': out.Append("&amp;", 5); break;
      case '<': out.Append("&lt;", 4); break;
      case '>': out.Append("&gt;", 4); break;
      case '"': out.Append("&quot;", 6); break;
      case '\r': out.Append("&#xD;", 5); break;
      default: AppendByteChar(out, c); break;
    }
    plain = ++i;
  }
  out.Append(reinterpret_cast<const char*>(s + plain), n - plain);
}

void AppendUtf8(CMvString& out, u32 cp) {
  char b[4];
  u32 n;
  if (cp < 0x80) {
    b[0] = char(cp);
    n = 1;
  } else if (cp < 0x800) {
    b[0] = char(0xC0 | (cp >> 6));
    b[1] = char(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    b[0] = char(0xE0 | (cp >> 12));
    b[1] = char(0x80 | ((cp >> 6) & 0x3F));
    b[2] = char(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    b[0] = char(0xF0 | (cp >> 18));
    b[1] = char(0x80 | ((cp >> 12) & 0x3F));
    b[2] = char(0x80 | ((cp >> 6) & 0x3F));
    b[3] = char(0x80 | (cp & 0x3F));
    n = 4;
  }
  out.Append(b, n);
}

// The character reference or entity at s ("&...;"): its code point and its
// length, or 0 when it is none of the five entities or a valid reference.
u32 ReadReference(const char* s, u32 n, u32& cp) {
  static const struct {
    const char* text;
    u32 length;
    char c;
  } kEntities[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};
  for (const auto& e : kEntities)
    if (n >= e.length && std::memcmp(s, e.text, e.length) == 0) {
      cp = u8(e.c);
      return e.length;
    }
  if (n < 4 || s[1] != '#') return 0;
  const bool hex = s[2] == 'x';
  u32 i = hex ? 3 : 2;
  u64 v = 0;
  const u32 digits = i;
  for (; i < n && i < 16; ++i) {
    const char c = s[i];
    u32 d;
    if (c >= '0' && c <= '9') d = u32(c - '0');
    else if (hex && c >= 'a' && c <= 'f') d = u32(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F') d = u32(c - 'A' + 10);
    else break;
    v = v * (hex ? 16 : 10) + d;
  }
  if (i == digits || i >= n || s[i] != ';') return 0;
  if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  cp = u32(v);
  return i + 1;
}

// The inverse of AppendEscapedValue; also reads the character references a
// reformatting XML tool writes. Other "&" text stays as written. Appends;
// false for a NUL byte, which no XML text holds.
bool AppendUnescapedValue(CMvString& out, const char* s, u32 n) {
  out.Reserve(n + 1);
  u32 plain = 0;
  for (u32 i = 0; i < n;) {
    const u8 c = u8(s[i]);
    if (c != '&' && c != 0xEF) {
      if (c == 0) return false;
      ++i;
      continue;
    }
    u32 cp = 0;
    u32 len = 0;
    if (c == '&') {
      len = ReadReference(s + i, n - i, cp);
    } else if (n - i >= 3 && (u8(s[i + 1]) & 0xFC) == 0x9C && (u8(s[i + 2]) & 0xC0) == 0x80) {
      len = 3;
      cp = kByteCharBase + ((u8(s[i + 1]) & 0x03) << 6) + (u8(s[i + 2]) & 0x3F);
    }
    if (!len) {
      ++i;
      continue;
    }
    out.Append(s + plain, i - plain);
    if (cp >= kByteCharBase && cp <= kByteCharBase + 0xFF) {
      const char b = char(cp - kByteCharBase);
      out.Append(&b, 1);  // AppendChar drops a NUL
    }
    else
      AppendUtf8(out, cp);
    i += len;
    plain = i;
  }
  out.Append(s + plain, n - plain);
  return true;
}

class CValueTreeNode {
 public:
  explicit CValueTreeNode(const CMvString& n) : name(n), value(nullptr), object(nullptr), children(128, 128) {}
  virtual ~CValueTreeNode() {
    for (u32 i = 0; i < children.GetCount(); ++i) delete children.ValueAt(i);
  }

  // Follows the dotted name from this node, creating nodes as needed; null
  // when the name is too deep to be read back or a node cannot be stored.
  CValueTreeNode* Reach(const CMvString& dotted) {
    CValueTreeNode* node = this;
    const char* s = dotted.GetText();
    const u32 n = dotted.GetLength();
    // Counted first, so that a name too deep leaves no nodes behind.
    u32 depth = 1;
    for (u32 i = 0; i < n; ++i)
      if (s[i] != '.' && (i == 0 || s[i - 1] == '.') && ++depth >= kMaxDepth) return nullptr;
    for (u32 i = 0; i < n;) {
      while (i < n && s[i] == '.') ++i;
      if (i >= n) break;
      u32 j = i;
      while (j < n && s[j] != '.') ++j;
      const CMvString segment(s + i, j - i);
      CValueTreeNode* child = node->children.Find(segment);
      if (!child) {
        child = new CValueTreeNode(segment);
        if (!node->children.Set(segment, child)) {
          delete child;
          return nullptr;
        }
      }
      node = child;
      i = j;
    }
    return node;
  }

  void Write(CMvString& out, u32 indent, bool sorted, bool writeEmpty) const {
    if (!IsWritableName(name)) return;
    const CMvString pad = CMvString::Spaces(indent);
    if (children.GetCount() == 0) {
      if (value && (writeEmpty || !value->GetText().IsEmpty())) {
        out += pad;
        out += "<";
        out += name;
        out += ">\"";
        AppendEscapedValue(out, value->GetText());
        out += "\"</";
        out += name;
        out += ">\n";
      } else if (object) {
        object->WriteXML(out, indent);
      }
      return;
    }
    std::vector<const CValueTreeNode*> order;
    order.reserve(children.GetCount());
    for (u32 i = 0; i < children.GetCount(); ++i) order.push_back(children.ValueAt(i));
    if (sorted)
      std::stable_sort(order.begin(), order.end(), [](const CValueTreeNode* a, const CValueTreeNode* b) {
        return a->name.Compare(b->name, 1, true) < 0;
      });
    out += pad;
    out += "<";
    out += name;
    out += ">\n";
    for (const CValueTreeNode* c : order) c->Write(out, indent + 2, sorted, writeEmpty);
    out += pad;
    out += "</";
    out += name;
    out += ">\n";
  }

  CMvString name;
  CMvValue* value;
  IMvXMLObject* object;
  CMvIndex<CValueTreeNode, 0> children;
};

}  // namespace

CMvStorageXMLFile::CMvStorageXMLFile(const CMvString& path, const CMvString& root, bool writeEmptyValues)
    : m_path(path),
      m_text(nullptr),
      m_root(root),
      m_writeEmptyValues(writeEmptyValues),
      m_values(128, 128),
      m_objects(128, 128),
      m_factories(128, 128) {
  AddTypeId(ClassTypeId());
  m_path.NormalizePath();
}

CMvStorageXMLFile::CMvStorageXMLFile(CMvString* text, const CMvString& root, bool writeEmptyValues)
    : m_text(text),
      m_root(root),
      m_writeEmptyValues(writeEmptyValues),
      m_values(128, 128),
      m_objects(128, 128),
      m_factories(128, 128) {
  AddTypeId(ClassTypeId());
}

CMvStorageXMLFile::~CMvStorageXMLFile() {
  Clear();
  for (u32 i = 0; i < m_objects.GetCount(); ++i)
    if (IMvXMLObject* o = m_objects.ValueAt(i)) o->Release();
  m_objects.Clear();
}

CMvValue* CMvStorageXMLFile::ValueSlot(const CMvString& name) {
  if (CMvValue* v = m_values.Find(name)) return v;
  CMvValue* v = new CMvValue();
  if (!m_values.Set(name, v)) {
    delete v;
    return nullptr;
  }
  return v;
}

void CMvStorageXMLFile::AfterSet(const CMvString&, CMvValue*) {}
void CMvStorageXMLFile::AfterGetOrAddWrite(const CMvString&, CMvValue*) {}

// ---------------------------------------------------------------- getters

#define MV_GETTER(Name, Type, ArgType)                                        \
  Type CMvStorageXMLFile::Get##Name(const CMvString& name, ArgType deflt) { \
    CMvMutexLocker lock(&m_lock);                                           \
    const CMvValue* v = m_values.Find(name);                                \
    return v ? v->Get##Name(deflt) : Type(deflt);                           \
  }
MV_GETTER(U32, u32, u32)
MV_GETTER(Int, i32, i32)
MV_GETTER(U8, u8, u8)
MV_GETTER(Double, double, double)
MV_GETTER(Bool, bool, bool)
MV_GETTER(U64, u64, u64)
MV_GETTER(Color, u32, u32)
MV_GETTER(Point, CMvPoint, CMvPoint)
MV_GETTER(Rect, CMvRect, CMvRect)
MV_GETTER(TimeCode, CMvTimeCode, const CMvTimeCode&)
#undef MV_GETTER

CMvString CMvStorageXMLFile::GetString(const CMvString& name, const CMvString& deflt) {
  CMvMutexLocker lock(&m_lock);
  const CMvValue* v = m_values.Find(name);
  return v ? v->GetText() : deflt;
}

// ---------------------------------------------------------------- GetOrAdd

#define MV_GET_OR_ADD(Name, Type, ParseFn, SetFn)                                \
  Type CMvStorageXMLFile::GetOrAdd##Name(const CMvString& name, Type deflt) {  \
    CMvMutexLocker lock(&m_lock);                                              \
    CMvValue* v = m_values.Find(name);                                         \
    Type result = deflt;                                                       \
    if (v && CMvValue::ParseFn(v->GetText(), result)) return result;           \
    if (!v) v = ValueSlot(name);                                               \
    if (!v) return result;                                                     \
    v->SetFn(result);                                                          \
    AfterGetOrAddWrite(name, v);                                               \
    return result;                                                             \
  }
MV_GET_OR_ADD(U32, u32, ParseInto, SetU32)
MV_GET_OR_ADD(Int, i32, ParseInto, SetInt)
MV_GET_OR_ADD(U8, u8, ParseInto, SetU8)
MV_GET_OR_ADD(Double, double, ParseInto, SetDouble)
MV_GET_OR_ADD(Bool, bool, ParseInto, SetBool)
MV_GET_OR_ADD(U64, u64, ParseInto, SetU64)
MV_GET_OR_ADD(Color, u32, ParseColorInto, SetColor)
MV_GET_OR_ADD(Point, CMvPoint, ParseInto, SetPoint)
MV_GET_OR_ADD(Rect, CMvRect, ParseInto, SetRect)
#undef MV_GET_OR_ADD

CMvString CMvStorageXMLFile::GetOrAddString(const CMvString& name, const CMvString& deflt) {
  CMvMutexLocker lock(&m_lock);
  if (const CMvValue* v = m_values.Find(name)) return v->GetText();
  if (CMvValue* v = ValueSlot(name)) {
    v->SetText(deflt);
    AfterGetOrAddWrite(name, v);
  }
  return deflt;
}

CMvTimeCode CMvStorageXMLFile::GetOrAddTimeCode(const CMvString& name, const CMvTimeCode& deflt) {
  CMvMutexLocker lock(&m_lock);
  CMvValue* v = m_values.Find(name);
  if (v) {
    CMvTimeCode tc;
    tc.Parse(v->GetText(), deflt.GetFps() > 1e-9 ? deflt.GetFps() : 24.0, deflt.IsDropFrame());
    if (!tc.IsInvalid()) return tc;
  } else {
    v = ValueSlot(name);
    if (!v) return deflt;
  }
  v->SetTimeCode(deflt);
  AfterGetOrAddWrite(name, v);
  return deflt;
}

u32 CMvStorageXMLFile::GetBlobSize(const CMvString& name) {
  CMvMutexLocker lock(&m_lock);
  const CMvValue* v = m_values.Find(name);
  return v ? v->GetBlobSize() : 0;
}

bool CMvStorageXMLFile::GetBlob(const CMvString& name, u8* buffer, u32 size, u8 fill) {
  CMvMutexLocker lock(&m_lock);
  if (const CMvValue* v = m_values.Find(name)) return v->GetBlob(buffer, size, fill);
  for (u32 i = 0; i < size; ++i) buffer[i] = fill;
  return true;
}

// ---------------------------------------------------------------- setters

#define MV_SETTER(Name, ArgType)                                          \
  void CMvStorageXMLFile::Set##Name(const CMvString& name, ArgType v) { \
    CMvMutexLocker lock(&m_lock);                                       \
    if (CMvValue* slot = ValueSlot(name)) {                             \
      slot->Set##Name(v);                                               \
      AfterSet(name, slot);                                             \
    }                                                                   \
  }
MV_SETTER(TimeCode, const CMvTimeCode&)
MV_SETTER(Rect, CMvRect)
MV_SETTER(Point, CMvPoint)
MV_SETTER(U64, u64)
MV_SETTER(Bool, bool)
MV_SETTER(Double, double)
MV_SETTER(U8, u8)
MV_SETTER(Int, i32)
MV_SETTER(U32, u32)
MV_SETTER(Color, u32)
#undef MV_SETTER

void CMvStorageXMLFile::SetString(const CMvString& name, const CMvString& text) {
  CMvMutexLocker lock(&m_lock);
  if (CMvValue* slot = ValueSlot(name)) {
    slot->SetText(text);
    AfterSet(name, slot);
  }
}

void CMvStorageXMLFile::SetBlob(const CMvString& name, const u8* data, u32 size) {
  CMvMutexLocker lock(&m_lock);
  if (CMvValue* slot = ValueSlot(name)) {
    slot->SetBlob(data, size);
    AfterSet(name, slot);
  }
}

void CMvStorageXMLFile::SetValue(const CMvString& name, const CMvValue& v) {
  CMvMutexLocker lock(&m_lock);
  CMvValue* slot = m_values.Find(name);
  if (slot) {
    slot->Assign(v);
  } else {
    slot = new CMvValue(CMvString(), v);
    if (!m_values.Set(name, slot)) {
      delete slot;
      return;
    }
  }
  AfterSet(name, slot);
}

// ---------------------------------------------------------------- save

CMvString CMvStorageXMLFile::ToXML(bool sorted) {
  CMvMutexLocker lock(&m_lock);
  CValueTreeNode root(m_root);
  for (u32 i = 0; i < m_values.GetCount(); ++i)
    if (CValueTreeNode* n = root.Reach(*m_values.KeyAt(i))) n->value = m_values.ValueAt(i);
  for (u32 i = 0; i < m_objects.GetCount(); ++i)
    if (CValueTreeNode* n = root.Reach(*m_objects.KeyAt(i))) n->object = m_objects.ValueAt(i);
  CMvString out(kHeader);
  root.Write(out, 0, sorted, m_writeEmptyValues);
  return out;
}

bool CMvStorageXMLFile::Save(bool sorted) {
  CMvMutexLocker lock(&m_lock);
  CMvString xml = ToXML(sorted);
  if (m_text) {
    m_text->Swap(xml);
    return true;
  }
  if (m_path.IsEmpty()) return false;
  return mvos::ReplaceFileAtomically(m_path.GetText(), xml.GetText(), xml.GetLength());
}

// ---------------------------------------------------------------- load

namespace {

struct SLoadFrame {
  const char* name;
  u32 nameLength;
  size_t parentPathLength;
  bool childSubtree;
  IMvXMLObjectFactory* factory;
  const char* firstChild;
};

class CStorageReader {
 public:
  CStorageReader(const char* text, const char* end) : p(text), end(end) {}

  void SkipWhite() {
    while (p < end && IsWhite(*p)) ++p;
  }
  void SkipWhiteAndDeclarations() {
    SkipWhite();
    while (end - p >= 2 && p[0] == '<' && (p[1] == '!' || p[1] == '?')) {
      const void* gt = std::memchr(p, '>', size_t(end - p));
      const char* next = gt ? static_cast<const char*>(gt) + 1 : end;
      // A NUL inside stops the reader there, where it fails.
      if (const void* nul = std::memchr(p, 0, size_t(next - p))) {
        p = static_cast<const char*>(nul);
        return;
      }
      p = next;
      SkipWhite();
    }
  }
  // p at "</": the closing tag of name.
  bool Close(const char* name, u32 length) {
    if (end - p < 2 || p[0] != '<' || p[1] != '/') return false;
    p += 2;
    if (u64(end - p) < length) return false;
    for (u32 i = 0; i < length; ++i)
      if (MvToUpper(p[i]) != MvToUpper(name[i])) return false;
    p += length;
    SkipWhite();
    if (p >= end || *p != '>') return false;
    ++p;
    return true;
  }

  const char* p;
  const char* end;
};

// Values read by Load, stored into the index by the destructor: sorted by
// the index's hash and, for names equal without case, the last one read
// wins while the key keeps its first spelling. Keys wait in one arena.
class CPendingValues {
  struct SEntry {
    size_t keyStart;
    u32 keyLength;
    CMvValue* value;
    u32 hash;
  };

 public:
  CPendingValues(CMvIndex<CMvValue, 0>& index, u64 textLength) : m_index(index) {
    // A guess from the text's size; a value takes some 40 bytes of text.
    const u64 guess = std::min<u64>(textLength / 40, 1u << 20);
    m_entries.reserve(size_t(guess));
    m_keys.reserve(size_t(guess * 24));
    m_order.reserve(size_t(guess));
    m_spare.reserve(size_t(guess));
  }
  u32 Expected() const { return u32(m_entries.capacity()); }
  CPendingValues(const CPendingValues&) = delete;
  CPendingValues& operator=(const CPendingValues&) = delete;
  // Takes the value over only when it returns (a bad_alloc leaves it with
  // the caller).
  void Add(const char* key, u32 length, std::unique_ptr<CMvValue>& value) {
    const u32 hash = CMvCRC32CheckSum::ComputeUpperCase(key, length);
    const size_t start = m_keys.size();
    m_keys.append(key, length);
    m_entries.push_back({start, length, value.get(), hash});
    value.release();
  }
  ~CPendingValues() {
    // Runs while a bad_alloc may be unwinding: it must not throw.
    try {
      Store();
    } catch (const std::bad_alloc&) {
      for (SEntry& e : m_entries) delete e.value;
    }
  }

 private:
  // m_order: (hash << 32 | entry number) in ascending hash and, within one
  // hash, reading order. A stable radix sort over the hash's bits.
  void SortByHash() {
    const size_t n = m_entries.size();
    m_order.resize(n);
    m_spare.resize(n);
    for (size_t i = 0; i < n; ++i) m_order[i] = (u64(m_entries[i].hash) << 32) | u32(i);
    for (u32 shift = 32; shift < 64; shift += 11) {
      u32 count[2049] = {};
      for (u64 k : m_order) ++count[((k >> shift) & 2047) + 1];
      for (u32 d = 1; d < 2049; ++d) count[d] += count[d - 1];
      for (u64 k : m_order) m_spare[count[(k >> shift) & 2047]++] = k;
      m_order.swap(m_spare);
    }
  }
  SEntry& Sorted(size_t i) { return m_entries[u32(m_order[i])]; }

  void Store() {
    SortByHash();
    // One allocation for the whole load: growing by the index's step would
    // copy the index once per step, quadratic in the number of values.
    m_index.Reserve(u32(std::min<u64>(u64(m_index.GetCount()) + m_entries.size(), 0xFFFFFFFFull)));
    std::vector<SEntry*> distinct;
    for (size_t i = 0; i < m_entries.size();) {
      // One run of equal hashes: each later entry of a name replaces the
      // value of its first entry.
      distinct.clear();
      size_t j = i;
      for (; j < m_entries.size() && Sorted(j).hash == Sorted(i).hash; ++j) {
        SEntry& e = Sorted(j);
        SEntry* first = nullptr;
        for (SEntry* d : distinct)
          if (SameKey(*d, e)) first = d;
        if (!first) {
          distinct.push_back(&e);
          continue;
        }
        delete first->value;
        first->value = e.value;
        e.value = nullptr;
      }
      for (SEntry* d : distinct) {
        // The index was emptied before the read, the names are distinct and
        // come in hash order.
        if (!m_index.AppendInOrder(m_keys.data() + d->keyStart, d->keyLength, d->hash, d->value)) delete d->value;
        d->value = nullptr;
      }
      i = j;
    }
  }

  bool SameKey(const SEntry& a, const SEntry& b) const {
    if (a.keyLength != b.keyLength) return false;
    const char* x = m_keys.data() + a.keyStart;
    const char* y = m_keys.data() + b.keyStart;
    for (u32 k = 0; k < a.keyLength; ++k)
      if (MvToLower(x[k]) != MvToLower(y[k])) return false;
    return true;
  }
  CMvIndex<CMvValue, 0>& m_index;
  std::vector<SEntry> m_entries;
  std::string m_keys;
  std::vector<u64> m_order, m_spare;
};

}  // namespace

namespace {

// The values were made in reading order and are indexed in hash order:
// freed by address, they are visited about as they lie in memory.
void DeleteValuesInMemoryOrder(CMvIndex<CMvValue, 0>& values) {
  std::vector<CMvValue*> order;
  try {
    order.reserve(values.GetCount());
  } catch (const std::bad_alloc&) {
    for (u32 i = 0; i < values.GetCount(); ++i) delete values.ValueAt(i);
    return;
  }
  for (u32 i = 0; i < values.GetCount(); ++i) order.push_back(values.ValueAt(i));
  std::sort(order.begin(), order.end(), std::less<CMvValue*>());
  for (CMvValue* v : order) delete v;
}

}  // namespace

bool CMvStorageXMLFile::LoadFromText(const char* text, u64 length) {
  CMvMutexLocker lock(&m_lock);
  // A NUL byte is no XML: the reader fails where it meets one.
  const char* end = text + length;
  CStorageReader r(text, end);
  // A text that does not start like a document (a zero-filled or binary
  // file) fails before the values go.
  r.SkipWhiteAndDeclarations();
  if (r.p < end && (r.p[0] != '<' || end - r.p < 2 || !(IsNameStart(r.p[1]) || IsWhite(r.p[1]) || r.p[1] == '/')))
    return false;
  r.p = text;
  const std::string rootDot = std::string(m_root.GetText()) + ".";
  auto underRoot = [&](const std::string& path) {
    if (path.size() <= rootDot.size()) return false;
    for (size_t i = 0; i < rootDot.size(); ++i)
      if (MvToUpper(path[i]) != MvToUpper(rootDot[i])) return false;
    return true;
  };
  std::vector<SLoadFrame> stack;
  std::string path;
  // Values are collected and put into the index in hash order once the text
  // is read (or has failed): inserting in place would move the index's tail
  // for every value.
  CPendingValues pending(m_values, u64(end - text));
  // The old values go after the large buffers are had, the index's included:
  // freeing many small blocks first makes the allocator sort them all out
  // for the next large one.
  path.reserve(256);
  stack.reserve(32);
  m_values.Reserve(pending.Expected());
  DeleteValuesInMemoryOrder(m_values);
  m_values.RemoveAll();

  for (;;) {
    r.SkipWhiteAndDeclarations();
    if (r.p >= end) return stack.empty();
    if (*r.p != '<') return false;
    if (end - r.p >= 2 && r.p[1] == '/') {
      if (stack.empty()) return false;
      const SLoadFrame f = stack.back();
      if (f.factory && underRoot(path)) {
        CMvString subtree(kHeader);
        subtree.Append(f.firstChild, u32(r.p - f.firstChild));
        CMvXMLFile reader;
        if (!reader.Open(subtree, false)) return false;
        if (IMvXMLObject* object = f.factory->CreateFromXML(reader)) {
          const CMvString key(path.c_str() + rootDot.size());
          if (IMvXMLObject* old = m_objects.Find(key)) old->Release();
          if (!m_objects.Set(key, object)) object->Release();
        }
      }
      if (!r.Close(f.name, f.nameLength)) return false;
      path.resize(f.parentPathLength);
      stack.pop_back();
      continue;
    }
    // An opening tag.
    const bool subtree = !stack.empty() && stack.back().childSubtree;
    ++r.p;
    r.SkipWhite();
    const char* name = r.p;
    if (r.p >= end || !(IsNameStart(*r.p) || (subtree && *r.p == '.'))) return false;
    while (r.p < end && (IsNameChar(*r.p) || (subtree && *r.p == '.'))) ++r.p;
    const u32 nameLength = u32(r.p - name);
    const void* gt = std::memchr(r.p, '>', size_t(end - r.p));
    if (!gt || std::memchr(r.p, 0, size_t(static_cast<const char*>(gt) - r.p))) return false;
    r.p = static_cast<const char*>(gt) + 1;
    r.SkipWhiteAndDeclarations();
    const size_t parentLength = path.size();
    if (!path.empty()) path += '.';
    path.append(name, nameLength);

    if (r.p < end && *r.p == '<') {
      if (stack.size() + 1 >= kMaxDepth) return false;
      IMvXMLObjectFactory* factory = nullptr;
      if (!subtree && m_factories.GetCount()) factory = m_factories.Find(CMvString(name, nameLength));
      stack.push_back({name, nameLength, parentLength, subtree || factory != nullptr, factory, r.p});
      continue;
    }
    if (r.p >= end) return false;
    const char* valueStart;
    const char* valueEnd;
    if (*r.p == '"') {
      valueStart = r.p + 1;
      const void* q = std::memchr(valueStart, '"', size_t(end - valueStart));
      if (!q) return false;
      valueEnd = static_cast<const char*>(q);
      r.p = valueEnd + 1;
      r.SkipWhite();
      if (r.p < end && *r.p != '<') {
        // A reformatting XML tool writes "&quot;" back as a plain quote:
        // since "<" is always escaped, the value's quote is the last one
        // before the closing tag.
        const void* lt = std::memchr(r.p, '<', size_t(end - r.p));
        if (!lt) return false;
        const char* e = static_cast<const char*>(lt);
        while (e > r.p && IsWhite(e[-1])) --e;
        if (e == r.p || e[-1] != '"') return false;
        valueEnd = e - 1;
        r.p = e;
      }
    } else {
      valueStart = r.p;
      const void* q = std::memchr(valueStart, '<', size_t(end - valueStart));
      if (!q) return false;
      valueEnd = static_cast<const char*>(q);
      r.p = valueEnd;
    }
    if (!subtree && underRoot(path)) {
      std::unique_ptr<CMvValue> value(new CMvValue());
      if (!AppendUnescapedValue(value->Value, valueStart, u32(valueEnd - valueStart))) return false;
      pending.Add(path.c_str() + rootDot.size(), u32(path.size() - rootDot.size()), value);
    } else if (std::memchr(valueStart, 0, size_t(valueEnd - valueStart))) {
      return false;
    }
    r.SkipWhite();
    if (!r.Close(name, nameLength)) return false;
    path.resize(parentLength);
  }
}

bool CMvStorageXMLFile::Load() {
  CMvMutexLocker lock(&m_lock);
  // The storage throws nothing: running out of memory is a failed load.
  try {
    if (m_text) return LoadFromText(m_text->GetText(), m_text->GetLength());
    if (m_path.IsEmpty()) return false;
    std::string bytes;
    if (!mvstorage::ReadDocumentFile(m_path.GetText(), mvstorage::kMaxDocumentBytes, bytes)) return false;
    return LoadFromText(bytes.c_str(), bytes.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// ---------------------------------------------------------------- enumeration

u32 CMvStorageXMLFile::GetValueCount() { return m_values.GetCount(); }
CMvValue* CMvStorageXMLFile::FindValue(const CMvString& name) { return m_values.Find(name); }
const CMvValue* CMvStorageXMLFile::FindValue(const CMvString& name) const { return m_values.Find(name); }
CMvValue* CMvStorageXMLFile::GetValueAt(u32 index) { return m_values.ValueAt(index); }
const CMvValue* CMvStorageXMLFile::GetValueAt(u32 index) const { return m_values.ValueAt(index); }

CMvValue* CMvStorageXMLFile::DetachValueAt(u32 index) {
  const CMvString* key = m_values.KeyAt(index);
  if (!key) return nullptr;
  CMvValue* v = m_values.ValueAt(index);
  m_values.Set(CMvString(*key), nullptr);
  return v;
}

void CMvStorageXMLFile::Clear() {
  DeleteValuesInMemoryOrder(m_values);
  m_values.Clear();
}

const CMvString* CMvStorageXMLFile::GetNameAt(u32 index) { return m_values.KeyAt(index); }
IMvXMLObject* CMvStorageXMLFile::FindObject(const CMvString& name) { return m_objects.Find(name); }
const IMvXMLObject* CMvStorageXMLFile::FindObject(const CMvString& name) const {
  return m_objects.Find(name);
}

bool CMvStorageXMLFile::RegisterObject(const CMvString& name, IMvXMLObject* object) {
  IMvXMLObject* old = m_objects.Find(name);
  if (!m_objects.Set(name, object)) return false;
  if (old && old != object) old->Release();
  return true;
}

IMvXMLObject* CMvStorageXMLFile::UnregisterObject(const CMvString& name) {
  IMvXMLObject* o = m_objects.Find(name);
  if (o) m_objects.Set(name, nullptr);
  return o;
}

bool CMvStorageXMLFile::RegisterFactory(const CMvString& elementName, IMvXMLObjectFactory* factory) {
  return m_factories.Set(elementName, factory);
}

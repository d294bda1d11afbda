// XML forms of a LUT: the LUT inside a look file, and the LUT object element
// (WriteXML/ReadXML) with its nested "sublut" and the digest "hash".
#include <charconv>
#include <cstring>
#include <memory>
#include <string>

#include "LUTReaders.h"
#include "tinctor/looks/Mv3DLUTFormats.h"
#include "tinctor/storage/MvXMLFile.h"

namespace Tinctor {

namespace {

bool TagIs(const CMvXMLFile& xml, const char* name) { return xml.GetTag().Compare(CMvString(name), 1) == 0; }

// Keeps '0'-'9' and 'A'-'F' only.
CMvString HexDigitsOnly(const CMvString& value) {
  // Small letters are dropped like spaces and quotes, so hex written with 'a'-'f' comes out too
  // short for the caller's length check.
  std::string kept;
  kept.reserve(value.GetLength());
  for (u32 i = 0; i < value.GetLength(); ++i) {
    const char c = value.GetText()[i];
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) kept.push_back(c);
  }
  return CMvString(kept.c_str(), u32(kept.size()));
}

// "%g" without the C locale.
void AppendG(std::string& out, float v) {
  char buf[32];
  // Six significant digits, so 0.1f, which is 0.10000000149 as a double, is written as "0.1". The
  // point never follows the locale; a decimal comma would merge with the commas that Triple puts
  // between numbers.
  const auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::general, 6);
  out.append(buf, r.ptr);
}

CMvString Triple(const float v[3]) {
  std::string s;
  for (int c = 0; c < 3; ++c) {
    if (c) s += ',';
    AppendG(s, v[c]);
  }
  return CMvString(s.c_str(), u32(s.size()));
}

// Accepts a first tag "look", skips its children up to "LUT" and reads that element. A false
// return can leave the table half changed, and ParseLookXML clears it.
bool ReadLookLut(CMv3DLUT& lut, const u8* bytes, u32 length) {
  const char* text = reinterpret_cast<const char*>(bytes);
  CMvXMLFile xml;
  // The text ends at the first NUL or at length, so the buffer needs no terminator.
  if (!xml.Open(CMvString(text, u32(strnlen(text, length))), false)) return false;
  bool isEnd = false;
  xml.ReadNextTag(&isEnd);
  if (xml.IsAtEnd() || isEnd || !TagIs(xml, "look")) return false;
  for (;;) {
    xml.ReadNextTag(&isEnd);
    if (xml.IsAtEnd() || isEnd) return false;
    if (TagIs(xml, "LUT")) break;
    if (!xml.SkipElement()) return false;
  }
  u32 n = 0;
  bool haveSize = false, filled = false;
  float mn[4] = {0, 0, 0, 1}, mx[4] = {1, 1, 1, 1};
  for (;;) {
    xml.ReadNextTag(&isEnd);
    if (xml.IsAtEnd()) return false;
    if (isEnd) break;
    const CMvString value = xml.GetValue();
    if (TagIs(xml, "size")) {
      if (!value.ParseUInt(n)) return false;
      haveSize = true;
    } else if (TagIs(xml, "domainmin")) {
      if (!value.ParseColorF(mn)) return false;
    } else if (TagIs(xml, "domainmax")) {
      if (!value.ParseColorF(mx)) return false;
    } else if (TagIs(xml, "data")) {
      // The size has to come before the data, because the cube is allocated from it here.
      if (!haveSize || n < 2 || !lut.Allocate(n, true)) return false;
      // Three floats, 12 bytes, per entry: a size of 2 gives 8 entries, 96 bytes and so 192 hex
      // digits.
      const u64 bytesWanted = u64(n) * n * n * 12;
      const CMvString hex = HexDigitsOnly(value);
      // Exactly the cube: a short text would leave entries unset.
      if (u64(hex.GetLength()) != bytesWanted * 2 || !hex.DecodeBinary(reinterpret_cast<u8*>(lut.data), u32(bytesWanted))) {
        lut.Clear();
        return false;
      }
      // The decoded RGB triples fill only the front of the buffer. They are spread in place to
      // four floats per entry, with 1.0 as the fourth.
      ExpandRGBToRGBA(lut.data, lut.data, n * n * n, 1.0f);
      filled = true;
    }
    if (!xml.SkipElement()) return false;
  }
  if (!filled) {
    lut.Clear();
    return false;
  }
  lut.SetDomain(mn, mx);
  return true;
}

}  // namespace

bool LooksLikeLookXML(const u8* bytes, u32 length) {
  // Only the first 1024 bytes are searched, and a NUL ends the search sooner. The "<?xml" may be
  // in either case, but "<look>" must be spelled exactly so.
  const u32 head = length < 1024 ? length : 1024;
  std::string s(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), head));
  size_t start = s.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || s.size() - start < 5) return false;
  for (int i = 0; i < 5; ++i)
    if (std::tolower(static_cast<unsigned char>(s[start + i])) != "<?xml"[i]) return false;
  return s.find("<look>", start + 1) != std::string::npos;
}

bool ParseLookXML(CMv3DLUT& lut, const u8* bytes, u32 length) {
  // A malformed text is a failed read, not an error for Parse's caller.
  try {
    if (ReadLookLut(lut, bytes, length)) return true;
  } catch (const CMvXMLParseError&) {
  }
  // Drops whatever a failed or interrupted read had allocated.
  lut.Clear();
  return false;
}

void CMv3DLUT::WriteXML(CMvString& out, u32 indent) {
  if (!fileName.IsEmpty()) out += CMvString::XmlElement("filename", indent, fileName);
  out += CMvString::XmlElementBool("is3d", indent, is3D != 0);
  out += CMvString::XmlElementUInt("size", indent, size);
  out += CMvString::XmlElement("min", indent, Triple(domainMin));
  out += CMvString::XmlElement("max", indent, Triple(domainMax));
  CMvString hex;
  // An empty table still gets its data element, with nothing between the quotes.
  if (data && size) hex.EncodeBinary(reinterpret_cast<const u8*>(data), GetDataSize(), true);
  out += CMvString::Spaces(indent);
  out += "<data>\"";
  out += hex;
  out += "\"</data>\n";
  if (subLUT) {
    out += CMvString::Spaces(indent);
    out += "<sublut>\n";
    // The nested table is written by the same method two columns further in, which is the form
    // ReadXML reads back by recursion.
    subLUT->WriteXML(out, indent + 2);
    out += CMvString::Spaces(indent);
    out += "</sublut>\n";
  }
}

// Reads the children of the element the reader stands in, through its end tag. They may come in
// any order, since the table is built only after the last one. Returns null for an empty element,
// a bad value or a second sublut.
CMv3DLUT* CMv3DLUT::ReadXML(CMvXMLFile& reader) {
  bool isEnd = false;
  reader.ReadNextTag(&isEnd);
  if (isEnd || reader.IsAtEnd()) return nullptr;
  CMvString name, hash, dataText;
  u32 n = 0;
  bool cube = false;
  double mn[3] = {0, 0, 0}, mx[3] = {1, 1, 1};
  std::unique_ptr<CMv3DLUT> sub;
  bool sawSub = false;
  // What was read is freed by the owners here when the reader throws.
  for (; !isEnd && !reader.IsAtEnd(); reader.ReadNextTag(&isEnd)) {
    if (TagIs(reader, "sublut")) {
      if (sawSub) return nullptr;
      sawSub = true;
      sub.reset(ReadXML(reader));  // reads through the sublut's end tag
      if (!sub) return nullptr;
      // The recursive call has already consumed the sublut's end tag, so a SkipElement here would
      // swallow the next sibling.
      continue;
    }
    const CMvString value = reader.GetValue();
    bool ok = true;
    if (TagIs(reader, "filename")) {
      name = value;
    } else if (TagIs(reader, "hash")) {
      hash = value;
    } else if (TagIs(reader, "size")) {
      ok = value.ParseUInt(n);
    } else if (TagIs(reader, "min")) {
      ok = value.ParseVector3D(mn);
    } else if (TagIs(reader, "max")) {
      ok = value.ParseVector3D(mx);
    } else if (TagIs(reader, "is3d")) {
      ok = value.ParseBool(cube);
    } else if (TagIs(reader, "data")) {
      dataText = value;
    }
    if (!ok) return nullptr;
    if (!reader.SkipElement()) return nullptr;
  }
  const u32 subSize = sub ? sub->size : 0;
  if (!hash.IsEmpty()) {
    hash.MakeUpper();
    // Looked up before the data text is decoded, so a hit saves that work. The sublut read above
    // is then freed by its owner.
    if (CMv3DLUT* hit = ShareCachedDigest(hash, cube, n, subSize)) return hit;
  }
  if (n < 2 || (cube && n > kMaxCubeSize) || n > kMaxTableSize) return nullptr;
  // Counted in 64 bits so that the cube of n cannot wrap before it is compared.
  const u64 count = cube ? u64(n) * n * n : n;
  // Four floats are 16 bytes or 32 hex digits per entry: a cube of size 17 has 4913 entries and
  // needs 157216 digits.
  if (u64(dataText.GetLength()) != count * 32) return nullptr;
  std::unique_ptr<CMv3DLUT> lut(new CMv3DLUT);
  if (!lut->Allocate(n, cube)) return nullptr;
  if (!dataText.DecodeBinary(reinterpret_cast<u8*>(lut->data), u32(count * 16))) return nullptr;
  if (!name.IsEmpty()) lut->fileName = name;
  if (sub) lut->SetSubLUT(sub.release());
  const float fmn[4] = {float(mn[0]), float(mn[1]), float(mn[2]), 1.0f};
  const float fmx[4] = {float(mx[0]), float(mx[1]), float(mx[2]), 1.0f};
  lut->SetDomain(fmn, fmx);
  // Comes last, when the data, nested table and domain are all in place.
  lut->EnterCacheByDigest();
  return lut.release();
}

}  // namespace Tinctor

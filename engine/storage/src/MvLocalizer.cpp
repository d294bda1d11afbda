#include "tinctor/storage/MvLocalizer.h"

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "StorageFileRead.h"
#include "tinctor/foundation/MvLocalizeHook.h"
#include "tinctor/foundation/MvPathText.h"
#include "tinctor/kernels/byteorder.h"
#include "tinctor/storage/MvLog.h"

namespace {

CMvString LocalizeThroughInstance(const CMvString& key) {
  return CMvLocalizer::GetInstance().Localize(key);
}

// "$$$/" at the start and an "=" at or after the fifth character.
u32 KeyEnd(const CMvString& text) {
  if (!text.StartsWith("$$$/")) return kMvNotFound;
  return text.FindChar('=', 4);
}

bool IsConversionChar(char c) { return c && std::strchr("diouxXeEfFgGaAcspn", c) != nullptr; }

// The printf conversions of a text, each as written ("%-8.3lld"), read as
// printf reads them: a blank after "%" is the space flag, not a literal
// ("% s" consumes an argument). Only "%%" is literal. A "%" that starts no
// valid conversion counts as itself and the next character, so it must be
// kept too.
std::vector<std::string> Conversions(const CMvString& text) {
  std::vector<std::string> out;
  const char* s = text.GetText();
  const u32 n = text.GetLength();
  for (u32 i = 0; i < n; ++i) {
    if (s[i] != '%') continue;
    if (i + 1 < n && s[i + 1] == '%') {
      ++i;
      continue;
    }
    u32 j = i + 1;
    while (j < n && std::strchr("-+#0 '", s[j])) ++j;
    if (j < n && s[j] == '*') ++j;
    else
      while (j < n && s[j] >= '0' && s[j] <= '9') ++j;
    if (j < n && s[j] == '.') {
      ++j;
      if (j < n && s[j] == '*') ++j;
      else
        while (j < n && s[j] >= '0' && s[j] <= '9') ++j;
    }
    if (j + 2 < n && s[j] == 'I' && ((s[j + 1] == '6' && s[j + 2] == '4') || (s[j + 1] == '3' && s[j + 2] == '2')))
      j += 3;
    else if (j + 1 < n && ((s[j] == 'h' && s[j + 1] == 'h') || (s[j] == 'l' && s[j + 1] == 'l')))
      j += 2;
    else if (j < n && std::strchr("hlLqjztI", s[j]))
      ++j;
    if (j < n && IsConversionChar(s[j])) {
      out.emplace_back(s + i, j - i + 1);
      i = j;
    } else {
      out.emplace_back(s + i, i + 1 < n ? 2 : 1);
      if (i + 1 < n) ++i;
    }
  }
  return out;
}

}  // namespace

CMvLocalizer& CMvLocalizer::GetInstance() {
  static CMvLocalizer instance;
  return instance;
}

CMvLocalizer::CMvLocalizer() : m_cache(128, 128), m_dictionary(128, 128) {
  std::setlocale(LC_TIME, "");
  SetLocalizeHook(&LocalizeThroughInstance);
}

CMvLocalizer::~CMvLocalizer() { SetLocalizeHook(nullptr); }

void CMvLocalizer::ClearLocked() {
  m_cache.Clear();
  m_dictionary.DeleteAll();
  m_retired.Clear();
}

bool CMvLocalizer::ConversionsAgree(const CMvString& defaultText, const CMvString& translation) {
  const std::vector<std::string> d = Conversions(defaultText);
  const std::vector<std::string> t = Conversions(translation);
  if (t.size() > d.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] != d[i]) return false;
  return true;
}

const CMvString& CMvLocalizer::Localize(const CMvString& text) {
  CMvMutexLocker lock(&m_lock);
  if (const CMvString* cached = m_cache.Find(text)) return *cached;
  const u32 e = KeyEnd(text);
  if (e == kMvNotFound) return text;
  const CMvString key = text.Left(e);
  const CMvString deflt = text.Mid(e + 1);
  if (CMvString* translation = m_dictionary.Find(key)) {
    if (ConversionsAgree(deflt, *translation)) {
      if (!m_cache.Set(text, translation)) return *translation;
      return *translation;
    }
    if (CMvLog* log = GetEngineLog()) log->Log("Localization", "Format string mismatch in: %s", key.GetText());
    // Cached texts may still point at the refused translation.
    m_retired.AddTail(translation);
    m_dictionary.Set(key, nullptr);
  }
  CMvString* own = new CMvString(deflt);
  if (!m_dictionary.Set(key, own)) {
    m_retired.AddTail(own);
    return *own;
  }
  m_cache.Set(text, own);
  return *own;
}

CMvString CMvLocalizer::UnescapeValue(const CMvString& value) {
  CMvString r(value.GetLength() + 1);
  const char* s = value.GetText();
  const u32 n = value.GetLength();
  for (u32 i = 0; i < n; ++i) {
    if (s[i] != '\\' || i + 1 == n) {
      r.AppendChar(s[i]);
      continue;
    }
    const char c = s[++i];
    switch (c) {
      case 'n': r.AppendChar('\n'); break;
      case 'r': r.AppendChar('\r'); break;
      case 't': r.AppendChar('\t'); break;
      case 'x': {
        const CMvString hex = value.Mid(i + 1, 2);
        u8 byte = 0;
        if (hex.GetLength() == 2 && hex.DecodedSize() == 1 && hex.DecodeBinary(&byte, 1) && byte != 0)
          r.AppendChar(char(byte));
        i += hex.GetLength();
        break;
      }
      default: r.AppendChar(c); break;
    }
  }
  return r;
}

CMvString CMvLocalizer::DecodeDictionaryText(u8* data, u64 size) {
  CMvString text;
  auto utf16 = [&](u64 skip) {
    const u64 units = (size - skip) / 2;
    std::vector<u16> buf(units + 1, 0);
    std::memcpy(buf.data(), data + skip, units * 2);
    text.SetUtf16(buf.data(), u32(units));
  };
  auto utf32 = [&](u64 skip) {
    const u64 units = (size - skip) / 4;
    std::vector<u32> buf(units + 1, 0);
    std::memcpy(buf.data(), data + skip, units * 4);
    text.SetUtf32(buf.data(), u32(units));
  };
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    text.Set(reinterpret_cast<const char*>(data + 3), u32(size - 3));
  } else if (size >= 4 && data[0] == 0xFF && data[1] == 0xFE && data[2] == 0 && data[3] == 0) {
    utf32(4);
  } else if (size >= 4 && data[0] == 0xFE && data[1] == 0xFF && data[2] == 0 && data[3] == 0) {
    // Taken like FF FE 00 00: little-endian UTF-32 after the four bytes.
    utf32(4);
  } else if (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0xFE && data[3] == 0xFF) {
    Tinctor::SwapByteOrder32(data, data, size / 4);
    utf32(4);
  } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    utf16(2);
  } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    Tinctor::SwapByteOrder16(data, data, size / 2);
    utf16(2);
  } else {
    text.Set(reinterpret_cast<const char*>(data), u32(size));
  }
  return text;
}

bool CMvLocalizer::LoadDictionary(const CMvString& path) {
  std::string bytes;
  if (path.IsEmpty() || !mvstorage::ReadDocumentFile(path.GetText(), kMaxDictionaryBytes, bytes)) return false;
  if (bytes.size() < 4) return false;
  const CMvString text = DecodeDictionaryText(reinterpret_cast<u8*>(bytes.data()), bytes.size());

  CMvMutexLocker lock(&m_lock);
  ClearLocked();
  const char* s = text.GetText();
  const u32 n = text.GetLength();
  const CMvString trimSet("\n\t \r");
  for (u32 start = 0; start < n;) {
    u32 end = text.FindChar('\n', start);
    if (end == kMvNotFound) end = n;
    CMvString line(s + start, end - start);
    start = end + 1;
    line.Trim(trimSet);
    if (line.GetLength() >= 2 && line.FirstChar() == '"' && line.LastChar() == '"')
      line = line.Mid(1, line.GetLength() - 2);
    const u32 e = KeyEnd(line);
    if (e == kMvNotFound) continue;
    CMvString* value = new CMvString(UnescapeValue(line.Mid(e + 1)));
    const CMvString key = line.Left(e);
    if (CMvString* old = m_dictionary.Find(key)) {
      delete old;
      m_dictionary.Set(key, nullptr);
    }
    if (!m_dictionary.Set(key, value)) delete value;
  }
  return true;
}

void CMvLocalizer::LocalizeQuotedKeys(CMvString& text) {
  u32 from = 0;
  for (;;) {
    const u32 s = text.Find("\"$$$/", from);
    if (s == kMvNotFound) return;
    u32 close = kMvNotFound;
    for (u32 i = s + 5; i < text.GetLength(); ++i) {
      if (text.CharAt(i) != '"') continue;
      const bool one = i >= 1 && text.CharAt(i - 1) == '\\';
      const bool two = i >= 2 && text.CharAt(i - 2) == '\\';
      if (one && !two) continue;
      close = i;
      break;
    }
    if (close == kMvNotFound) return;
    CMvString key = text.Mid(s + 1, close - s - 1);
    key.Replace("\\\"", "\"");
    const CMvString localized = Localize(key);
    CMvString rebuilt = text.Left(s);
    rebuilt += localized;
    // Go on behind the inserted text, so a translation holding its own
    // quoted key cannot loop.
    from = rebuilt.GetLength();
    rebuilt += text.Mid(close + 1);
    text.Swap(rebuilt);
  }
}

CMvString CMvLocalizer::MakeFileNameKey(const CMvString& path) {
  if (path.IsEmpty()) return CMvString();
  const CMvString n = GetFileNameOfPath(path);
  if (n.IsEmpty()) return CMvString();
  return "\"$$$/LocalizedFileNames/" + n + "=" + n + "\"";
}

CMvString CMvLocalizer::MakeFolderNameKey(const CMvString& path) {
  if (path.IsEmpty()) return CMvString();
  CMvString n = path;
  const CMvString parent = GetParentFolder(path);
  if (!parent.IsEmpty()) n.Replace(parent, CMvString(), false);
  if (n.IsEmpty()) return CMvString();
  return "\"$$$/LocalizedFolderNames/" + n + "=" + n + "\"";
}

CMvString CMvLocalizer::GetFallbackLocale(const CMvString& locale) {
  if (locale.IsEqualNoCase("fr_CA") || locale.IsEqualNoCase("fr_MA")) return CMvString("fr_FR");
  if (locale.IsEqualNoCase("es_MX")) return CMvString("es_ES");
  return CMvString("en_US");
}

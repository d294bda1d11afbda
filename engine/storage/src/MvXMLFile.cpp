#include "tinctor/storage/MvXMLFile.h"

#include <cstring>
#include <string>

#include "StorageFileRead.h"
#include "tinctor/storage/MvLocalizer.h"

namespace {

const char kNotOpen[] = "$$$/Errors/XMLFileIsNotOpen=XML file is not open.";
const char kEndOfFile[] =
    "$$$/Errors/UnexpectedEndOfFileWhileLookingFor=Unexpected end of file while looking for";
const char kExpected[] = "$$$/Errors/Expected=Expected";
const char kWhitespaceInTag[] =
    "$$$/Errors/WhitespaceUnexpectedInBrackets=Whitespace unexpected in < > brackets.";
const char kNewlineInTag[] = "$$$/Errors/NewlineUnexpectedInBrackets=Newline unexpected in < > brackets.";
const char kUnexpectedEndTag[] =
    "$$$/Errors/UnexpectedEndTagAtRootLevel=Unexpected end tag at root level";
const char kNewlineInValue[] =
    "$$$/Errors/UnexpectedNewlineInValue=Unexpected newline in value. Use \" \" to enclose values "
    "with newlines.";


inline bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

CMvString CMvXMLParseError::ToString() const {
  CMvString s;
  s.Format("%s\nLine: %u Column: %u", m_message.GetText(), m_line, m_column);
  return s;
}

CMvXMLFile::CMvXMLFile()
    : m_atEnd(false),
      m_valueStart(nullptr),
      m_line(1),
      m_column(0),
      m_pos(nullptr),
      m_buffer(nullptr),
      m_end(nullptr),
      m_restoreLt(false),
      m_valueCached(false),
      m_hashCached(false),
      m_hash(0) {}

CMvXMLFile::~CMvXMLFile() { Close(); }

void CMvXMLFile::Close() {
  std::string().swap(m_text);
  m_buffer = nullptr;
  m_pos = nullptr;
  m_end = nullptr;
  m_tags.clear();
}

bool CMvXMLFile::Open(const CMvString& source, bool isFile) {
  Close();
  m_fileName.Empty();
  m_atEnd = false;
  m_restoreLt = false;
  m_line = 1;
  m_column = 0;
  m_tag.Empty();
  m_value.Empty();
  m_valueStart = nullptr;
  m_valueCached = false;
  m_hashCached = false;
  m_tagHasher.Reset();
  // The file's bytes are the buffer (a std::string ends in a zero byte), so
  // the text is held once.
  if (isFile) {
    if (!mvstorage::ReadDocumentFile(source.GetText(), mvstorage::kMaxDocumentBytes, m_text)) return false;
    m_fileName = source;
  } else {
    m_text.assign(source.GetText(), source.GetLength());
  }
  m_buffer = m_text.data();
  m_pos = m_buffer;
  // The text ends at its first zero byte, as a terminated buffer does.
  m_end = m_buffer + std::strlen(m_buffer);
  return true;
}

void CMvXMLFile::Fail(const char* key, const CMvString& suffix) {
  CMvString message = CMvLocalizer::GetInstance().Localize(CMvString(key));
  message += suffix;
  throw CMvXMLParseError(message, m_line, m_column);
}

// Steps over one character; a CR LF or LF CR pair is one line break.
void CMvXMLFile::Step() {
  const char c = *m_pos++;
  if (c == '\r' || c == '\n') {
    const char other = c == '\r' ? '\n' : '\r';
    if (m_pos < m_end && *m_pos == other) ++m_pos;
    ++m_line;
    m_column = 0;
  } else {
    ++m_column;
  }
}

// The scanning loops below keep position, line and column in locals and
// store them before returning or throwing, so an error reports the same place
// as stepping character by character would.
void CMvXMLFile::SkipWhite() {
  char* p = m_pos;
  char* const end = m_end;
  u32 line = m_line;
  u32 column = m_column;
  while (p < end) {
    const char c = *p;
    if (c == ' ' || c == '\t') {
      ++p;
      ++column;
    } else if (c == '\r' || c == '\n') {
      ++p;
      if (p < end && *p == (c == '\r' ? '\n' : '\r')) ++p;
      ++line;
      column = 0;
    } else {
      break;
    }
  }
  m_pos = p;
  m_line = line;
  m_column = column;
}

void CMvXMLFile::SkipDeclarations() {
  SkipWhite();
  while (m_end - m_pos >= 2 && m_pos[0] == '<' && (m_pos[1] == '!' || m_pos[1] == '?')) {
    while (m_pos < m_end && *m_pos != '>') Step();
    if (m_pos < m_end) Step();
    SkipWhite();
  }
}

void CMvXMLFile::ReadNextTag(bool* isEnd) {
  bool scratch;
  if (!isEnd) isEnd = &scratch;
  *isEnd = false;
  if (!m_buffer) throw CMvXMLParseError(CMvLocalizer::GetInstance().Localize(CMvString(kNotOpen)), 0, 0);
  if (m_restoreLt) {
    *m_pos = '<';
    m_restoreLt = false;
  }
  SkipDeclarations();
  if (m_pos >= m_end) {
    m_atEnd = true;
    if (!m_tags.empty()) {
      const SOpenTag& top = m_tags.back();
      Fail(kEndOfFile, " </" + CMvString(m_buffer + top.offset, top.length) + ">");
    }
    return;
  }
  m_tag.Empty();
  m_hashCached = false;
  m_valueCached = false;
  m_valueStart = nullptr;
  if (*m_pos != '<') Fail(kExpected, CMvString(" <"));
  ++m_pos;  // '<'
  ++m_column;
  char* const start = m_pos;
  char* p = start;
  char* const end = m_end;
  while (p < end && *p != '>') {
    const char c = *p;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      m_column += u32(p - start);
      m_pos = p;
      Fail(c == ' ' || c == '\t' ? kWhitespaceInTag : kNewlineInTag, CMvString());
    }
    ++p;
  }
  const u32 length = u32(p - start);
  m_column += length;
  m_pos = p;
  if (p >= end) {
    m_atEnd = true;
    Fail(kEndOfFile, CMvString(" >"));
  }
  m_tag.Set(start, length);
  ++m_pos;  // '>'
  ++m_column;
  if (length && start[0] == '/') {
    const char* name = start + 1;
    const u32 nameLength = length - 1;
    bool matches = !m_tags.empty() && m_tags.back().length == nameLength;
    if (matches) {
      const char* open = m_buffer + m_tags.back().offset;
      for (u32 i = 0; i < nameLength; ++i) {
        if (MvToLower(name[i]) != MvToLower(open[i])) {
          matches = false;
          break;
        }
      }
    }
    if (!matches) Fail(kUnexpectedEndTag, ": </" + CMvString(name, nameLength) + ">");
    m_tags.pop_back();
    if (m_tags.empty()) {
      m_tag.Empty();
    } else {
      m_tag.Set(m_buffer + m_tags.back().offset, m_tags.back().length);
    }
    *isEnd = true;
    return;
  }
  m_tags.push_back(SOpenTag{u32(start - m_buffer), length});
  ReadValue();
}

void CMvXMLFile::ReadValue() {
  static char empty[1] = {0};
  m_valueStart = empty;
  m_valueCached = false;
  SkipDeclarations();
  if (m_pos >= m_end || *m_pos == '<') {
    // Children or the end tag follow; at the end of the text the next
    // ReadNextTag reports the open element.
    return;
  }
  char* const end = m_end;
  if (*m_pos == '"') {
    char* const start = m_pos + 1;
    char* p = start;
    u32 line = m_line;
    u32 column = m_column + 1;
    while (p < end && *p != '"') {
      const char c = *p++;
      if (c == '\r' || c == '\n') {
        if (p < end && *p == (c == '\r' ? '\n' : '\r')) ++p;
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    m_pos = p;
    m_line = line;
    m_column = column;
    if (p >= end) {
      m_atEnd = true;
      Fail(kEndOfFile, CMvString(" '\"'"));
    }
    *p = 0;
    ++m_pos;
    ++m_column;
    m_valueStart = start;
    return;
  }
  char* const start = m_pos;
  char* p = start;
  while (p < end && *p != '<') {
    if (*p == '\r' || *p == '\n') {
      m_column += u32(p - start);
      m_pos = p;
      Fail(kNewlineInValue, CMvString());
    }
    ++p;
  }
  m_column += u32(p - start);
  m_pos = p;
  if (p >= end) {
    m_atEnd = true;
    Fail(kEndOfFile, CMvString(" '<'"));
  }
  char* last = p;
  while (last > start && IsWhite(last[-1])) --last;
  if (last == p) m_restoreLt = true;
  *last = 0;
  m_valueStart = start;
}

bool CMvXMLFile::SkipElement() {
  if (m_atEnd) return false;
  u32 depth = 0;
  for (;;) {
    bool isEnd = false;
    ReadNextTag(&isEnd);
    if (m_atEnd) return false;
    if (isEnd) {
      if (depth == 0) return true;
      --depth;
    } else {
      ++depth;
    }
  }
}

u32 CMvXMLFile::GetTagHash() {
  if (!m_hashCached) {
    m_tag.MakeUpper();
    m_tagHasher.Reset();
    m_tagHasher.Add(reinterpret_cast<const u8*>(m_tag.GetText()), m_tag.GetLength());
    m_hash = m_tagHasher.GetValue();
    m_hashCached = true;
  }
  return m_hash;
}

const CMvString& CMvXMLFile::GetValue() {
  if (!m_valueCached) {
    m_value = m_valueStart ? m_valueStart : "";
    m_valueCached = true;
  }
  return m_value;
}

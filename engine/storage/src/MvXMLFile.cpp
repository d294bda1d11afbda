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
      m_tags(128),
      m_valueCached(false),
      m_hashCached(false),
      m_hash(0) {}

CMvXMLFile::~CMvXMLFile() { Close(); }

void CMvXMLFile::Close() {
  std::string().swap(m_text);
  m_buffer = nullptr;
  m_pos = nullptr;
  m_end = nullptr;
  m_tags.Clear();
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

void CMvXMLFile::SkipWhite() {
  while (m_pos < m_end && IsWhite(*m_pos)) Step();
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
    if (m_tags.GetTop() != 0) Fail(kEndOfFile, " </" + m_tags.Back() + ">");
    return;
  }
  m_tag.Empty();
  m_hashCached = false;
  m_valueCached = false;
  m_valueStart = nullptr;
  if (*m_pos != '<') Fail(kExpected, CMvString(" <"));
  Step();
  const char* start = m_pos;
  for (;;) {
    if (m_pos >= m_end) {
      m_atEnd = true;
      Fail(kEndOfFile, CMvString(" >"));
    }
    const char c = *m_pos;
    if (c == '>') break;
    if (c == ' ' || c == '\t') Fail(kWhitespaceInTag, CMvString());
    if (c == '\r' || c == '\n') Fail(kNewlineInTag, CMvString());
    Step();
  }
  m_tag.Set(start, u32(m_pos - start));
  Step();  // '>'
  if (m_tag.FirstChar() == '/') {
    const CMvString name = m_tag.Mid(1);
    if (m_tags.GetTop() == 0 || !name.IsEqualNoCase(m_tags.Back()))
      Fail(kUnexpectedEndTag, ": </" + name + ">");
    m_tags.PopBack();
    m_tag = m_tags.Back();
    *isEnd = true;
    return;
  }
  m_tags.PushBack(m_tag);
  ReadValue();
}

void CMvXMLFile::ReadValue() {
  static char empty[1] = {0};
  m_valueStart = empty;
  m_valueCached = false;
  SkipDeclarations();
  if (m_pos >= m_end || *m_pos == '<') {
    if (m_pos >= m_end) return;  // the next ReadNextTag reports the open element
    return;
  }
  if (*m_pos == '"') {
    Step();
    char* start = m_pos;
    while (m_pos < m_end && *m_pos != '"') Step();
    if (m_pos >= m_end) {
      m_atEnd = true;
      Fail(kEndOfFile, CMvString(" '\"'"));
    }
    *m_pos = 0;
    Step();
    m_valueStart = start;
    return;
  }
  char* start = m_pos;
  while (m_pos < m_end && *m_pos != '<') {
    if (*m_pos == '\r' || *m_pos == '\n') Fail(kNewlineInValue, CMvString());
    Step();
  }
  if (m_pos >= m_end) {
    m_atEnd = true;
    Fail(kEndOfFile, CMvString(" '<'"));
  }
  char* last = m_pos;
  while (last > start && IsWhite(last[-1])) --last;
  if (last == m_pos) m_restoreLt = true;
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

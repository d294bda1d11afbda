// CMvXMLFile: the streaming reader of element-only XML, tag by tag, with
// line and column; malformed input throws CMvXMLParseError.
#pragma once

#include <string>
#include <vector>

#include "tinctor/foundation/MvCheckSum.h"
#include "tinctor/foundation/MvDeque.h"
#include "tinctor/foundation/MvString.h"

class CMvXMLParseError {
 public:
  CMvXMLParseError(const CMvString& message, u32 line, u32 column)
      : m_message(message), m_line(line), m_column(column) {}
  CMvXMLParseError(const CMvXMLParseError&) = default;

  const CMvString& GetMessage() const { return m_message; }
  u32 GetLine() const { return m_line; }
  u32 GetColumn() const { return m_column; }
  // The message, "\nLine: ", the line, " Column: " and the column.
  CMvString ToString() const;

 private:
  CMvString m_message;
  u32 m_line;
  u32 m_column;
};

class CMvXMLFile {
 public:
  CMvXMLFile();
  virtual ~CMvXMLFile();
  CMvXMLFile(const CMvXMLFile&) = delete;
  CMvXMLFile& operator=(const CMvXMLFile&) = delete;

  // isFile: source names a file read whole; else source is the text itself.
  bool Open(const CMvString& source, bool isFile);
  void ReadNextTag(bool* isEnd);
  bool SkipElement();

  const CMvString& GetTag() const { return m_tag; }
  // CRC-32 register of the upper-cased tag; the tag stays upper-case.
  u32 GetTagHash();
  const CMvString& GetValue();
  bool IsAtEnd() const { return m_atEnd; }
  u32 GetLine() const { return m_line; }
  u32 GetColumn() const { return m_column; }
  CMvString GetFileName() const { return m_fileName; }
  // Open elements, the innermost last.
  u32 GetDepth() const { return u32(m_tags.size()); }

 private:
  void Close();
  [[noreturn]] void Fail(const char* key, const CMvString& suffix);
  void Step();
  void SkipWhite();
  void SkipDeclarations();
  void ReadValue();

  CMvString m_fileName;
  bool m_atEnd;
  char* m_valueStart;
  u32 m_line;
  u32 m_column;
  char* m_pos;
  char* m_buffer;  // m_text's bytes, null while closed
  char* m_end;
  bool m_restoreLt;
  // An open element's name as it stands in the buffer (tag bytes are never
  // overwritten), so opening and closing elements allocates nothing.
  struct SOpenTag {
    u32 offset;
    u32 length;
  };
  std::vector<SOpenTag> m_tags;
  CMvString m_tag;
  CMvString m_value;
  bool m_valueCached;
  CMvCRC32CheckSum m_tagHasher;
  bool m_hashCached;
  u32 m_hash;
  std::string m_text;
};

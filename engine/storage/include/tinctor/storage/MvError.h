// CMvError: the engine's structured failure report with severity, position
// and owned child reports, rendered as text or HTML.
#pragma once

#include "tinctor/foundation/MvDeque.h"
#include "tinctor/foundation/MvString.h"

class CMvError {
 public:
  enum : u32 { kInformation = 0, kWarning = 1, kError = 2, kInternalUnexpectedError = 3 };

  CMvError(const CMvString& message, u32 severity, const CMvString& detail);
  CMvError(const CMvString& message, const CMvString& file, u32 line, u32 column, u32 severity,
           const CMvString& detail);
  CMvError(CMvError* child, const CMvString& message, const CMvString& file, u32 line, u32 column,
           u32 severity, const CMvString& detail);
  CMvError(CMvError* child, const CMvString& message, u32 severity, const CMvString& detail);
  CMvError(const CMvError& other);
  CMvError& operator=(const CMvError&) = delete;

  virtual ~CMvError();
  virtual CMvError* Clone() const;
  virtual CMvString GetMessage() const;
  virtual CMvString GetFile() const;
  virtual u32 GetLine() const;
  virtual u32 GetColumn() const;
  // The largest severity of this report and all its descendants.
  virtual u32 GetSeverity() const;
  virtual CMvString FormatHTML(bool nested) const;
  virtual CMvString FormatText(u32 indent, bool nested) const;

  // Takes ownership.
  void AddChild(CMvError* child);
  u32 GetChildCount() const;
  CMvError* GetChild(u32 index) const;
  CMvString CollectDetails() const;

  // The out-parameter rule: an empty slot takes the report, otherwise it
  // becomes a child of the report already there. A null report does nothing.
  static void Report(CMvError** slot, CMvError* report);

 private:
  CMvString m_message;
  CMvString m_file;
  u32 m_line;
  u32 m_column;
  u32 m_severity;
  CMvString m_detail;
  CMvDeque<CMvError> m_children;
};

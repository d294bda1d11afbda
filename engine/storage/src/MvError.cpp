#include "tinctor/storage/MvError.h"

#include "tinctor/storage/MvLocalizer.h"

CMvError::CMvError(const CMvString& message, u32 severity, const CMvString& detail)
    : m_message(message), m_line(0), m_column(0), m_severity(severity), m_detail(detail) {}

CMvError::CMvError(const CMvString& message, const CMvString& file, u32 line, u32 column,
                   u32 severity, const CMvString& detail)
    : m_message(message),
      m_file(file),
      m_line(line),
      m_column(column),
      m_severity(severity),
      m_detail(detail) {}

CMvError::CMvError(CMvError* child, const CMvString& message, const CMvString& file, u32 line,
                   u32 column, u32 severity, const CMvString& detail)
    : CMvError(message, file, line, column, severity, detail) {
  if (child) AddChild(child);
}

CMvError::CMvError(CMvError* child, const CMvString& message, u32 severity,
                   const CMvString& detail)
    : CMvError(message, severity, detail) {
  if (child) AddChild(child);
}

CMvError::CMvError(const CMvError& other)
    : m_message(other.m_message),
      m_file(other.m_file),
      m_line(other.m_line),
      m_column(other.m_column),
      m_severity(other.m_severity),
      m_detail(other.m_detail) {
  for (u32 i = 0; i < other.GetChildCount(); ++i) AddChild(new CMvError(*other.GetChild(i)));
}

CMvError::~CMvError() {
  for (u32 i = 0; i < GetChildCount(); ++i) delete GetChild(i);
}

CMvError* CMvError::Clone() const { return new CMvError(*this); }
CMvString CMvError::GetMessage() const { return m_message; }
CMvString CMvError::GetFile() const { return m_file; }
u32 CMvError::GetLine() const { return m_line; }
u32 CMvError::GetColumn() const { return m_column; }

u32 CMvError::GetSeverity() const {
  u32 s = m_severity;
  for (u32 i = 0; i < GetChildCount(); ++i) {
    const u32 c = GetChild(i)->GetSeverity();
    if (c > s) s = c;
  }
  return s;
}

void CMvError::AddChild(CMvError* child) {
  if (child) m_children.AddTail(child);
}

u32 CMvError::GetChildCount() const { return m_children.GetCount(); }

CMvError* CMvError::GetChild(u32 index) const {
  if (index >= GetChildCount()) return nullptr;
  return m_children.GetAt(m_children.GetLowestUsed() + index);
}

CMvString CMvError::CollectDetails() const {
  CMvString r;
  if (!m_detail.IsEmpty()) {
    r += '_';
    r += m_detail;
  }
  for (u32 i = 0; i < GetChildCount(); ++i) r += GetChild(i)->CollectDetails();
  return r;
}

void CMvError::Report(CMvError** slot, CMvError* report) {
  if (!report) return;
  if (!slot) {
    delete report;
    return;
  }
  if (*slot)
    (*slot)->AddChild(report);
  else
    *slot = report;
}

namespace {

CMvString Loc(const char* key) { return CMvLocalizer::GetInstance().Localize(CMvString(key)); }

CMvString Title(u32 s) {
  static const char* const kTitles[] = {
      "$$$/Errors/Result/Information=Information", "$$$/Errors/Result/Warning=Warning",
      "$$$/Errors/Result/Error=Error",
      "$$$/Errors/Result/InternalUnexpectedError=Internal Unexpected Error"};
  return Loc(kTitles[s > 3 ? 3 : s]);
}

CMvString Reported(u32 s, bool plural) {
  static const char* const kSingle[] = {
      "$$$/Errors/Result/InformationWasReported=Information was reported.",
      "$$$/Errors/Result/WarningWasReported=Warning was reported.",
      "$$$/Errors/Result/ErrorWasReported=Error was reported.",
      "$$$/Errors/Result/InternalUnexpectedErrorWasReported=Internal Unexpected Error was "
      "reported."};
  static const char* const kPlural[] = {
      "$$$/Errors/Result/InformationsWereReported=Informations were reported.",
      "$$$/Errors/Result/WarningsWereReported=Warnings were reported.",
      "$$$/Errors/Result/ErrorsWereReported=Errors were reported.",
      "$$$/Errors/Result/InternalUnexpectedErrorsWereReported=Internal Unexpected Errors were "
      "reported."};
  return Loc((plural ? kPlural : kSingle)[s > 3 ? 3 : s]);
}

const char kFile[] = "$$$/Errors/Description/File=File";
const char kLine[] = "$$$/Errors/Description/Line=Line";
const char kColumn[] = "$$$/Errors/Description/Column=Column";
const char kSeeDetails[] = "$$$/Errors/Description/SeeDetailsBellow=See details below";

}  // namespace

CMvString CMvError::FormatText(u32 indent, bool nested) const {
  const u32 s = GetSeverity();
  const bool hasChildren = GetChildCount() != 0;
  const CMvString m = GetMessage();
  CMvString t = m.IsEmpty() ? Reported(s, hasChildren) : Title(s);
  t += "\n";
  if (!m.IsEmpty()) {
    t += m;
    if (t.LastChar() != '\n') t += "\n";
  }
  const CMvString f = GetFile();
  if (!f.IsEmpty()) {
    t += Loc(kFile);
    t += ": ";
    t += f;
    if (GetLine() != 0) {
      t += "\n";
      t += Loc(kLine);
      t += ": ";
      t += CMvString::FromUInt(GetLine());
      if (GetColumn() != 0) {
        t += " ";
        t += Loc(kColumn);
        t += ": ";
        t += CMvString::FromUInt(GetColumn());
      }
    }
    t += "\n";
  }
  if (hasChildren) {
    if (!nested) {
      t += Loc(kSeeDetails);
      t += ":\n";
    }
    for (u32 i = 0; i < GetChildCount(); ++i) t += GetChild(i)->FormatText(indent + 2, true);
  }
  t += "\n\n";
  t.Indent(indent);
  return t;
}

CMvString CMvError::FormatHTML(bool nested) const {
  const u32 s = GetSeverity();
  const bool hasChildren = GetChildCount() != 0;
  CMvString m = GetMessage();
  m.Replace("&", "&amp;");
  m.Replace("<", "&lt;");
  m.Replace(">", "&gt;");
  const bool multiLine = m.ContainsChar('\n');
  CMvString t = Title(s);
  if (!multiLine) {
    if (!m.IsEmpty()) {
      t += " ";
      t += m;
    } else {
      t = Reported(s, hasChildren);
    }
  }
  t = "<h4>" + t + "</h4>";
  // The paragraphs escape the original text themselves.
  if (multiLine) t += GetMessage().ToHtmlParagraphs();
  const CMvString f = GetFile();
  if (!f.IsEmpty()) {
    const CMvString ef = f.XmlEscaped();
    t += "<p>";
    t += Loc(kFile);
    t += ": <a href=\"";
    t += ef;
    t += "\">";
    t += ef;
    t += "</a>";
    if (GetLine() != 0) {
      t += "<br>";
      t += Loc(kLine);
      t += ": <b>";
      t += CMvString::FromUInt(GetLine());
      t += "</b>";
      if (GetColumn() != 0) {
        t += " ";
        t += Loc(kColumn);
        t += ": <b>";
        t += CMvString::FromUInt(GetColumn());
        t += "</b>";
      }
    }
    t += "</p>";
  }
  if (hasChildren) {
    if (!nested) {
      t += "<h4>";
      t += Loc(kSeeDetails);
      t += ":</h4>";
    }
    t += "<blockquote>";
    for (u32 i = 0; i < GetChildCount(); ++i) t += GetChild(i)->FormatHTML(true);
    t += "</blockquote>";
  }
  return t;
}

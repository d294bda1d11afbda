#include "tinctor/storage/MvPropertyList.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "tinctor/foundation/MvCheckSum.h"
#include "os/os_locale.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvLocalizer.h"
#include "tinctor/storage/MvXMLFile.h"

namespace {

int StrengthOf(const CMvValue* v) { return v ? (v->Weak ? 0 : 1) : -1; }

u32 HashOf(const char* upperName) { return CMvCRC32CheckSum::ComputeUpperCase(upperName, std::strlen(upperName)); }

// Locks two lists in address order; one lock when they are the same list.
class CPairLock {
 public:
  CPairLock(CMvMutex& a, CMvMutex& b) : m_first(&a), m_second(&b) {
    if (std::less<CMvMutex*>()(m_second, m_first)) std::swap(m_first, m_second);
    m_first->Lock(kMvInfinite);
    if (m_second != m_first) m_second->Lock(kMvInfinite);
  }
  ~CPairLock() {
    if (m_second != m_first) m_second->Unlock();
    m_first->Unlock();
  }
  CPairLock(const CPairLock&) = delete;
  CPairLock& operator=(const CPairLock&) = delete;

 private:
  CMvMutex* m_first;
  CMvMutex* m_second;
};

}  // namespace

CMvPropertyList::CMvPropertyList() : m_values(128, 128), m_checksum(0), m_checksumValid(false) {}

CMvPropertyList::~CMvPropertyList() {
  for (u32 i = 0; i < m_values.GetCount(); ++i) delete m_values.ValueAt(i);
  m_values.Clear();
}

void CMvPropertyList::SetLocked(CMvValue* value) {
  m_checksumValid = false;
  CMvValue* old = m_values.Find(value->Name);
  if (old == value) return;
  if (!m_values.Set(value->Name, value)) {
    delete value;
    return;
  }
  delete old;
}

void CMvPropertyList::SetValue(CMvValue* value) {
  if (!value) return;
  CMvMutexLocker lock(&m_lock);
  SetLocked(value);
}

const CMvString& CMvPropertyList::GetText(const CMvString& name) const {
  CMvMutexLocker lock(&m_lock);
  const CMvValue* v = m_values.Find(name);
  return v ? v->GetText() : CMvString::EmptyString();
}

i32 CMvPropertyList::GetInt(const CMvString& name) const {
  CMvMutexLocker lock(&m_lock);
  const CMvValue* v = m_values.Find(name);
  return v ? v->GetInt(0) : 0;
}

u32 CMvPropertyList::GetU32(const CMvString& name) const {
  CMvMutexLocker lock(&m_lock);
  const CMvValue* v = m_values.Find(name);
  return v ? v->GetU32(0) : 0;
}

CMvTimeCode CMvPropertyList::GetTimeCode(const CMvString& name) const {
  CMvMutexLocker lock(&m_lock);
  const CMvValue* v = m_values.Find(name);
  return v ? v->GetTimeCode(CMvTimeCode()) : CMvTimeCode();
}

CMvString CMvPropertyList::GetNameAt(u32 index) const {
  CMvMutexLocker lock(&m_lock);
  const CMvString* key = m_values.KeyAt(index);
  return key ? *key : CMvString();
}

u32 CMvPropertyList::GetCount() const {
  CMvMutexLocker lock(&m_lock);
  return m_values.GetCount();
}

const CMvValue* CMvPropertyList::FindValue(const CMvString& name) const {
  CMvMutexLocker lock(&m_lock);
  return m_values.Find(name);
}

void CMvPropertyList::RemoveValue(const CMvString& name) {
  CMvMutexLocker lock(&m_lock);
  if (CMvValue* v = m_values.Find(name)) {
    m_values.Set(name, nullptr);
    delete v;
    m_checksumValid = false;
  }
}

void CMvPropertyList::RemoveEmpty() {
  CMvMutexLocker lock(&m_lock);
  for (u32 i = 0; i < m_values.GetCount();) {
    CMvValue* v = m_values.ValueAt(i);
    if (v && !v->GetText().IsEmpty()) {
      ++i;
      continue;
    }
    m_values.Set(CMvString(*m_values.KeyAt(i)), nullptr);
    delete v;
  }
  m_checksumValid = false;
}

void CMvPropertyList::Clear() {
  CMvMutexLocker lock(&m_lock);
  for (u32 i = 0; i < m_values.GetCount(); ++i) delete m_values.ValueAt(i);
  m_values.Clear();
  m_checksumValid = false;
}

void CMvPropertyList::MarkWeak(const CMvString& prefix) {
  CMvMutexLocker lock(&m_lock);
  for (u32 i = 0; i < m_values.GetCount(); ++i) {
    CMvValue* v = m_values.ValueAt(i);
    if (prefix.IsEmpty() || m_values.KeyAt(i)->StartsWith(prefix, false)) v->Weak = 1;
  }
}

int CMvPropertyList::StrengthLocked(const CMvString& name) const { return StrengthOf(m_values.Find(name)); }

void CMvPropertyList::Merge(CMvPropertyList& other, bool overrideEqual, const CMvString& prefix,
                            bool excludePrefix) {
  CPairLock lock(m_lock, other.m_lock);
  // Copies first: with other == this the loop would otherwise read what it replaces.
  std::vector<CMvValue*> copies;
  for (u32 i = 0; i < other.m_values.GetCount(); ++i) {
    const CMvValue* v = other.m_values.ValueAt(i);
    const CMvString& name = *other.m_values.KeyAt(i);
    if (!prefix.IsEmpty() && name.StartsWith(prefix, false) == excludePrefix) continue;
    if (StrengthOf(v) + (overrideEqual ? 1 : 0) > StrengthLocked(name)) copies.push_back(new CMvValue(*v));
  }
  for (CMvValue* c : copies) SetLocked(c);
  m_checksumValid = false;
}

void CMvPropertyList::UpdateCommon(CMvPropertyList& other, bool overrideEqual) {
  CPairLock lock(m_lock, other.m_lock);
  const bool walkThis = m_values.GetCount() <= other.m_values.GetCount();
  const CMvIndex<CMvValue, 0>& walked = walkThis ? m_values : other.m_values;
  std::vector<CMvValue*> copies;
  for (u32 i = 0; i < walked.GetCount(); ++i) {
    const CMvString& name = *walked.KeyAt(i);
    const CMvValue* theirs = other.m_values.Find(name);
    const CMvValue* ours = m_values.Find(name);
    if (!theirs || !ours) continue;
    if (StrengthOf(theirs) + (overrideEqual ? 1 : 0) > StrengthOf(ours)) copies.push_back(new CMvValue(*theirs));
  }
  for (CMvValue* c : copies) SetLocked(c);
  m_checksumValid = false;
}

u32 CMvPropertyList::GetChecksum(const CMvString& prefix) {
  CMvMutexLocker lock(&m_lock);
  if (m_checksumValid && m_checksumPrefix == prefix) return m_checksum;
  CMvCRC32CheckSum crc;
  for (u32 i = 0; i < m_values.GetCount(); ++i) {
    const CMvString& name = *m_values.KeyAt(i);
    if (!prefix.IsEmpty() && !name.StartsWith(prefix, false)) continue;
    const CMvString& text = m_values.ValueAt(i)->GetText();
    crc.Add(reinterpret_cast<const u8*>(name.GetText()), name.GetLength());
    crc.Add(reinterpret_cast<const u8*>(text.GetText()), text.GetLength());
  }
  m_checksum = crc.GetValue();
  m_checksumPrefix = prefix;
  m_checksumValid = true;
  return m_checksum;
}

void CMvPropertyList::WriteXML(CMvString& out, u32 indent) const {
  CMvMutexLocker lock(&m_lock);
  const CMvString pad = CMvString::Spaces(indent);
  for (u32 i = 0; i < m_values.GetCount(); ++i) {
    const CMvValue* v = m_values.ValueAt(i);
    out += pad;
    out += "<property>\n";
    out += CMvString::XmlElement(CMvString("name"), indent + 2, v->Name.XmlEscaped());
    out += CMvString::XmlElement(CMvString("value"), indent + 2, v->GetText().XmlEscaped());
    if (v->Weak) out += CMvString::XmlElement(CMvString("weak"), indent + 2, CMvString("1"));
    out += pad;
    out += "</property>\n";
  }
}

CMvPropertyList* CMvPropertyList::ReadXML(CMvXMLFile& reader, CMvError** error) {
  static const u32 kProperty = HashOf("PROPERTY");
  static const u32 kName = HashOf("NAME");
  static const u32 kValue = HashOf("VALUE");
  static const u32 kWeak = HashOf("WEAK");
  CMvPropertyList* list = new CMvPropertyList();
  auto fail = [&](const char* key) -> CMvPropertyList* {
    CMvError::Report(error, new CMvError(CMvLocalizer::GetInstance().Localize(CMvString(key)),
                                         reader.GetFileName(), reader.GetLine(), reader.GetColumn(),
                                         CMvError::kError, CMvString()));
    delete list;
    return nullptr;
  };
  try {
    bool isEnd = false;
    reader.ReadNextTag(&isEnd);
    while (!isEnd && !reader.IsAtEnd()) {
      if (reader.GetTagHash() != kProperty || !reader.GetTag().IsEqualNoCase("property"))
        return fail("$$$/Errors/UnknownTagInPropertyListDefinition=Unknown tag in property list definition");
      CMvString name, text;
      bool weak = false;
      for (;;) {
        reader.ReadNextTag(&isEnd);
        if (isEnd || reader.IsAtEnd()) break;
        const u32 h = reader.GetTagHash();
        const CMvString& tag = reader.GetTag();
        CMvString* target = nullptr;
        if (h == kName && tag.IsEqualNoCase("name"))
          target = &name;
        else if (h == kValue && tag.IsEqualNoCase("value"))
          target = &text;
        else if (!(h == kWeak && tag.IsEqualNoCase("weak")))
          return fail("$$$/Errors/UnknownTagInPropertyDefinition=Unknown tag in property definition");
        if (target) {
          *target = reader.GetValue();
        } else {
          bool w = false;
          weak = reader.GetValue().ParseBool(w) && w;
        }
        bool childEnd = false;
        reader.ReadNextTag(&childEnd);
        if (!childEnd)
          return fail("$$$/Errors/UnknownTagInPropertyDefinition=Unknown tag in property definition");
      }
      if (!name.IsEmpty() && !text.IsEmpty()) {
        CMvValue* v = new CMvValue(name.XmlUnescaped(), text.XmlUnescaped());
        v->Weak = weak ? 1 : 0;
        list->SetValue(v);
      }
      reader.ReadNextTag(&isEnd);
    }
  } catch (...) {
    delete list;
    throw;
  }
  return list;
}

// ---------------------------------------------------------------- templates

namespace {

const CMvString kFieldTrim("\n\t \r");

bool StartsNoCase(const CMvString& s, const char* prefix) { return s.StartsWith(CMvString(prefix), false); }

// The offset after a frame field's name: "", "+ 10", "-3"; false when the
// rest is not such an integer.
bool ParseOffset(CMvString rest, i32& offset) {
  rest.Trim(kFieldTrim);
  offset = 0;
  if (rest.IsEmpty()) return true;
  bool negative = false;
  if (rest.FirstChar() == '+' || rest.FirstChar() == '-') {
    negative = rest.FirstChar() == '-';
    rest.DeleteLeft(1);
    rest.Trim(kFieldTrim);
  }
  i32 v;
  if (!rest.ParseInt(v)) return false;
  offset = negative ? -v : v;
  return true;
}

CMvString TimecodeText(i64 frames, double fps) {
  return CMvTimeCode::FromFrameCount(i32(frames), fps, false).ToString(0);
}

CMvString TwoDigits(u32 v) {
  CMvString s = CMvString::FromUInt(v);
  if (s.GetLength() == 1) s = '0' + s;
  return s;
}

// Calls emit(field) for each field and copy(text) for the text between.
void WalkTemplate(const CMvString& text, const std::function<void(const CMvString&)>& copy,
                  const std::function<void(const CMvString&)>& emit) {
  u32 i = 0;
  const u32 n = text.GetLength();
  while (i < n) {
    const u32 open = text.FindChar('{', i);
    if (open == kMvNotFound) {
      copy(text.Mid(i));
      return;
    }
    copy(text.Mid(i, open - i));
    if (open + 1 >= n) {
      copy(CMvString("!! Missing } !!"));
      return;
    }
    u32 close = text.FindChar('}', open + 1);
    CMvString field = close == kMvNotFound ? text.Mid(open + 1) : text.Mid(open + 1, close - open - 1);
    field.Trim(kFieldTrim);
    emit(field);
    if (close == kMvNotFound) return;
    i = close + 1;
  }
}

}  // namespace

void CMvPropertyList::StripTemplateFields(CMvString& text) {
  CMvString out;
  WalkTemplate(text, [&](const CMvString& s) { out += s; }, [](const CMvString&) {});
  text.Swap(out);
}

void CMvPropertyList::ExpandTemplate(IMvTemplateHook* hook, CMvString& text, CMvPropertyList* properties,
                                     double fps) {
  auto prop = [&](const char* name) -> CMvString {
    return properties ? properties->GetText(CMvString(name)) : CMvString();
  };
  auto propInt = [&](const char* name) -> i64 { return properties ? properties->GetInt(CMvString(name)) : 0; };
  auto timecodeFrames = [&](bool& present) -> i64 {
    const CMvString tc = prop("Src.TimeCode");
    present = !tc.IsEmpty();
    if (!present) return 0;
    CMvTimeCode t;
    t.Parse(tc, fps, false);
    return t.ToFrameCount();
  };
  CMvString out;
  auto insert = [&](const CMvString& hookName, CMvString value) {
    if (hook) hook->OnField(hookName, value);
    out += value;
  };

  struct SPadded {
    const char* prefix;
    const char* property;
  };
  static const SPadded kPadded[] = {{"General.EditNumberPadded.", "General.EditNumber"},
                                    {"Src.FrameIndexPadded.", "Src.FrameIndex"},
                                    {"Src.FrameNumberPadded.", "Src.FrameNumber"},
                                    {"TimeLine.PositionPadded.", "TimeLine.Position"}};
  struct SFrameField {
    const char* name;
    const char* property;
    bool timecode;
  };
  static const SFrameField kFrames[] = {{"Src.FrameIndex", "Src.FrameIndex", false},
                                        {"Src.FrameNumber", "Src.FrameNumber", false},
                                        {"TimeLine.Position", "TimeLine.Position", false},
                                        {"Src.TimeCodeFromFrameIndex", "Src.FrameIndex", true},
                                        {"Src.TimeCodeFromFrameNo", "Src.FrameNumber", true},
                                        {"TimeLine.TimeCode", "TimeLine.Position", true},
                                        {"Src.TimeCodeFrames", nullptr, false}};

  auto field = [&](const CMvString& f) {
    for (const SPadded& p : kPadded) {
      if (!StartsNoCase(f, p.prefix)) continue;
      const char last = f.LastChar();
      const u32 width = (last >= '0' && last <= '9') ? u32(last - '0') : 0;
      CMvString v = prop(p.property);
      while (v.GetLength() < width) v = '0' + v;
      insert(CMvString(p.prefix), v);
      return;
    }
    for (const SFrameField& ff : kFrames) {
      if (!StartsNoCase(f, ff.name)) continue;
      i32 offset;
      if (!ParseOffset(f.Mid(u32(std::strlen(ff.name))), offset)) return;
      if (!ff.property) {
        bool present;
        const i64 frames = timecodeFrames(present);
        insert(CMvString(ff.name), present ? CMvString::FromInt64(frames + offset) : CMvString());
        return;
      }
      const i64 number = propInt(ff.property) + offset;
      insert(CMvString(ff.name), ff.timecode ? TimecodeText(number, fps) : CMvString::FromInt64(number));
      return;
    }
    auto now = [](const char* format) { return CMvString(mvos::FormatLocalNow(format).c_str()); };
    if (f.IsEqualNoCase("General.RenderStartDate")) return insert(CMvString(), now("%x"));
    if (f.IsEqualNoCase("General.RenderStartDateYear")) return insert(CMvString(), now("%Y"));
    if (f.IsEqualNoCase("General.RenderStartDateMonth"))
      return insert(CMvString(), TwoDigits(u32(now("%m").AsUInt())));
    if (f.IsEqualNoCase("General.RenderStartDateDay"))
      return insert(CMvString(), TwoDigits(u32(now("%d").AsUInt())));
    if (f.IsEqualNoCase("General.RenderStartTime12hrs")) return insert(CMvString(), now("%I:%M:%S:%p"));
    if (f.IsEqualNoCase("General.RenderStartTime24hrs")) return insert(CMvString(), now("%H:%M:%S"));
    if (f.IsEqualNoCase("TimeLine.FrameRate")) return insert(f, CMvString::FromDouble(fps, 15, false, true));
    if (f.IsEqualNoCase("__All")) {
      std::vector<std::pair<CMvString, CMvString>> rows;
      auto put = [&](const CMvString& name, const CMvString& value) {
        for (auto& r : rows)
          if (r.first.IsEqualNoCase(name)) {
            r.second = value;
            return;
          }
        rows.emplace_back(name, value);
      };
      if (properties) {
        CMvMutexLocker lock(&properties->m_lock);
        for (u32 i = 0; i < properties->m_values.GetCount(); ++i) {
          const CMvString& name = *properties->m_values.KeyAt(i);
          if (!StartsNoCase(name, "Internal.")) put(name, properties->m_values.ValueAt(i)->GetText());
        }
      }
      put(CMvString("Src.TimeCodeFromFrameIndex"), TimecodeText(propInt("Src.FrameIndex"), fps));
      put(CMvString("Src.TimeCodeFromFrameNo"), TimecodeText(propInt("Src.FrameNumber"), fps));
      put(CMvString("TimeLine.TimeCode"), TimecodeText(propInt("TimeLine.Position"), fps));
      put(CMvString("TimeLine.FrameRate"), CMvValue(CMvString(), fps).GetText());
      bool present;
      const i64 frames = timecodeFrames(present);
      if (present) put(CMvString("Src.TimeCodeFrames"), CMvString::FromInt64(frames));
      std::stable_sort(rows.begin(), rows.end(),
                       [](const auto& a, const auto& b) { return MvStrICmp(a.first, b.first) < 0; });
      CMvString listing;
      for (const auto& r : rows) listing += r.first + ": " + r.second + "\n";
      return insert(f, listing);
    }
    insert(f, properties ? properties->GetText(f) : CMvString());
  };
  WalkTemplate(text, [&](const CMvString& s) { out += s; }, field);
  text.Swap(out);
}

// The date and timecode forms of CMvString.
#include "tinctor/foundation/MvDateTime.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTimeCode.h"

void CMvString::SetDateTime(const CMvDateTime& time) { *this = time.FormatISO(); }

CMvString CMvString::FromDateTime(const CMvDateTime& time, bool localeForm) {
  return localeForm ? time.FormatLocaleDateTime() : time.FormatISO();
}

bool CMvString::ParseDateTime(CMvDateTime& out) const {
  out = CMvDateTime::Parse(*this);
  return out.IsValid();
}

CMvString CMvString::XmlElementDateTime(const CMvString& name, u32 indent, const CMvDateTime& time) {
  return XmlElement(name, indent, time.FormatISO());
}

CMvString CMvString::XmlElementTimecode(const CMvString& name, u32 indent, const CMvTimeCode& timecode) {
  return XmlElement(name, indent, timecode.ToString(0));
}

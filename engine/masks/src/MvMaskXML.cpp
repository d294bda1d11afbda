// Mask XML: writers and readers of masks, contours and point pairs.
#include <charconv>
#include <cmath>
#include <memory>

#include "tinctor/masks/MvContourWidget.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvLocalizer.h"
#include "tinctor/storage/MvXMLFile.h"

namespace Tinctor {

namespace {

using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;
using SPointSet = CContour::SPointSet;

CMvString Number(double v) { return CMvString::FromDouble(v, 15, false, true); }

// printf's %g in the C locale, whatever the process locale is.
void AppendG(CMvString& out, double v) {
  // Six significant digits in general form need at most 13 characters, as in -1.23457e-308, so
  // to_chars cannot run out of room. It writes no terminator, which is why the length is passed
  // on.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  out.Append(buf, u32(r.ptr - buf));
}

// Past the rest of the element the reader stands in: its end tag, or any
// children it unexpectedly has.
void FinishElement(CMvXMLFile& file) { file.SkipElement(); }

// The order must match kFirst in CPointPair::CreateFromXML, which turns a tag's index into its
// first curve. That reader also takes index 0 as the inner and index 3 as the outer position.
const char* const kTwoCurveTags[6] = {"inner", "innerprevtangent", "innernexttangent",
                                      "outer", "outerprevtangent", "outernexttangent"};

}  // namespace

// ---- writing ----

void CPointPair::WriteXML(CMvString& out, u32 indent, bool animated) const {
  // Curves are written only when the caller asks for animation and the inner-x curve has a key. A
  // pair without keys takes the second form even with animated set, so its current values are not
  // lost.
  out += CMvString::Spaces(indent);
  out += "<point>\n";
  const u32 in = indent + 2;
  if (animated && curves[kInnerX].GetKeyCount() >= 1) {
    auto two = [&](const char* tag, u32 first) {
      const CMvAnimation* c[2] = {&curves[first], &curves[first + 1]};
      out += CMvString::XmlElement(CMvString(tag), in, CMvAnimation::ToStringMulti(2, c));
    };
    auto one = [&](const char* tag, u32 curve) {
      out += CMvString::XmlElement(CMvString(tag), in, curves[curve].ToString());
    };
    two("inner", kInnerX);
    two("innerprevtangent", kInnerPrevX);
    two("innernexttangent", kInnerNextX);
    one("falloffexponent", kExponent);
    one("falloffweight", kWeight);
    one("detached", kDetached);
    two("outer", kOuterX);
    two("outerprevtangent", kOuterPrevX);
    two("outernexttangent", kOuterNextX);
    one("spline", kSpline);
    one("smooth", kSmooth);
  } else {
    const CMvString pad = CMvString::Spaces(in);
    // Writes the pair's present values as text with a single entry: 0.25 and 0.5 become
    // catmull-rom,value:0.25,0.5@0 in quotes. AppendG matters here, because a decimal comma would
    // clash with the commas between the numbers.
    auto two = [&](const char* tag, u32 first) {
      out += pad;
      out += "<";
      out += tag;
      out += ">\"catmull-rom,value:";
      AppendG(out, values[first]);
      out += ",";
      AppendG(out, values[first + 1]);
      out += "@0\"</";
      out += tag;
      out += ">\n";
    };
    auto one = [&](const char* tag, double v) {
      out += pad;
      out += "<";
      out += tag;
      out += ">\"catmull-rom,value:";
      AppendG(out, v);
      out += "@0\"</";
      out += tag;
      out += ">\n";
    };
    auto flag = [&](const char* tag, bool v, bool quoted) {
      out += pad;
      out += "<";
      out += tag;
      out += quoted ? ">\"linear,value:" : ">linear,value:";
      out += v ? "1" : "0";
      out += quoted ? "@0\"</" : "@0</";
      out += tag;
      out += ">\n";
    };
    two("inner", kInnerX);
    two("innerprevtangent", kInnerPrevX);
    two("innernexttangent", kInnerNextX);
    one("falloffexponent", values[kExponent]);
    one("falloffweight", values[kWeight]);
    flag("detached", detached, false);
    two("outer", kOuterX);
    two("outerprevtangent", kOuterPrevX);
    two("outernexttangent", kOuterNextX);
    flag("spline", spline, true);
    flag("smooth", smooth, true);
  }
  out += CMvString::Spaces(indent);
  out += "</point>\n";
}

// Each point set after the first is preceded by its start, so sets at 0, 10 and 25 give points,
// nextset 10, points, nextset 25, points. The first start is not written; the reader keeps the one
// a new contour's set has. Without animated only the current set is written.
void CContour::WriteXML(CMvString& out, u32 indent, bool animated) const {
  out += CMvString::Spaces(indent);
  out += "<contour>\n";
  out += CMvString::XmlElement(CMvString("positive"), indent + 2, CMvString(positive ? "1" : "0"));
  if (animated) {
    bool first = true;
    for (CMvListNode* n = pointSets.GetHeadPosition(); n; n = n->next) {
      const SPointSet* s = CMvList<SPointSet>::ItemOf(n);
      if (!first) out += CMvString::XmlElement(CMvString("nextset"), indent + 2, Number(s->start));
      first = false;
      for (CMvListNode* p = s->pairs.GetHeadPosition(); p; p = p->next)
        CMvList<CPointPair>::ItemOf(p)->WriteXML(out, indent + 2, true);
    }
  } else if (currentSet) {
    for (CMvListNode* p = currentSet->pairs.GetHeadPosition(); p; p = p->next)
      CMvList<CPointPair>::ItemOf(p)->WriteXML(out, indent + 2, false);
  }
  out += CMvString::Spaces(indent);
  out += "</contour>\n";
}

void CMvShadingMask::WriteContoursXML(CMvString& out, u32 indent, bool animated) const {
  const u32 in = indent + 2;
  // Escaped: a quote would end the value, '<' and '&' would break the XML.
  out += CMvString::XmlElement(CMvString("name"), in, m_data->m_name.XmlEscaped());
  // Three numbers describe this kind, so no contours are written. The kind itself is not stored
  // either; CreateFromXML tells it from the elements it meets.
  if (m_kind == kVignette) {
    out += CMvString::XmlElement(CMvString("midpoint"), in, Number(m_midpoint));
    out += CMvString::XmlElement(CMvString("roundness"), in, Number(m_roundness));
    out += CMvString::XmlElement(CMvString("feather"), in, Number(m_feather));
    return;
  }
  out += CMvString::XmlElement(CMvString("activecontour"), in,
                               CMvString::FromUInt(m_data->IndexOf(m_data->m_active)));
  out += CMvString::XmlElement(CMvString("width"), in, Number(m_referenceWidth));
  out += CMvString::XmlElement(CMvString("height"), in, Number(m_referenceHeight));
  for (u32 i = 0; i < m_data->GetCount(); ++i) m_data->GetAt(i)->WriteXML(out, in, animated);
}

void CMvShadingMask::WriteXML(CMvString& out, u32 indent) {
  // An empty mask leaves no element at all. IsEmpty is false for every kind but kFree, so a
  // kVignette mask is always written.
  if (IsEmpty()) return;
  out += CMvString::Spaces(indent);
  out += "<Mask>\n";
  WriteContoursXML(out, indent, true);
  out += CMvString::Spaces(indent);
  out += "</Mask>\n";
}

// ---- reading ----

CPointPair* CPointPair::CreateFromXML(CMvXMLFile& file, CMvError** error) {
  // An element without children gives null and no error, while one lacking a usable inner position
  // gives null and an error. Otherwise the caller owns the pair.
  bool end = false;
  file.ReadNextTag(&end);
  if (end || file.IsAtEnd()) return nullptr;
  // The constructor puts a key at time 0 on every curve, so a property whose tag is missing keeps
  // its default, such as weight 0.5 and exponent 1.
  std::unique_ptr<CPointPair> p(new CPointPair(CMv2Vector(0.0, 0.0), 0.0));
  bool innerRead = false, outerRead = false;
  for (;;) {
    const CMvString& tag = file.GetTag();
    int two = -1;
    for (int i = 0; i < 6; ++i)
      if (tag.IsEqualNoCase(kTwoCurveTags[i])) two = i;
    static const u32 kFirst[6] = {kInnerX, kInnerPrevX, kInnerNextX, kOuterX, kOuterPrevX, kOuterNextX};
    if (two >= 0) {
      CMvAnimation* c[2] = {&p->curves[kFirst[two]], &p->curves[kFirst[two] + 1]};
      // A text without a single valid key gives no position: not read.
      const bool ok = CMvAnimation::FromStringMulti(file.GetValue(), 2, c) && c[0]->GetKeyCount() > 0;
      if (two == 0) innerRead = ok;
      if (two == 3) outerRead = ok;
      FinishElement(file);
    } else if (tag.IsEqualNoCase("falloffexponent")) {
      p->curves[kExponent].FromString(file.GetValue());
      FinishElement(file);
    } else if (tag.IsEqualNoCase("falloffweight")) {
      p->curves[kWeight].FromString(file.GetValue());
      FinishElement(file);
    } else if (tag.IsEqualNoCase("detached")) {
      p->curves[kDetached].FromString(file.GetValue());
      FinishElement(file);
    } else if (tag.IsEqualNoCase("spline")) {
      p->curves[kSpline].FromString(file.GetValue());
      FinishElement(file);
    } else if (tag.IsEqualNoCase("smooth")) {
      p->curves[kSmooth].FromString(file.GetValue());
      FinishElement(file);
    } else if (tag.IsEqualNoCase("falloff")) {
      // One signed curve stands for two here: the size goes to the exponent and the sign to the
      // weight. A key of -0.4 becomes exponent 0.4 and weight 1, a key of 0.4 becomes exponent 0.4
      // and weight 0. The weight curve is emptied first, so that it ends up with just the
      // exponent's key times.
      CMvAnimation& e = p->curves[kExponent];
      CMvAnimation& w = p->curves[kWeight];
      e.FromString(file.GetValue());
      w.RemoveAllKeys();
      for (u32 k = 0; k < e.GetKeyCount(); ++k) {
        const CMvAnimation::SKey key = e.GetKeys()[k];
        e.SetKeyValue(k, std::fabs(key.value));
        w.SetKey(key.value >= 0.0 ? 0.0 : 1.0, key.time, key.interpolateInto != 0);
      }
      FinishElement(file);
    } else {
      // Skipped with all it holds: an unknown child with children of its own
      // must not take the point's end tag for its own.
      file.SkipElement();
    }
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) break;
  }
  // Without an outer position the outer x and y curves repeat the inner ones, keys included. The
  // outer tangents stay as read or as constructed.
  if (!outerRead)
    for (u32 i = 0; i < 2; ++i) p->curves[kOuterX + i] = p->curves[kInnerX + i];
  if (!innerRead) {
    CMvError::Report(error, new CMvError(CMvLocalizer::GetInstance().Localize(CMvString(
                                             "$$$/Errors/IncompleteMaskPointDefinition=Incomplete mask point definition")),
                                         CMvError::kError, CMvString()));
    return nullptr;
  }
  // Curves were read one by one and may disagree on key times; the key
  // operations address keys by the inner-x index, so give them all its times.
  p->AlignKeysToInnerX();
  // Brings values, flags and keyedHere in line with the curves. It must follow the alignment,
  // which falls back on the constructor's values for a numeric curve without keys.
  p->Evaluate(0.0);
  return p.release();
}

CContour* CContour::CreateFromXML(CMvXMLFile& file, CMvError** errors) {
  bool end = false;
  file.ReadNextTag(&end);
  if (end || file.IsAtEnd()) return nullptr;
  std::unique_ptr<CContour> c(new CContour);
  SPointSet* filling = c->pointSets.GetHead();
  for (;;) {
    const CMvString& tag = file.GetTag();
    if (tag.IsEqualNoCase("positive")) {
      bool b;
      if (file.GetValue().ParseBool(b)) c->positive = b;
      FinishElement(file);
    } else if (tag.IsEqualNoCase("point")) {
      // A point that cannot be read costs only itself: its error, if there is one, is passed up
      // and the loop goes on. Pairs keep the order of the file, and DeleteKeyframe matches pairs
      // of two sets by that order.
      CMvError* e = nullptr;
      CPointPair* p = CPointPair::CreateFromXML(file, &e);
      if (e) CMvError::Report(errors, e);
      if (p) filling->pairs.AddTail(p);
    } else if (tag.IsEqualNoCase("nextset")) {
      double t;
      if (file.GetValue().ParseDouble(t)) {
        // Sets must be in rising order, because SetInForce stops at the first later start, and
        // they are kept at least 1 apart. After a set at 10, a start of 10.5 or 3 becomes 11; the
        // negated test catches NaN as well.
        const double last = c->pointSets.GetTail()->start;
        if (!(t > last + 1.0)) t = last + 1.0;
        // Keys of the finished set must not run into the next one: with a next start of 25, those
        // after 24 go. Evaluate comes before the removal, because SetKeys writes the values it
        // leaves behind.
        for (CMvListNode* n = filling->pairs.GetHeadPosition(); n; n = n->next) {
          CPointPair* p = CMvList<CPointPair>::ItemOf(n);
          p->Evaluate(filling->start);
          p->RemoveKeysAfter(t - 1.0);
          // A pair keyed only later keeps its values as a key at its set's
          // start instead of losing every key.
          if (p->curves[CPointPair::kInnerX].GetKeyCount() == 0) p->SetKeys(filling->start);
        }
        filling = new SPointSet;
        filling->start = t;
        c->pointSets.AddTail(filling);
      }
      FinishElement(file);
    } else {
      file.SkipElement();
    }
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) break;
  }
  c->UpdateWidgetPosition(false);
  return c.release();
}

CMvShadingMask* CMvShadingMask::CreateFromXML(CMvXMLFile& file, CMvError** errors) {
  // The kind is known only at the end, so values are collected in locals. One readable contour
  // makes a kFree mask, even if parametric tags occur too; otherwise a single midpoint, roundness
  // or feather tag makes a kVignette mask. With neither, the result is null.
  bool end = false;
  file.ReadNextTag(&end);
  if (end || file.IsAtEnd()) return nullptr;
  CMvString name;
  u32 active = 0;
  double width = 0.0, height = 0.0, midpoint = 50.0, roundness = 0.0, feather = 50.0;
  bool parametric = false;
  std::unique_ptr<CMvShadingMask> mask;
  for (;;) {
    const CMvString& tag = file.GetTag();
    auto number = [&](double& into) {
      double v;
      if (file.GetValue().ParseDouble(v)) into = v;
      FinishElement(file);
    };
    if (tag.IsEqualNoCase("name")) {
      name = file.GetValue().XmlUnescaped();
      FinishElement(file);
    } else if (tag.IsEqualNoCase("midpoint")) {
      parametric = true;
      number(midpoint);
    } else if (tag.IsEqualNoCase("roundness")) {
      parametric = true;
      number(roundness);
    } else if (tag.IsEqualNoCase("feather")) {
      parametric = true;
      number(feather);
    } else if (tag.IsEqualNoCase("width")) {
      number(width);
    } else if (tag.IsEqualNoCase("height")) {
      number(height);
    } else if (tag.IsEqualNoCase("activecontour")) {
      u32 v;
      if (file.GetValue().ParseUInt(v)) active = v;
      FinishElement(file);
    } else if (tag.IsEqualNoCase("contour")) {
      CMvError* e = nullptr;
      CContour* c = nullptr;
      try {
        c = CContour::CreateFromXML(file, &e);
      } catch (...) {
        delete e;
        throw;
      }
      if (e) CMvError::Report(errors, e);
      if (c) {
        // Created on the first contour that could be read. The constructor adds an empty contour
        // of its own, which is removed so that the stored index counts only those from the file.
        if (!mask) {
          mask.reset(new CMvShadingMask(kFree));
          mask->m_data->DeleteContours();
        }
        mask->m_data->Add(c);
      }
    } else {
      file.SkipElement();
    }
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) break;
  }
  if (mask) {
    CData* d = mask->m_data;
    d->m_name = name;
    // A mask exists only after a contour was added, so count is at least 1 and count - 1 cannot
    // wrap. An index past the end picks the last contour: 7 with three contours gives 2.
    const u32 count = d->GetCount();
    d->m_active = d->GetAt(active < count - 1 ? active : count - 1);
    mask->m_referenceWidth = width;
    mask->m_referenceHeight = height;
    return mask.release();
  }
  if (parametric) {
    CMvShadingMask* m = new CMvShadingMask(kVignette);
    m->m_midpoint = midpoint;
    m->m_roundness = roundness;
    m->m_feather = feather;
    return m;
  }
  return nullptr;
}

IMvXMLObject* CMvShadingMask::CreateFromXML(CMvXMLFile& file) {
  CMvError* errors = nullptr;
  CMvShadingMask* m = nullptr;
  try {
    m = CreateFromXML(file, &errors);
  } catch (...) {
    delete errors;
    throw;
  }
  delete errors;
  return m ? static_cast<IMvXMLObject*>(m) : nullptr;
}

}  // namespace Tinctor

// Writes a markup document out as text, so that tables can state what a
// markup text reads as.
#pragma once

#include <cstdio>
#include <string>

#include "tinctor/markup/MvTextRenderer.h"

namespace markup_test {

using R = CMvTextRenderer;

// Control bytes as {1} .. {4}.
inline std::string Shown(const CMvString& s) {
  // Bytes from 32 up are copied unchanged, so only the control bytes that mark breaks and
  // paragraph ends look different in a dump.
  std::string out;
  for (u32 i = 0; i < s.GetLength(); ++i) {
    // The cast matters where char is signed: a byte above 127 would otherwise be negative, count
    // as less than 32 and be written as a number in braces.
    const unsigned char c = static_cast<unsigned char>(s.CharAt(i));
    if (c < 32) {
      out += "{" + std::to_string(c) + "}";
    } else {
      out += char(c);
    }
  }
  return out;
}

// Upper case without leading zeros, so 0x11 reads 11 and not 00000011; expected strings must be
// written the same way.
inline std::string Hex(u32 v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

// The %g format drops trailing zeros, so a size of 10 reads 10 and not 10.000000.
inline std::string Num(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", double(v));
  return b;
}

inline std::string Rect(const CMvRect& r) {
  // Only the exact Empty() value gets the word. Other inverted rectangles are written as numbers,
  // as the last layout of a box never laid out shows.
  if (r == CMvRect::Empty()) return "empty";
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// A run: start:name:size, then only what differs from the base's defaults.
inline std::string StyleRun(const CMvTextStyle& s) {
  // The parts come in a fixed order, as in 2:a:10:cFFFF0000:u:href=x. The font is not written, so
  // a dump cannot show a difference in fonts.
  std::string out = std::to_string(s.start) + ":" + s.name.GetText() + ":" + Num(s.size);
  if (s.colour != 0xFFFFFFFF) out += ":c" + Hex(s.colour);
  if (s.background != 0) out += ":bg" + Hex(s.background);
  if (s.align != 0) out += ":al" + std::to_string(s.align);
  if (s.indent != 0) out += ":in" + std::to_string(s.indent);
  if (s.flags & CMvTextStyle::kBlock) out += ":blk";
  if (s.flags & CMvTextStyle::kUnderline) out += ":u";
  if (!s.link.IsEmpty()) out += std::string(":href=") + s.link.GetText();
  return out;
}

inline std::string Paragraph(const R::CParagraph& p) {
  // The run list is always written, even when it is empty, while flow breaks and objects appear
  // only if there are some. Layout results such as bounds and caret moves are left out, which
  // keeps a dump the same before and after drawing.
  std::string out = "P\"" + Shown(p.text) + "\"";
  out += " r[";
  bool first = true;
  for (CMvListNode* n = p.runs.GetHeadPosition(); n;) {
    // GetNext returns the item and moves n to the following node, so it must be called exactly
    // once per turn.
    out += (first ? "" : " ") + StyleRun(*p.runs.GetNext(n));
    first = false;
  }
  out += "]";
  if (!p.flowBreaks.IsEmpty()) {
    out += " f[";
    first = true;
    for (CMvListNode* n = p.flowBreaks.GetHeadPosition(); n;) {
      const auto* f = p.flowBreaks.GetNext(n);
      out += (first ? "" : " ") + std::to_string(f->position) + ":" + std::to_string(f->type) + ":" +
             std::to_string(f->value) + ":" + std::to_string(f->flags);
      first = false;
    }
    out += "]";
  }
  if (!p.objects.IsEmpty()) {
    out += " o[";
    first = true;
    for (CMvListNode* n = p.objects.GetHeadPosition(); n;) {
      const auto* o = p.objects.GetNext(n);
      out += (first ? "" : " ") + std::to_string(o->position) + ":" + o->object->GetName().GetText() + ":" +
             std::to_string(o->border) + ":" + std::to_string(o->align) + ":" + std::to_string(o->elevation);
      first = false;
    }
    out += "]";
  }
  return out;
}

inline std::string Commands(const CMvList<R::SDrawCommand>& list, const char* where) {
  std::string out;
  for (CMvListNode* n = list.GetHeadPosition(); n;) {
    const auto* d = list.GetNext(n);
    // Each command starts with a space so that the result can be appended to a box header; an
    // empty list adds nothing. The four percent marks follow the order x0, y0, x1, y1, so 0010
    // means that only x1 is a percentage.
    out += std::string(" ") + where + std::to_string(d->type) + ":" + Hex(d->colour) + ":" + std::to_string(d->x0) +
           "," + std::to_string(d->y0) + "," + std::to_string(d->x1) + "," + std::to_string(d->y1) + ":" +
           std::to_string(d->percent[0]) + std::to_string(d->percent[1]) + std::to_string(d->percent[2]) +
           std::to_string(d->percent[3]);
  }
  return out;
}

// withLayout adds each box's bounding rectangle and last layout.
inline std::string Box(const R::CTextBox& b, bool withLayout) {
  std::string out = "B(" + std::string(b.position.ToText().GetText()) + ")";
  // From here on a property is written only when it differs from its default, and for vAlign that
  // is 3, not 0. A short header like B(L0 T0) therefore also states that all the others are at
  // their defaults.
  if (b.margins != CMvRect()) out += " m" + Rect(b.margins);
  if (b.hAlign) out += " h" + std::to_string(b.hAlign);
  if (b.vAlign != 3) out += " v" + std::to_string(b.vAlign);
  if (b.heightDependent) out += " hd";
  if (b.fill) out += " fill" + Hex(b.fill);
  if (b.stroke) out += " stroke" + Hex(b.stroke);
  out += Commands(b.underCommands, "u") + Commands(b.overCommands, "o");
  if (withLayout) out += " @" + Rect(b.bounds) + " last" + Rect(b.lastLayout);
  out += " {";
  bool first = true;
  for (CMvListNode* n = b.children.GetHeadPosition(); n;) {
    const R::CTextElement* e = b.children.GetNext(n);
    out += first ? "" : " ";
    first = false;
    // IsTextBox decides the cast: a child that is not a box is taken to be a paragraph, so a third
    // kind of element would need a branch here and in Texts. Boxes are written by recursion.
    if (e->IsTextBox())
      out += Box(*static_cast<const R::CTextBox*>(e), withLayout);
    else
      out += Paragraph(*static_cast<const R::CParagraph*>(e));
  }
  return out + "}";
}

// Starts at the root and not at the current box, so boxes still open after a parse are written in
// full.
inline std::string Dump(const R& r, bool withLayout = false) { return Box(*r.GetRootBox(), withLayout); }

// The paragraph texts alone, in document order, joined by "|".
inline void Texts(const R::CTextBox& b, std::string& out) {
  for (CMvListNode* n = b.children.GetHeadPosition(); n;) {
    const R::CTextElement* e = b.children.GetNext(n);
    if (e->IsTextBox()) {
      out += "[";
      Texts(*static_cast<const R::CTextBox*>(e), out);
      out += "]";
    } else {
      // The separator depends on the last character written, which is why out is passed down by
      // reference. Nothing goes before the first paragraph of the document or of a box, but a
      // paragraph after a closed box gets a bar, as in a{1}[b{1}]|c{1}.
      if (!out.empty() && out.back() != '[') out += "|";
      out += Shown(static_cast<const R::CParagraph*>(e)->text);
    }
  }
}
inline std::string Texts(const R& r) {
  std::string out;
  Texts(*r.GetRootBox(), out);
  return out;
}

// Names are written from head to tail. For the style stack this puts the base first and the style
// opened last at the end, as in p,u,h1.
inline std::string StyleNames(const CMvList<CMvTextStyle>& list) {
  std::string out;
  for (CMvListNode* n = list.GetHeadPosition(); n;) {
    if (!out.empty()) out += ",";
    out += list.GetNext(n)->name.GetText();
  }
  return out;
}

}  // namespace markup_test

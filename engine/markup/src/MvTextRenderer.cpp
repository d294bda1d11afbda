// The markup reader and the document it builds.
#include "tinctor/markup/MvTextRenderer.h"

#include <cstring>

#include "tinctor/storage/MvLocalizer.h"
#include "tinctor/style/MvResourceFile.h"
#include "tinctor/style/MvStyleManager.h"
#include "tinctor/text/MvFont.h"

namespace {

// A function-local static is built on the first call, so it is ready whenever the code that needs
// it runs.
const CMvString& Blanks() {
  static const CMvString s("\n\t \r");
  return s;
}
const CMvString& TokenDelimiters() {
  static const CMvString s(" \t\n\r");
  return s;
}

// Only the input is folded to lower case, so word must be given in lower case. Fewer characters
// left than word has is a mismatch, which keeps the comparison inside the text.
bool Upper5Equals(const char* p, u32 available, const char* word) {
  const u32 n = u32(strlen(word));
  if (available < n) return false;
  for (u32 i = 0; i < n; ++i) {
    char c = p[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// v is read only after a successful parse; anything unreadable counts as 0.
i32 ParseIntOr0(const CMvString& s) {
  i32 v;
  return s.ParseInt(v) ? v : 0;
}

// Up to four integers: one sets all margins, two left/right and top/bottom,
// otherwise left, top, right, bottom in order.
CMvRect FourValues(CMvString text) {
  // Values not given stay 0 and a fifth is not read. "10 5" gives left 10, top 5, right 10, bottom
  // 5; "1 2 3" gives a bottom of 0.
  i32 v[4] = {0, 0, 0, 0};
  u32 n = 0;
  CMvString token;
  while (n < 4 && text.NextToken(TokenDelimiters(), token)) v[n++] = ParseIntOr0(token);
  if (n == 1) return CMvRect(v[0], v[0], v[0], v[0]);
  if (n == 2) return CMvRect(v[0], v[1], v[0], v[1]);
  return CMvRect(v[0], v[1], v[2], v[3]);
}

// 0 has an alpha of 0, so a missing or unreadable colour gives a fully transparent one.
u32 ColourOr0(const CMvString& text) {
  u32 c;
  return text.ParseColor(c) ? c : 0;
}

struct SKnownTag {
  const char* name;
  u32 hash;
};

// The order must match the table in KnownTags, because Classify returns a table index that is then
// compared with these names. Insert a new tag at the same place in both.
enum EKnown : u32 {
  kBR, kTAB, kSETTAB, kRESETTABS, kX, kY, kBORDER, kTEXTBOX, kLINE, kRECT, kFILLRECT, kFG, kBG, kIMG,
  kIF, kELSE, kMORVEKCRIPT, kMORVEKSCRIPT, kKnownCount, kUnknown = kKnownCount
};

const SKnownTag* KnownTags() {
  static SKnownTag tags[kKnownCount] = {
      {"BR", 0},   {"TAB", 0},      {"SETTAB", 0}, {"RESETTABS", 0}, {"X", 0},  {"Y", 0},
      {"BORDER", 0}, {"TEXTBOX", 0}, {"LINE", 0}, {"RECT", 0},       {"FILLRECT", 0}, {"FG", 0},
      {"BG", 0},   {"IMG", 0},      {"IF", 0},     {"ELSE", 0},      {"MORVEKCRIPT", 0}, {"MORVEKSCRIPT", 0},
  };
  // The initializer of this static runs once, on the first call, and fills in the hashes; later
  // calls just return the table.
  static const bool hashed = [] {
    for (SKnownTag& t : tags) t.hash = CMvString(t.name).GetHash(true);
    return true;
  }();
  (void)hashed;
  return tags;
}

// kUnknown for a name outside the vocabulary; kKnownCount + 1 for a hash of
// the vocabulary under another name, which is ignored.
u32 Classify(const CMvTextRenderer::CTag& tag, const CMvString& name) {
  // The hash picks the candidate and the name confirms it. The extra result for a clash is neither
  // a known tag nor kUnknown, so Parse takes none of its branches and drops the tag.
  const SKnownTag* tags = KnownTags();
  for (u32 i = 0; i < kKnownCount; ++i)
    if (tags[i].hash == tag.GetHash()) return name.IsEqualNoCase(tags[i].name) ? i : kKnownCount + 1;
  return kUnknown;
}

}  // namespace

// ------------------------------------------------------------ tag

CMvTextRenderer::CTag::CTag(CMvString text, bool& ok) {
  // The slash must go before the name is read, so that "/b" gives the name B with closing set.
  if (!text.IsEmpty() && text.FirstChar() == '/') {
    closing = 1;
    text.DeleteLeft(1);
  }
  static const CMvString nameDelimiters(" \t\n");
  ok = text.NextToken(nameDelimiters, name);
  // Upper case lets Parse compare names directly and lets the hash agree with that of the
  // upper-case table.
  name.MakeUpper();
  hash = name.GetHash(false);
  // A closing tag keeps no attributes; GetAttribute on it returns the default.
  if (closing) return;
  static const CMvString equals("=");
  static const CMvString quote("\"");
  // Each round takes a name up to the equals sign, then a value up to the next blank. Blanks
  // around the sign are trimmed, so "border = 2" reads as border with the value 2.
  while (!text.IsEmpty()) {
    CMvString attrName;
    if (!text.NextToken(equals, attrName)) break;
    attrName.Trim(Blanks());
    if (attrName.IsEmpty()) continue;
    text.Trim(Blanks());
    auto* a = new SAttribute;
    a->name = attrName;
    text.NextToken(TokenDelimiters(), a->value, true);
    // Done after the token is cut, so the stored value is without its surrounding quotes.
    a->value.Trim(quote);
    attributes.AddTail(a);
  }
}

CMvTextRenderer::CTag::~CTag() = default;

// Names compare without regard to case and the first of two equal names wins. An attribute that is
// present with an empty value returns that empty value, not the default.
CMvString CMvTextRenderer::CTag::GetAttribute(const CMvString& attrName, const CMvString& deflt) const {
  for (CMvListNode* n = attributes.GetHeadPosition(); n;) {
    const SAttribute* a = attributes.GetNext(n);
    if (strcasecmp(a->name.GetText(), attrName.GetText()) == 0) return a->value;
  }
  return deflt;
}

// ------------------------------------------------------------ style

CMvTextStyle::CMvTextStyle(const CMvString& name, u32 flags, CMvFont* font, float size, u32 colour, u32 background,
                           u32 align, i32 indent)
    : name(name),
      flags(flags),
      font(font),
      size(size),
      colour(colour),
      background(background),
      align(align),
      indent((flags & kIndent) ? indent : 0),
      start(0) {}

// Lays a tag's style over an inherited one: values that other does not mark are kept from below.
void CMvTextStyle::Merge(const CMvTextStyle& other) {
  name = other.name;
  if (other.flags & kFont) font = other.font;
  if (other.flags & kSize) size = other.size;
  if (other.flags & kColour) colour = other.colour;
  if (other.flags & kBackground) background = other.background;
  if (other.flags & kAlign) align = other.align;
  // These bits are added, never cleared, so a nested style cannot switch underlining off. Callers
  // that must not inherit the block bit clear it before they merge.
  flags |= other.flags & (kBlock | kUnderline);
  // No flag test is needed, since the constructor stores 0 when the indent bit is missing. Nested
  // blockquotes add up: 20 and 20 give 40.
  indent += other.indent;
  link = other.link;
}

// Gives the bottom of the style stack a full set of values, so that every style copied from it has
// something to inherit. Indent needs no default here because the constructor has zeroed it.
void CMvTextStyle::Complete() {
  if (!(flags & kColour)) colour = 0xFFFFFFFF;
  if (!(flags & kBackground)) background = 0;
  if (!(flags & kAlign)) align = 0;
  if (!(flags & kSize)) size = 10;
  flags |= kFont | kSize | kColour | kBackground | kAlign | kIndent;
  // Must come after the line that sets all bits, or the font bit would claim a font that is null.
  if (!font) flags &= ~u32(kFont);
}

// ------------------------------------------------------------ text objects

CMvTextObjectSimpleFrameBuffer::CMvTextObjectSimpleFrameBuffer(const CMvString& name, CMvSimpleFrameBuffer* image,
                                                               bool owned)
    : m_name(name), m_image(image), m_owned(owned) {}

// ------------------------------------------------------------ paragraphs

CMvTextRenderer::CParagraph::CParagraph(CTextBox* parent, const CMvTextStyle* style) : CTextElement(parent) {
  // The paragraph owns its copy, so the style may be popped from the stack and deleted while the
  // paragraph lives on.
  if (style) runs.AddTail(new CMvTextStyle(*style));
}

CMvTextRenderer::CParagraph::~CParagraph() = default;

// Starts a new run at the current end of the text, or changes the last run if no text has followed
// it yet. With text "ab", a first style opens a run at 2; a second one before any more text is
// merged into that run.
void CMvTextRenderer::CParagraph::ApplyStyle(const CMvTextStyle& style) {
  const u32 p = text.GetLength();
  CMvTextStyle* last = runs.GetTail();
  if (last && last->start == p) {
    last->Merge(style);
    return;
  }
  auto* run = new CMvTextStyle(style);
  run->start = p;
  runs.AddTail(run);
}

// The position is taken before the byte is appended, so it is the index of that byte. Types 0 to 3
// move the text and use the flow byte; 4 and 5 only change tab stops and use the byte that IsEmpty
// overlooks.
void CMvTextRenderer::CParagraph::AddFlowBreak(i32 type, i32 value, u32 flags) {
  flowBreaks.AddTail(new SFlowBreak{text.GetLength(), u32(type), value, flags});
  text.AppendChar(type < 4 ? kFlowBreak : kTabStopBreak);
}

// The space stands in for the object in the text, and position is its index. It also makes the
// paragraph count as not empty, so a paragraph with just an image is kept.
void CMvTextRenderer::CParagraph::AddObject(CMvTextObject* object, u32 border, u32 align, i32 elevation) {
  objects.AddTail(new SObjectInstance{text.GetLength(), object, border, align, elevation});
  text.AppendChar(' ');
}

// A line break or an end byte counts as content here. A paragraph that holds nothing but SETTAB
// does not, and Layout gives it no height.
bool CMvTextRenderer::CParagraph::IsEmpty() const {
  for (u32 i = 0; i < text.GetLength(); ++i)
    if (text.CharAt(i) != kTabStopBreak) return false;
  return true;
}

// ------------------------------------------------------------ boxes

CMvTextRenderer::CTextBox::CTextBox(CTextBox* parent, const SCropParameters& position, u32 fill, u32 stroke)
    : CTextElement(parent), position(position), heightDependent(parent != nullptr), fill(fill), stroke(stroke) {
  // The copied pointer would lead into a chain that belongs to the caller; OpenTextBox deletes its
  // parameters right after the box is made.
  this->position.next = nullptr;
}

CMvTextRenderer::CTextBox::~CTextBox() = default;

// The child list owns the paragraph; currentParagraph merely points at the one that takes new
// text.
CMvTextRenderer::CParagraph* CMvTextRenderer::CTextBox::AddParagraph(const CMvTextStyle* style) {
  auto* p = new CParagraph(this, style);
  children.AddTail(p);
  currentParagraph = p;
  return p;
}

// The new box does not become the reader's current box by itself, and this box's currentParagraph
// stays, so text after the nested box goes on in the same paragraph.
CMvTextRenderer::CTextBox* CMvTextRenderer::CTextBox::AddTextBox(const SCropParameters& pos, u32 boxFill,
                                                                 u32 boxStroke) {
  auto* b = new CTextBox(this, pos, boxFill, boxStroke);
  children.AddTail(b);
  return b;
}

// Brings the root back to an empty document. Its position and alignment are kept.
void CMvTextRenderer::CTextBox::Reset() {
  children.DeleteItems();
  tabStops.clear();
  tabStops.shrink_to_fit();
  overCommands.DeleteItems();
  underCommands.DeleteItems();
  // The paragraph was deleted with the children; null makes the reader create a new one on the
  // next text.
  currentParagraph = nullptr;
  heightDependent = 0;
  fill = 0;
  stroke = 0;
  margins = CMvRect();
  // A size that no real area has, so the next Layout does not take the reuse path.
  lastLayout = ResetLayout();
  bounds = CMvRect::Empty();
}

// Coordinates and percent marks are copied, so the caller may pass local arrays.
void CMvTextRenderer::CTextBox::AddDrawCommand(u32 type, u32 colour, const i32 c[4], const u8 percent[4], bool over) {
  auto* d = new SDrawCommand{type, colour, c[0], c[1], c[2], c[3], {percent[0], percent[1], percent[2], percent[3]}};
  (over ? overCommands : underCommands).AddTail(d);
}

void CMvTextRenderer::CTextBox::AddTabStop(i32 x) {
  const u32 v = u32(x);
  auto it = tabStops.begin();
  while (it != tabStops.end() && *it < v) ++it;
  if (it != tabStops.end() && *it == v) return;
  if (tabStops.size() == tabStops.capacity()) tabStops.reserve(tabStops.capacity() + 8);
  tabStops.insert(it, v);
}

// The search ends at the first stop beyond x, so it finds the nearest one as long as the list
// ascends. With stops 40 and 80, x = 40 gives 80, because a stop at x itself does not count. The
// 64-bit comparison keeps a negative x from turning into a huge unsigned value.
bool CMvTextRenderer::CTextBox::NextTabStop(u32& out, i32 x) const {
  for (u32 s : tabStops)
    if (i64(s) > i64(x)) {
      out = s;
      return true;
    }
  return false;
}

// The root has depth 0 and a box directly inside it has depth 1.
u32 CMvTextRenderer::CTextBox::GetDepth() const {
  u32 d = 0;
  for (const CTextBox* b = parent; b; b = b->parent) ++d;
  return d;
}

// ------------------------------------------------------------ renderer

CMvTextRenderer::CMvTextRenderer(CMvTextStyle* base) {
  CMvStyleManager& sm = CMvStyleManager::GetInstance();
  // 0x10003 is block, size and font. Complete supplies the values that are not marked.
  if (!base) base = new CMvTextStyle("p", 0x10003, sm.regularFont, 10, 0xFFFFFFFF, 0, 0, 0);
  styles.AddTail(base);
  base->Complete();
  // The stack holds its own copy, and this bottom entry stays for the life of the renderer: Clear
  // and CloseStyle both stop at one entry. TopStyle relies on that.
  styleStack.AddTail(new CMvTextStyle(*base));
  // Bold and italic are registered only while a resource archive is open.
  const bool archive = CMvResourceFile::GetOpenArchive() != nullptr;
  struct SNamed {
    const char* name;
    u32 flags;
    CMvFont* font;
    float size;
    u32 colour;
    u32 align;
    i32 indent;
    bool needsArchive;
  } named[] = {
      {"left", 16, nullptr, 0, 0, 0, 0, false},
      {"center", 16, nullptr, 0, 0, 2, 0, false},
      {"right", 16, nullptr, 0, 0, 1, 0, false},
      {"blockquote", 32, nullptr, 10, 0xFFFFFFFF, 0, 20, false},
      {"b", 1, sm.boldFont, 10, 0xFFFFFFFF, 0, 0, true},
      {"i", 1, sm.obliqueFont, 10, 0xFFFFFFFF, 0, 0, true},
      {"u", 0x20000, nullptr, 10, 0xFFFFFFFF, 0, 0, false},
      {"a", 0x20004, nullptr, 0, 0xFFFF0000, 0, 0, false},
      {"h1", 0x10002, nullptr, 28, 0xFFFFFFFF, 0, 0, false},
      {"h2", 0x10002, nullptr, 20, 0xFFFFFFFF, 0, 0, false},
      {"h3", 0x10002, nullptr, 16, 0xFFFFFFFF, 0, 0, false},
      {"h4", 0x10002, nullptr, 14, 0xFFFFFFFF, 0, 0, false},
  };
  // The flags decide which columns count when a style is merged: blockquote lists a size of 10 but
  // marks only its indent, so the size around it remains. Adding at the head keeps the base style
  // at the tail, where RemoveStyle expects it.
  for (const SNamed& n : named) {
    if (n.needsArchive && !archive) continue;
    styles.AddHead(new CMvTextStyle(n.name, n.flags, n.font, n.size, n.colour, 0, n.align, n.indent));
  }
  // With only left and top set, Layout treats width and height as free, so the root's own bounds
  // follow its content.
  SCropParameters rootPosition;
  rootPosition.left.Set(0, false);
  rootPosition.top.Set(0, false);
  rootBox = new CTextBox(nullptr, rootPosition, 0, 0);
  currentBox = rootBox;
}

// Clear needs the root box, so that is deleted last. OnContentChanged, called from Clear, runs
// this class's version here, because the derived part of the object is already gone.
CMvTextRenderer::~CMvTextRenderer() {
  Clear();
  styles.DeleteItems();
  styleStack.DeleteItems();
  objects.DeleteItems();
  delete rootBox;
}

// Returning false hands the tag on to the style handling. A derived reader returns true for tags
// it has dealt with and may set the object to be placed in the text.
bool CMvTextRenderer::ParseElement(const CTag&, CMvTextObject*&) { return false; }
bool CMvTextRenderer::ParseScript(const CTag&, const CMvString&) { return false; }
// Without a derived reader a condition is false, so the ELSE part is shown, or nothing if there is
// none.
bool CMvTextRenderer::EvaluateCondition(const CTag&) { return false; }
void CMvTextRenderer::OnContentChanged() {}

// Paragraphs point at the objects without owning them, so the boxes are emptied before the objects
// are deleted. Registered styles and the bottom of the style stack stay.
void CMvTextRenderer::Clear() {
  rootBox->Reset();
  currentBox = rootBox;
  m_ignoredBoxes = 0;
  while (styleStack.GetCount() > 1) delete styleStack.RemoveTail();
  objects.DeleteItems();
  OnContentChanged();
}

// Removes the first match from the head. Styles in use are copies on the stack and in the
// paragraphs, so open tags and existing text are not affected.
void CMvTextRenderer::RemoveStyle(const CMvString& name) {
  if (styles.GetCount() < 2) return;
  for (CMvListNode* n = styles.GetHeadPosition(); n; n = n->next) {
    CMvTextStyle* s = CMvList<CMvTextStyle>::ItemOf(n);
    if (!s->name.IsEqualNoCase(name)) continue;
    // The tail is the base style and is never removed.
    if (n == styles.GetTailPosition()) return;
    delete styles.RemoveNode(n);
    return;
  }
}

// Works in place: an entity shrinks to one byte, so out never overtakes p. The result is not
// scanned again, so an amp entity followed by "lt;" yields an ampersand and the letters "lt;", not
// an angle bracket. Line ends are dropped; breaks come from tags.
void CMvTextRenderer::DecodeEntities(char* text) {
  char* out = text;
  for (const char* p = text; *p;) {
    const char c = *p;
    if (c == '\r' || c == '\n') {
      ++p;
      continue;
    }
    if (c != '&') {
      *out++ = c;
      ++p;
      continue;
    }
    ++p;
    if (strncasecmp(p, "lt;", 3) == 0) {
      *out++ = '<';
      p += 3;
    } else if (strncasecmp(p, "gt;", 3) == 0) {
      *out++ = '>';
      p += 3;
    } else if (strncasecmp(p, "amp;", 4) == 0) {
      *out++ = '&';
      p += 4;
    } else if (strncasecmp(p, "nbsp;", 5) == 0) {
      *out++ = kNonBreakingSpace;
      p += 5;
    }
  }
  *out = 0;
}

// Never returns null. The first paragraph of a box without one is made here in the style now on
// top of the stack, for example after Clear.
CMvTextRenderer::CParagraph* CMvTextRenderer::Paragraph() {
  if (!currentBox->currentParagraph) currentBox->AddParagraph(TopStyle());
  return currentBox->currentParagraph;
}

bool CMvTextRenderer::Parse(CMvString text) {
  CMvString work(text);
  // Done on the whole text before any tag is read, so that what the localizer puts in is read as
  // markup like the rest.
  CMvLocalizer::GetInstance().LocalizeQuotedKeys(work);

  CParagraph* para = Paragraph();
  // Continue the paragraph: take back the end byte the last parse appended.
  // A failed parse appended none, and its last character is text to keep.
  const u32 held = para->text.GetLength();
  if (held && para->text.CharAt(held - 1) == kEndOfParagraph) para->text.DeleteRight(1);

  u32 pos = 0;
  while (pos < work.GetLength()) {
    // Both are fetched anew in each round, because an IF with an ELSE replaces work and would
    // leave an old pointer and length behind.
    const u32 len = work.GetLength();
    const char* w = work.GetText();
    if (w[pos] != '<') {
      const u32 lt = work.FindChar('<', pos);
      const u32 end = lt == kMvNotFound ? len : lt;
      CMvString run(w + pos, end - pos);
      // Entities are decoded after the text has been cut at the next angle bracket, so a decoded
      // bracket is text and cannot open a tag. The buffer is released afterwards because the text
      // may have become shorter.
      DecodeEntities(run.GetBuffer(run.GetLength()));
      run.ReleaseBuffer();
      // The paragraph is asked for again each time, since a tag in between may have opened a
      // paragraph or changed the box.
      Paragraph()->text.Append(run);
      if (lt == kMvNotFound) break;
      pos = lt;
    }
    ++pos;  // the '<'
    if (pos >= len) break;
    // The first closing bracket ends the tag, even inside a quoted value. Without one, the rest of
    // the text is taken as the tag.
    const u32 gt = work.FindChar('>', pos);
    const u32 tagEnd = gt == kMvNotFound ? len : gt;
    CMvString tagText(w + pos, tagEnd - pos);
    pos = gt == kMvNotFound ? len : gt + 1;
    tagText.Trim(Blanks());
    bool ok = false;
    CTag tag(tagText, ok);
    // What was read before this tag stays in the document, without an end byte; the next call
    // carries on from there.
    if (!ok || tag.GetName().IsEmpty()) return false;
    CMvTextObject* object = nullptr;
    const CMvString name = tag.GetName();

    if (tag.IsClosing()) {
      // A closing IF that gets here belongs to a block whose wanted part has just been read, so
      // there is nothing left to do. Other closing tags go to the derived reader first and then
      // count as the end of a style.
      if (name == "TEXTBOX") {
        CloseTextBox();
      } else if (name == "IF") {
      } else if (!ParseElement(tag, object)) {
        CloseStyle(tag);
      }
    } else {
      const u32 known = Classify(tag, name);
      if (known == kIF) {
        const bool condition = EvaluateCondition(tag);
        // Scan for the block's ELSE and closing IF, never past the end.
        u32 depth = 0, elsePos = kMvNotFound, endPos = kMvNotFound;
        // Inner blocks are counted in depth, so that an ELSE or closing IF inside them is not
        // taken for this block's own. The blank or bracket after "if" keeps out longer names that
        // merely start with it.
        for (u32 i = work.FindChar('<', pos); i != kMvNotFound; i = work.FindChar('<', i + 1)) {
          u32 j = i + 1;
          bool isClosing = false;
          if (j < len && w[j] == '/') {
            isClosing = true;
            ++j;
          }
          // At most five characters are looked at, fewer near the end of the text, so the
          // comparison does not run past it.
          const u32 avail = len - j < 5 ? len - j : 5;
          if (Upper5Equals(w + j, avail, "if ") || Upper5Equals(w + j, avail, "if>")) {
            if (!isClosing) {
              ++depth;
            } else if (depth == 0) {
              endPos = i;
              break;
            } else {
              --depth;
            }
          } else if (depth == 0 && Upper5Equals(w + j, avail, "else>")) {
            elsePos = i;
          }
        }
        // The skips are the lengths of the ELSE tag, 6, and of the closing IF tag, 5. The result
        // is held at the end of the text.
        auto behind = [len](u32 at, u32 skip) { return len - at < skip ? len : at + skip; };
        // With a false condition, reading resumes behind the ELSE, or behind the closing IF if
        // there is none. A block that is never closed swallows the rest of the text.
        if (!condition) {
          if (elsePos != kMvNotFound)
            pos = behind(elsePos, 6);
          else
            pos = endPos == kMvNotFound ? len : behind(endPos, 5);
        } else if (elsePos != kMvNotFound) {
          // With a true condition the ELSE part is cut out: the text before ELSE is joined to the
          // text after the closing IF. Everything before pos is already in the document, so it is
          // left out and reading starts again at 0. Inner tags of the kept part are read in the
          // following rounds.
          CMvString rebuilt = work.Mid(pos, elsePos - pos);
          if (endPos != kMvNotFound) rebuilt.Append(work.Mid(behind(endPos, 5)));
          work.Swap(rebuilt);
          pos = 0;
        }
        continue;
      }
      if (known == kMORVEKSCRIPT || known == kMORVEKCRIPT) {
        const char* closingTag = known == kMORVEKSCRIPT ? "</MORVEKSCRIPT>" : "</MORVEKCRIPT>";
        const u32 n = u32(strlen(closingTag));
        // The first closing tag after the script must be the one that matches its spelling;
        // otherwise nothing is skipped and the text is read as ordinary markup. The script itself
        // never reaches the paragraph.
        const u32 p = work.Find("</", pos);
        if (p != kMvNotFound && len - p >= n && strncasecmp(w + p, closingTag, n) == 0) {
          ParseScript(tag, work.Mid(pos, p - pos));
          pos = p + n;
        }
        continue;
      }
      if (known == kUnknown) {
        // A derived reader may claim names outside the vocabulary before they are taken as styles.
        if (!ParseElement(tag, object)) OpenStyle(tag);
      } else if (known < kKnownCount) {
        // The built-in tags take plain values, not attributes, so they get all that follows the
        // name: "BORDER 4 8" passes on "4 8".
        CMvString argument = tagText.Mid(name.GetLength());
        argument.Trim(Blanks());
        HandleTag(tag, argument, object);
      }
    }

    // Set by a derived reader or by IMG. The paragraph keeps the pointer without owning it, so the
    // object must live as long as the document.
    if (object) {
      u32 border;
      // A border or elevation that cannot be read falls back to the same value as a missing one.
      if (!tag.GetAttribute("border", "4").ParseUInt(border)) border = 4;
      i32 elevation;
      if (!tag.GetAttribute("elevation", "0").ParseInt(elevation)) elevation = 0;
      const CMvString align = tag.GetAttribute("align", "");
      const u32 a = align.IsEqualNoCase("top") ? 3 : align.IsEqualNoCase("center") ? 2 : 4;
      Paragraph()->AddObject(object, border, a, elevation);
    }
  }
  // A box still open here stays the current one, so the next Parse adds to it.
  CParagraph* last = Paragraph();
  if (!last->IsEmpty()) last->text.AppendChar(kEndOfParagraph);
  // New content may leave the area's size as it was, so without this flag Draw would reuse the old
  // layout.
  needsLayout = 1;
  OnContentChanged();
  return true;
}

void CMvTextRenderer::HandleTag(const CTag& tag, const CMvString& argument, CMvTextObject*& object) {
  const u32 known = Classify(tag, tag.GetName());
  switch (known) {
    case kBR:
      Paragraph()->AddFlowBreak(0, 0, 0);
      break;
    case kTAB:
      // A tab is ignored unless the text is left aligned.
      if (TopStyle()->align == 0) Paragraph()->AddFlowBreak(1, 0, 0);
      break;
    // Flag 1 says that a number was read and flag 2 that it is a percentage: "50%" gives 50 with
    // flags 3, while a tag without an argument gives 0 with flags 0.
    case kSETTAB: {
      i32 value = 0;
      u32 flags = 0;
      if (!argument.IsEmpty()) {
        CMvString a(argument);
        if (a.LastChar() == '%') {
          a.DeleteRight(1);
          flags |= 2;
        }
        if (a.ParseInt(value))
          flags |= 1;
        else
          value = 0;
      }
      Paragraph()->AddFlowBreak(4, value, flags);
      break;
    }
    case kRESETTABS:
      Paragraph()->AddFlowBreak(5, 0, 0);
      break;
    case kX:
    case kY: {
      CMvString a(argument);
      a.Trim(Blanks());
      // Here flag 1 marks a percentage, unlike SETTAB above. "X 50%" is stored as type 2 with
      // value 50 and flags 1; without a readable number no break is added.
      u32 flags = 0;
      if (a.LastChar() == '%') {
        a.DeleteRight(1);
        flags = 1;
      }
      i32 value;
      if (a.ParseInt(value)) Paragraph()->AddFlowBreak(known == kX ? 2 : 3, value, flags);
      // From now on a change of height alone forces a full layout of the root.
      if (known == kY) rootBox->heightDependent = 1;
      break;
    }
    case kBORDER:
      // The margins belong to the whole box, not to the text from here on; a later BORDER replaces
      // them.
      currentBox->SetMargins(FourValues(argument));
      break;
    case kTEXTBOX:
      OpenTextBox(tag);
      break;
    case kLINE:
      AddDrawCommand(0, argument);
      break;
    case kRECT:
      AddDrawCommand(1, argument);
      break;
    case kFILLRECT:
      AddDrawCommand(2, argument);
      break;
    case kFG:
    case kBG:
      ColourStyle(known == kBG, argument);
      break;
    case kIMG:
      FindImageObject(tag, object);
      break;
    default:  // ELSE outside a block
      break;
  }
}

void CMvTextRenderer::OpenTextBox(const CTag& tag) {
  // The innermost box allowed has depth 63. Once one is ignored, all boxes inside it are counted
  // too, so that CloseTextBox can match each closing tag and the current box stays right.
  if (m_ignoredBoxes || currentBox->GetDepth() + 1 >= kMaxBoxDepth) {
    ++m_ignoredBoxes;
    return;
  }
  u32 errorPos = 0;
  CMvString message;
  SCropParameters* pos = SCropParameters::CreateFromText(tag.GetAttribute("position", "W100% H100%"), errorPos, message);
  if (!pos) return;
  const u32 fill = ColourOr0(tag.GetAttribute("fill", ""));
  const u32 stroke = ColourOr0(tag.GetAttribute("stroke", ""));
  // Ends the outer text for now. CloseTextBox takes the byte away again, so the two calls must
  // stay in step.
  Paragraph()->text.AppendChar(kEndOfParagraph);
  CTextBox* box = currentBox->AddTextBox(*pos, fill, stroke);
  // The box holds its own copy of the parameters by now.
  delete pos;
  currentBox = box;
  const CMvString h = tag.GetAttribute("halign", "");
  box->SetHAlign(h.IsEqualNoCase("center") ? 2 : h.IsEqualNoCase("right") ? 1 : 0);
  const CMvString v = tag.GetAttribute("valign", "");
  box->SetVAlign(v.IsEqualNoCase("center") ? 2 : v.IsEqualNoCase("bottom") ? 4 : 3);
  const CMvString border = tag.GetAttribute("border", "");
  if (!border.IsEmpty()) box->SetMargins(FourValues(border));
  // The text inside starts in the style that was open outside.
  box->AddParagraph(TopStyle());
  // A nested position can depend on the height of the area, so the root may no longer reuse a
  // layout when just the height changes.
  rootBox->heightDependent = 1;
}

// Ignored boxes are closed first, by count alone. A closing tag without an open box finds the
// root, which has no parent, and does nothing.
void CMvTextRenderer::CloseTextBox() {
  if (m_ignoredBoxes) {
    --m_ignoredBoxes;
    return;
  }
  if (!currentBox->parent) return;
  CParagraph* p = Paragraph();
  if (!p->IsEmpty()) p->text.AppendChar(kEndOfParagraph);
  currentBox = currentBox->parent;
  CParagraph* q = Paragraph();
  // Removes the end byte that OpenTextBox appended, so the outer paragraph can go on.
  if (!q->IsEmpty()) q->text.DeleteRight(1);
}

// Nothing is added unless four integers and the start of a colour are there. "over 0 0 100% 2 red"
// gives a command in the over list with the coordinates 0, 0, 100, 2 and the third marked as a
// percentage.
void CMvTextRenderer::AddDrawCommand(u32 type, CMvString argument) {
  CMvString token;
  if (!argument.NextToken(TokenDelimiters(), token)) return;
  bool over = false;
  if (token.IsEqualNoCase("over")) {
    over = true;
    if (!argument.NextToken(TokenDelimiters(), token)) return;
  }
  i32 c[4];
  u8 percent[4] = {0, 0, 0, 0};
  for (u32 i = 0; i < 4; ++i) {
    token.Trim(Blanks());
    if (token.LastChar() == '%') {
      token.DeleteRight(1);
      percent[i] = 1;
    }
    if (!token.ParseInt(c[i])) return;
    // Fetches the token for the next round; after the fourth coordinate it holds the first part of
    // the colour.
    if (!argument.NextToken(TokenDelimiters(), token)) return;
  }
  // The colour may hold blanks ("255, 0, 0"): the token and all that follows.
  CMvString colourText(token);
  colourText.Append(argument);
  currentBox->AddDrawCommand(type, ColourOr0(colourText), c, percent, over);
}

void CMvTextRenderer::ColourStyle(bool background, const CMvString& argument) {
  auto* s = new CMvTextStyle(*TopStyle());
  // A change of colour must not break the paragraph, neither here nor when CloseStyle looks at
  // this entry's block bit.
  s->flags &= ~u32(CMvTextStyle::kBlock);
  u32 c;
  // An unreadable colour keeps the inherited one, but the entry is still pushed so that the
  // closing tag has something to pop.
  if (argument.ParseColor(c)) (background ? s->background : s->colour) = c;
  // CloseStyle finds the entry by this name, whatever the case of the tag.
  s->name = background ? "bg" : "fg";
  styleStack.AddTail(s);
  Paragraph()->ApplyStyle(*s);
}

// Looks among the objects already held first, so an image used several times in a document shares
// one object. If nothing is found, object stays as it was and no placeholder is added.
void CMvTextRenderer::FindImageObject(const CTag& tag, CMvTextObject*& object) {
  const CMvString src = tag.GetAttribute("src", "");
  for (CMvListNode* n = objects.GetHeadPosition(); n;) {
    CMvTextObject* o = objects.GetNext(n);
    if (o->GetName().IsEqualNoCase(src)) {
      object = o;
      return;
    }
  }
  // The prefix is four characters long, which is what Mid(4) below cuts off.
  if (!src.StartsWith("res:", false)) return;
  CMvSimpleFrameBuffer* image =
      CMvResourceFile::FindImage(CMvResourceFile::GetOpenArchive(), src.Mid(4).GetText());
  if (!image) return;
  // The object does not own the image, so clearing the document leaves the image alone.
  auto* o = new CMvTextObjectSimpleFrameBuffer(src, image, false);
  objects.AddTail(o);
  object = o;
}

void CMvTextRenderer::OpenStyle(const CTag& tag) {
  const CMvString name = tag.GetName();
  CMvTextStyle* found = nullptr;
  // The search starts at the head, so of two styles with the same name the one nearer the head is
  // used.
  for (CMvListNode* n = styles.GetHeadPosition(); n;) {
    CMvTextStyle* s = styles.GetNext(n);
    if (s->name.IsEqualNoCase(name)) {
      found = s;
      break;
    }
  }
  auto* copy = new CMvTextStyle(*TopStyle());
  // The block bit must come from the tag's own style: a B inside an H1 would otherwise inherit it
  // and start a new paragraph.
  copy->flags &= ~u32(CMvTextStyle::kBlock);
  if (found) {
    copy->Merge(*found);
  } else {
    copy->Merge(*styles.GetHead());
    copy->name = name;
  }
  // Merge replaces the link, so the address can be set only after it.
  if (name.IsEqualNoCase("a"))
    copy->link = tag.GetAttribute("href", "");
  else
    copy->link.Empty();
  styleStack.AddTail(copy);
  CParagraph* p = Paragraph();
  // A block style starts a new paragraph only if the current one has content. An empty one is
  // restyled instead, so a heading at the very start leaves no blank paragraph before it.
  if ((copy->flags & CMvTextStyle::kBlock) && !p->IsEmpty()) {
    p->text.AppendChar(kEndOfParagraph);
    currentBox->AddParagraph(copy);
  } else {
    p->ApplyStyle(*copy);
  }
}

void CMvTextRenderer::CloseStyle(const CTag& tag) {
  // Read before the pop, which deletes the style it belongs to.
  const bool block = (TopStyle()->flags & CMvTextStyle::kBlock) != 0;
  if (styleStack.GetCount() >= 2 && TopStyle()->name.IsEqualNoCase(tag.GetName())) delete styleStack.RemoveTail();
  CParagraph* p = Paragraph();
  // At the end of a heading, the text after it gets a new paragraph in the style below. For other
  // styles, the same paragraph goes on with a run in that style.
  if (block && !p->IsEmpty()) {
    p->text.AppendChar(kEndOfParagraph);
    currentBox->AddParagraph(TopStyle());
  } else {
    p->ApplyStyle(*TopStyle());
  }
}

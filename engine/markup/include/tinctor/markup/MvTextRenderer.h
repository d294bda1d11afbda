// CMvTextRenderer: reads markup text (plain text mixed with tags in angle
// brackets) into a document of styles, paragraphs and text boxes, lays the
// boxes out and draws their background images. Paragraph text, draw commands,
// fill and stroke are kept for the caller; no glyph is laid out or drawn here.
#pragma once

#include <vector>

#include "tinctor/foundation/MvDeque.h"
#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"
#include "tinctor/geometry/MvCropScale.h"
#include "tinctor/geometry/MvRect.h"

class CMvFont;
class CMvSimpleFrameBuffer;

// A clickable part of a paragraph.
class CMvActiveElement {
 public:
  virtual ~CMvActiveElement() = default;
  CMvRect rect;
};

class CMvActiveElementsContainer {
 public:
  CMvActiveElementsContainer() : m_elements(128) {}
  virtual ~CMvActiveElementsContainer();
  CMvActiveElementsContainer(const CMvActiveElementsContainer&) = delete;
  CMvActiveElementsContainer& operator=(const CMvActiveElementsContainer&) = delete;

  // Takes ownership.
  void Add(CMvActiveElement* element);
  // The first element, in index order, whose rectangle holds p.
  CMvActiveElement* HitTest(const CMvPoint& p) const;
  void Clear();
  u32 GetCount() const { return m_elements.GetCount(); }

 private:
  struct CElements : CMvDeque<CMvActiveElement> {
    using CMvDeque<CMvActiveElement>::CMvDeque;
    using CMvDequeCore::ResetWindow;
  };
  CElements m_elements;
};

// An object shown inside a paragraph's text.
class CMvTextObject {
 public:
  virtual ~CMvTextObject() = default;
  virtual const CMvString& GetName() const = 0;
  // Whether the object reacts to the pointer.
  virtual bool IsInteractive() const = 0;
  // Drops whatever the object keeps between two draws.
  virtual void Release() = 0;
  virtual u32 GetWidth() const = 0;
  virtual u32 GetHeight() const = 0;
  virtual void Draw(CMvSimpleFrameBuffer& target, const CMvPoint& at, const CMvRect& clip) = 0;
};

// An image shown inline; the image is deleted with the object when owned.
class CMvTextObjectSimpleFrameBuffer : public CMvTextObject {
 public:
  CMvTextObjectSimpleFrameBuffer(const CMvString& name, CMvSimpleFrameBuffer* image, bool owned);
  ~CMvTextObjectSimpleFrameBuffer() override;
  CMvTextObjectSimpleFrameBuffer(const CMvTextObjectSimpleFrameBuffer&) = delete;
  CMvTextObjectSimpleFrameBuffer& operator=(const CMvTextObjectSimpleFrameBuffer&) = delete;

  const CMvString& GetName() const override { return m_name; }
  bool IsInteractive() const override { return false; }
  void Release() override {}
  u32 GetWidth() const override;
  u32 GetHeight() const override;
  // The whole image with its top-left corner at at, clipped to clip and blended
  // on; both are doubled on a doubled-resolution target.
  void Draw(CMvSimpleFrameBuffer& target, const CMvPoint& at, const CMvRect& clip) override;

  CMvSimpleFrameBuffer* GetImage() const { return m_image; }

 private:
  CMvString m_name;
  CMvSimpleFrameBuffer* m_image;
  u8 m_owned;
};

class CMvTextStyle {
 public:
  enum : u32 {
    kFont = 1,
    kSize = 2,
    kColour = 4,
    kBackground = 8,
    kAlign = 16,
    kIndent = 32,
    kBlock = 0x10000,
    kUnderline = 0x20000,
  };

  CMvTextStyle(const CMvString& name, u32 flags, CMvFont* font, float size, u32 colour, u32 background,
               u32 align, i32 indent);
  CMvTextStyle(const CMvTextStyle&) = default;
  CMvTextStyle& operator=(const CMvTextStyle&) = default;

  // Takes other's name, link, the values other's flags mark as present, its
  // block and underline bits, and adds its indent; start stays.
  void Merge(const CMvTextStyle& other);
  // Fills in every missing value; the font bit stays only with a font.
  void Complete();

  CMvString name;
  u32 flags;
  CMvFont* font;  // not owned
  float size;
  u32 colour;      // 0xAABBGGRR
  u32 background;  // 0xAABBGGRR
  u32 align;       // 0 left, 1 right, 2 centre
  i32 indent;
  u32 start;  // byte offset of a style run in its paragraph
  CMvString link;
};

class CMvTextRenderer {
 public:
  // Control bytes of paragraph text.
  enum : char { kEndOfParagraph = 1, kTabStopBreak = 2, kFlowBreak = 3, kNonBreakingSpace = 4 };
  // Deeper text boxes are ignored, with their closing tags.
  static constexpr u32 kMaxBoxDepth = 64;

  class CTag {
   public:
    struct SAttribute {
      CMvString name;
      CMvString value;
    };

    // text: what stood between the angle brackets, trimmed. ok: whether a
    // name was found.
    CTag(CMvString text, bool& ok);
    virtual ~CTag();
    CTag(const CTag&) = delete;
    CTag& operator=(const CTag&) = delete;

    CMvString GetAttribute(const CMvString& name, const CMvString& deflt) const;
    CMvString GetName() const { return name; }
    bool IsClosing() const { return closing != 0; }
    u32 GetHash() const { return hash; }
    const CMvList<SAttribute>& GetAttributes() const { return attributes; }

   private:
    u32 hash = 0;
    CMvString name;
    u8 closing = 0;
    CMvDeletingList<SAttribute> attributes;
  };

  struct SCaretMove {
    i32 x = 0;
    i32 y = 0;
  };

  struct SObjectInstance {
    u32 position;
    CMvTextObject* object;  // not owned
    u32 border;
    u32 align;  // 3 top, 2 centre, 4 bottom
    i32 elevation;
  };

  struct SDrawCommand {
    u32 type;    // 0 line, 1 rectangle outline, 2 filled rectangle
    u32 colour;  // 0xAABBGGRR
    i32 x0, y0, x1, y1;
    u8 percent[4];
  };

  class CTextBox;
  using CTabStops = std::vector<u32>;

  class CTextElement {
   public:
    explicit CTextElement(CTextBox* parent) : parent(parent) {}
    virtual ~CTextElement() = default;
    CTextElement(const CTextElement&) = delete;
    CTextElement& operator=(const CTextElement&) = delete;

    virtual bool IsTextBox() const = 0;
    virtual void Layout(const CMvRect& area, i32& y, CTabStops* stops, bool force, i32 scale) = 0;
    virtual void Offset(const CMvPoint& delta) = 0;
    virtual CMvActiveElement* HitTest(const CMvPoint& p) const = 0;

    CTextBox* parent;  // not owned
    CMvRect bounds = CMvRect::Empty();
  };

  class CParagraph : public CTextElement {
   public:
    // The first run is a copy of style.
    CParagraph(CTextBox* parent, const CMvTextStyle* style);
    ~CParagraph() override;

    bool IsTextBox() const override { return false; }
    // Paragraphs are not measured here.
    void Layout(const CMvRect&, i32&, CTabStops*, bool, i32) override {}
    void Offset(const CMvPoint& delta) override;
    CMvActiveElement* HitTest(const CMvPoint& p) const override { return activeElements.HitTest(p); }

    void ApplyStyle(const CMvTextStyle& style);
    void AddFlowBreak(i32 type, i32 value, u32 flags);
    void AddObject(CMvTextObject* object, u32 border, u32 align, i32 elevation);
    // Empty, or nothing but tab-stop bytes.
    bool IsEmpty() const;

    struct SFlowBreak {
      u32 position;
      u32 type;  // 0 BR, 1 TAB, 2 X, 3 Y, 4 SETTAB, 5 RESETTABS
      i32 value;
      u32 flags;
    };

    CMvString text;
    CMvDeletingList<CMvTextStyle> runs;
    CMvDeletingList<SCaretMove> caretMoves;
    CMvDeletingList<SFlowBreak> flowBreaks;
    CMvActiveElementsContainer activeElements;
    CMvDeletingList<SObjectInstance> objects;
    u8 layoutValid = 0;
  };

  class CTextBox : public CTextElement {
   public:
    CTextBox(CTextBox* parent, const SCropParameters& position, u32 fill, u32 stroke);
    ~CTextBox() override;

    bool IsTextBox() const override { return true; }
    void Layout(const CMvRect& area, i32& y, CTabStops* stops, bool force, i32 scale) override;
    void Offset(const CMvPoint& delta) override;
    CMvActiveElement* HitTest(const CMvPoint& p) const override;

    // Lays out at area unless the last layout still holds; bounds: the box's
    // bounding rectangle at area.
    void LayoutAt(CMvRect& outBounds, const CMvRect& area, bool force, i32 scale);

    CParagraph* AddParagraph(const CMvTextStyle* style);
    CTextBox* AddTextBox(const SCropParameters& position, u32 fill, u32 stroke);
    void Reset();
    void AddDrawCommand(u32 type, u32 colour, const i32 coords[4], const u8 percent[4], bool over);
    void SetMargins(const CMvRect& m) { margins = m; }
    void SetHAlign(u32 a) { hAlign = a; }
    void SetVAlign(u32 a) { vAlign = a; }
    void SetHeightDependent(bool d) { heightDependent = d; }
    void AddTabStop(i32 x);
    bool NextTabStop(u32& out, i32 x) const;
    // Nested boxes above this one.
    u32 GetDepth() const;

    static CMvRect ResetLayout() { return CMvRect(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFE, 0x7FFFFFFE); }

    CMvDeletingList<CTextElement> children;
    CTabStops tabStops;
    SCropParameters position;
    u32 hAlign = 0;
    u32 vAlign = 3;
    CParagraph* currentParagraph = nullptr;
    CMvRect margins;  // left, top, right, bottom at scale 1
    CMvRect lastLayout = ResetLayout();
    u8 heightDependent;
    u32 fill;
    u32 stroke;
    CMvDeletingList<SDrawCommand> overCommands;
    CMvDeletingList<SDrawCommand> underCommands;
  };

  // base: the base style, owned; null makes "p" over the style manager's
  // regular font.
  explicit CMvTextRenderer(CMvTextStyle* base = nullptr);
  virtual ~CMvTextRenderer();
  CMvTextRenderer(const CMvTextRenderer&) = delete;
  CMvTextRenderer& operator=(const CMvTextRenderer&) = delete;

  // Hooks for derived readers, in this order.
  virtual bool ParseElement(const CTag& tag, CMvTextObject*& object);
  virtual bool ParseScript(const CTag& tag, const CMvString& script);
  virtual bool EvaluateCondition(const CTag& tag);
  virtual void OnContentChanged();

  // Appends text's document; false at a tag without a name.
  bool Parse(CMvString text);
  void Clear();
  void RemoveStyle(const CMvString& name);
  static void DecodeEntities(char* text);

  // Lays the document out in area and draws the background image.
  void Draw(CMvSimpleFrameBuffer& target, const CMvRect& area, const CMvRect* clip, CMvRect* outBounds, bool force,
            bool centre);
  // image: not owned; mode 0 tiles, 1 puts it at the area's corner, others centre it.
  void SetBackgroundImage(CMvSimpleFrameBuffer* image, u32 mode, const CMvPoint& offset);

  const CMvList<CMvTextStyle>& GetStyles() const { return styles; }
  const CMvList<CMvTextStyle>& GetStyleStack() const { return styleStack; }
  const CMvList<CMvTextObject>& GetObjects() const { return objects; }
  CTextBox* GetRootBox() const { return rootBox; }
  CTextBox* GetCurrentBox() const { return currentBox; }
  bool NeedsLayout() const { return needsLayout != 0; }

 protected:
  CMvDeletingList<CMvTextStyle> styles;
  CMvDeletingList<CMvTextObject> objects;
  CMvDeletingList<CMvTextStyle> styleStack;
  CTextBox* rootBox;
  CTextBox* currentBox;
  u8 needsLayout = 0;
  CMvSimpleFrameBuffer* backgroundImage = nullptr;
  u32 backgroundMode = 0;
  CMvPoint backgroundOffset;

 private:
  void HandleTag(const CTag& tag, const CMvString& tagText, CMvTextObject*& object);
  CParagraph* Paragraph();
  CMvTextStyle* TopStyle() const { return styleStack.GetTail(); }
  void OpenTextBox(const CTag& tag);
  void CloseTextBox();
  void AddDrawCommand(u32 type, CMvString argument);
  void OpenStyle(const CTag& tag);
  void CloseStyle(const CTag& tag);
  void ColourStyle(bool background, const CMvString& argument);
  void FindImageObject(const CTag& tag, CMvTextObject*& object);
  void DrawBackground(CMvSimpleFrameBuffer& target, const CMvRect& area, const CMvRect& k);

  u32 m_ignoredBoxes = 0;
};

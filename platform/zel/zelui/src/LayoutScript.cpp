#include "LayoutScript.h"

#include <cstdio>
#include <limits>

#include "zelcore/config.h"

namespace zeltavi::script {

namespace {

constexpr std::string_view kLeafKinds[] = {"zel_static_text", "zel_popup_item", "zel_button", "zel_ok_cancel_row"};
constexpr std::string_view kKinds[] = {"zel_dialog",     "row",        "column",     "zel_static_text",
                                       "zel_popup",      "zel_popup_item", "zel_button", "zel_ok_cancel_row"};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

template <std::size_t N>
bool Contains(const std::string_view (&list)[N], std::string_view s) {
    for (auto k : list)
        if (k == s) return true;
    return false;
}

struct Token {
    enum Kind { End, Ident, String, Integer, Punct } kind = End;
    std::string text;  // identifier, string content, digits (with '-'), or the punctuation character
    int line = 1, column = 1;
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : mText(text) {}

    Token Next() {
        SkipBlanks();
        Token t;
        t.line = mLine;
        t.column = mColumn;
        if (mPos >= mText.size()) return t;
        const char c = mText[mPos];
        if (IsLetter(c) || c == '_') {
            t.kind = Token::Ident;
            while (mPos < mText.size() && (IsLetter(mText[mPos]) || IsDigit(mText[mPos]) || mText[mPos] == '_'))
                t.text += Take();
            return t;
        }
        if (IsDigit(c) || c == '-') {
            t.kind = Token::Integer;
            t.text += Take();
            if (c == '-' && (mPos >= mText.size() || !IsDigit(mText[mPos])))
                Fail(t.line, t.column, "'-' must begin an integer");
            while (mPos < mText.size() && IsDigit(mText[mPos])) t.text += Take();
            return t;
        }
        if (c == '\'') {
            t.kind = Token::String;
            Take();
            for (;;) {
                if (mPos >= mText.size()) Fail(t.line, t.column, "unterminated string");
                const char s = Take();
                if (s == '\'') {
                    if (mPos < mText.size() && mText[mPos] == '\'') {
                        Take();
                        t.text += '\'';
                        continue;
                    }
                    break;
                }
                t.text += s;
            }
            return t;
        }
        if (std::string_view("{}(),:;@[]").find(c) != std::string_view::npos) {
            t.kind = Token::Punct;
            t.text = std::string(1, Take());
            return t;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", u);
            Fail(t.line, t.column, std::string("unexpected byte ") + hex);
        }
        Fail(t.line, t.column, std::string("unexpected character '") + c + "'");
    }

    int Line() const { return mLine; }
    int Column() const { return mColumn; }

private:
    char Take() {
        const char c = mText[mPos++];
        if (c == '\n') {
            ++mLine;
            mColumn = 1;
        } else {
            ++mColumn;
        }
        return c;
    }

    void SkipBlanks() {
        while (mPos < mText.size()) {
            const char c = mText[mPos];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                Take();
            } else if (c == '/' && mPos + 1 < mText.size() && mText[mPos + 1] == '/') {
                while (mPos < mText.size() && mText[mPos] != '\n') Take();
            } else {
                break;
            }
        }
    }

    std::string_view mText;
    std::size_t mPos = 0;
    int mLine = 1, mColumn = 1;
};

std::string Describe(const Token& t) {
    switch (t.kind) {
        case Token::End: return "the end of the script";
        case Token::Ident: return "'" + t.text + "'";
        case Token::String: return "a string";
        case Token::Integer: return "the integer " + t.text;
        case Token::Punct: return "'" + t.text + "'";
    }
    return "?";
}

class Parser {
public:
    explicit Parser(std::string_view text) : mLexer(text) { Advance(); }

    Script ParseScript() {
        Script script;
        while (mTok.kind != Token::End) script.layouts.push_back(ParseLayout());
        script.endLine = mTok.line;
        script.endColumn = mTok.column;
        return script;
    }

private:
    void Advance() { mTok = mLexer.Next(); }

    // Bounds the recursion of nested elements and lists.
    struct Depth {
        Parser& parser;
        Depth(Parser& p, const Token& at) : parser(p) {
            if (++parser.mDepth > kMaxDepth) Fail(at.line, at.column, "nested too deeply");
        }
        ~Depth() { --parser.mDepth; }
    };
    static constexpr int kMaxDepth = 200;
    int mDepth = 0;

    bool IsPunct(char c) const { return mTok.kind == Token::Punct && mTok.text[0] == c; }

    void Expect(char c, const char* where) {
        if (!IsPunct(c))
            Fail(mTok.line, mTok.column, std::string("expected '") + c + "' " + where + ", found " + Describe(mTok));
        Advance();
    }

    Token ExpectIdent(const char* what) {
        if (mTok.kind != Token::Ident)
            Fail(mTok.line, mTok.column, std::string("expected ") + what + ", found " + Describe(mTok));
        Token t = mTok;
        Advance();
        return t;
    }

    Layout ParseLayout() {
        Layout layout;
        layout.line = mTok.line;
        layout.column = mTok.column;
        if (mTok.kind != Token::Ident || mTok.text != "layout")
            Fail(mTok.line, mTok.column, "expected 'layout', found " + Describe(mTok));
        Advance();
        layout.name = ExpectIdent("a layout name").text;
        Expect('{', "after the layout name");
        if (mTok.kind != Token::Ident || mTok.text != "view")
            Fail(mTok.line, mTok.column, "expected 'view', found " + Describe(mTok));
        Advance();
        layout.view = ParseElement(nullptr);
        Expect('}', "after the view");
        return layout;
    }

    Element ParseElement(const Element* parent) {
        const Token kind = ExpectIdent("an element kind");
        const Depth depth(*this, kind);
        Element e;
        e.kind = kind.text;
        e.line = kind.line;
        e.column = kind.column;
        if (!Contains(kKinds, e.kind)) Fail(e.line, e.column, "unknown element kind '" + e.kind + "'");
        if (e.kind == "zel_dialog" && parent) Fail(e.line, e.column, "zel_dialog can only be the view");
        if (e.kind == "zel_popup_item" && (!parent || parent->kind != "zel_popup"))
            Fail(e.line, e.column, "zel_popup_item outside a zel_popup");
        if (parent && parent->kind == "zel_popup" && e.kind != "zel_popup_item")
            Fail(e.line, e.column, "a zel_popup holds only zel_popup_item elements, not " + e.kind);

        Expect('(', "after the element kind");
        if (!IsPunct(')')) {
            for (;;) {
                e.attributes.push_back(ParseAttribute(e));
                if (IsPunct(',')) {
                    Advance();
                    continue;
                }
                break;
            }
        }
        Expect(')', "after the attributes");
        if (IsPunct(';')) {
            Advance();
        } else if (IsPunct('{')) {
            const Token open = mTok;
            Advance();
            while (!IsPunct('}')) {
                if (mTok.kind == Token::End) Fail(open.line, open.column, "unclosed '{' of " + e.kind);
                if (Contains(kLeafKinds, e.kind))
                    Fail(mTok.line, mTok.column, e.kind + " cannot hold elements");
                e.children.push_back(ParseElement(&e));
            }
            Advance();
        } else {
            Fail(mTok.line, mTok.column, "expected ';' or '{' after ')', found " + Describe(mTok));
        }
        return e;
    }

    Attribute ParseAttribute(const Element& e) {
        const Token name = ExpectIdent("an attribute name");
        Attribute a;
        a.name = name.text;
        a.line = name.line;
        a.column = name.column;
        if (e.Find(a.name)) Fail(a.line, a.column, "attribute '" + a.name + "' given twice");
        Expect(':', "after the attribute name");
        a.value = ParseValue();
        CheckAttribute(e, a);
        return a;
    }

    static void CheckAttribute(const Element& e, const Attribute& a) {
        const Value& v = a.value;
        if (a.name == "identifier" && v.kind != Value::String && v.kind != Value::Ident)
            Fail(v.line, v.column, "identifier must be a string or a name");
        if (a.name == "name" && v.kind != Value::String) Fail(v.line, v.column, "name must be a string");
        if ((a.name == "value" && e.kind == "zel_popup_item") || (a.name == "response" && e.kind == "zel_button")) {
            if (v.kind != Value::Integer) Fail(v.line, v.column, a.name + " must be an integer");
        }
    }

    Value ParseValue() {
        Value v;
        v.line = mTok.line;
        v.column = mTok.column;
        const Depth depth(*this, mTok);
        switch (mTok.kind) {
            case Token::String:
                v.kind = Value::String;
                v.text = mTok.text;
                Advance();
                return v;
            case Token::Ident:
                v.kind = Value::Ident;
                v.text = mTok.text;
                Advance();
                return v;
            case Token::Integer: {
                v.kind = Value::Integer;
                v.text = mTok.text;
                long long n = 0;
                const bool negative = mTok.text[0] == '-';
                for (char c : mTok.text) {
                    if (c == '-') continue;
                    n = n * 10 + (c - '0');
                    if (n > static_cast<long long>(std::numeric_limits<std::int32_t>::max()) + 1)
                        Fail(v.line, v.column, "integer out of range");
                }
                if (negative) n = -n;
                if (n > std::numeric_limits<std::int32_t>::max()) Fail(v.line, v.column, "integer out of range");
                v.integer = static_cast<std::int32_t>(n);
                v.text = std::to_string(v.integer);
                Advance();
                return v;
            }
            case Token::Punct:
                if (IsPunct('@')) {
                    Advance();
                    v.kind = Value::Ref;
                    v.text = ExpectIdent("a name after '@'").text;
                    return v;
                }
                if (IsPunct('[')) {
                    Advance();
                    v.kind = Value::List;
                    if (!IsPunct(']')) {
                        for (;;) {
                            v.items.push_back(ParseValue());
                            if (IsPunct(',')) {
                                Advance();
                                continue;
                            }
                            break;
                        }
                    }
                    Expect(']', "after the list");
                    return v;
                }
                break;
            case Token::End: break;
        }
        Fail(v.line, v.column, "expected a value, found " + Describe(mTok));
    }

    Lexer mLexer;
    Token mTok;
};

}  // namespace

std::string Value::Text() const {
    switch (kind) {
        case String:
        case Ident:
        case Integer: return text;
        case Ref: return "@" + text;
        case List: {
            std::string out = "[";
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i) out += ", ";
                if (items[i].kind == String) {
                    out += '\'';
                    for (char c : items[i].text) out += (c == '\'') ? std::string("''") : std::string(1, c);
                    out += '\'';
                } else {
                    out += items[i].Text();
                }
            }
            return out + "]";
        }
    }
    return text;
}

const Attribute* Element::Find(std::string_view name) const {
    for (const auto& a : attributes)
        if (a.name == name) return &a;
    return nullptr;
}

Script Parse(std::string_view text) { return Parser(text).ParseScript(); }

void Fail(int line, int column, std::string reason) {
    zelcore::config::ThrowError(u"$$$/zeltavi/Error/Parse=The layout script is not valid.", 1, 105, 40,
                                zelcore::ErrorPosition{line, column, std::move(reason)});
}

}  // namespace zeltavi::script

#pragma once

// The layout-script language: a parse into a syntax tree, checked for known element kinds and
// their nesting. Any fault raises the host's parse error with line, column and reason.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeltavi::script {

struct Value {
    enum Kind { String, Integer, Ident, Ref, List } kind = String;
    std::string text;          // string content, identifier or reference name
    std::int32_t integer = 0;  // Integer
    std::vector<Value> items;  // List
    int line = 0, column = 0;

    // The value as the node keeps it.
    std::string Text() const;
};

struct Attribute {
    std::string name;
    Value value;
    int line = 0, column = 0;
};

struct Element {
    std::string kind;
    std::vector<Attribute> attributes;
    std::vector<Element> children;
    int line = 0, column = 0;

    const Attribute* Find(std::string_view name) const;
};

struct Layout {
    std::string name;
    Element view;
    int line = 0, column = 0;
};

struct Script {
    std::vector<Layout> layouts;
    int endLine = 1, endColumn = 1;
};

Script Parse(std::string_view text);

[[noreturn]] void Fail(int line, int column, std::string reason);

}  // namespace zeltavi::script

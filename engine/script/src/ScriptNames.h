// Variable names with an optional ".x" to ".w" (or ".r" to ".a") component.
#pragma once

#include <cstddef>

namespace script {

struct SName {
  size_t baseLength = 0;
  int component = 0;
};

// Component of a letter, or -1.
inline int ComponentOf(char c) {
  switch (c) {
    case 'x': case 'X': case 'r': case 'R': return 0;
    case 'y': case 'Y': case 'g': case 'G': return 1;
    case 'z': case 'Z': case 'b': case 'B': return 2;
    case 'w': case 'W': case 'a': case 'A': return 3;
    default: return -1;
  }
}

inline bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// Null when the name is well formed, else its message.
inline const char* CheckName(const char* text, size_t length, SName* name) {
  size_t dot = length;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != '.') continue;
    if (dot != length) return "Too many dots in variable name.";
    dot = i;
  }
  name->component = 0;
  if (dot != length) {
    if (dot + 2 != length || ComponentOf(text[length - 1]) < 0) return "Invalid vector coordinate.";
    name->component = ComponentOf(text[length - 1]);
  }
  if (dot == 0 || !IsNameStart(text[0])) return "Invalid character in variable name.";
  for (size_t i = 1; i < dot; ++i) {
    if (!IsNameChar(text[i])) return "Invalid character in variable name.";
  }
  name->baseLength = dot;
  return nullptr;
}

}  // namespace script

// Compiles arbitrary text as a script and as an expression, runs it and a copy.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tinctor/script/MvScriptParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CMvScriptParser parser;
  parser.DeclareVariable("in", nullptr, 0.5);
  // One variable has a value and one is declared without, so both kinds are reached.
  parser.DeclareVariable("red", nullptr, CMvScriptParser::kNoValue);
  char error[256];
  u32 offset = 0;
  if (parser.Compile(text.c_str(), &offset, error)) {
    parser.Run(error);
    // The copy is changed and run before the original runs again, which exercises state the two
    // might share.
    CMvScriptParser copy(parser);
    copy.SetVariable("in", -3);
    copy.Run(nullptr);
    parser.Run(nullptr);
  } else if (offset > text.size()) {
    // A reported offset must lie within the text or at its end; the trap turns a violation into a
    // crash the fuzzer records.
    __builtin_trap();
  }
  double value = 0;
  parser.Evaluate(text.c_str(), &value, &offset);
  if (offset > text.size()) __builtin_trap();
  return 0;
}

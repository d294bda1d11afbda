/*
 * Keeps the variables and host functions of a script and runs its statement list. Names resolve
 * through m_variables to four-component variables, which m_topOwned owns and the program's
 * statements and tokens point at directly, so the variables must outlive m_program. Run steps
 * through m_program by index and passes each statement's postfix tokens to EvaluateCode, which
 * works on the shared m_stack. The host declares and sets variables around a run; those marked
 * external keep their values from one run to the next, while the others are reset at the start.
 */
#include "tinctor/script/MvScriptParser.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "ScriptFunctions.h"
#include "ScriptNames.h"

using script::CopyMessage;
using script::EqualsNoCase;

// Searches the innermost index first and then its parents, so an inner name hides an outer one.
// The name needs no terminator, since only length characters are compared.
CMvScriptParser::CVariable* CMvScriptParser::CVariableIndex::Find(const char* name,
                                                                  size_t length) const {
  for (const CVariableIndex* index = this; index; index = index->m_parent) {
    for (const Entry& e : index->m_entries) {
      if (e.name.size() == length && script::SameNoCase(name, e.name.data(), length)) return e.variable;
    }
  }
  return nullptr;
}

// Does not look for duplicates: Find would go on returning the earlier entry, so callers search
// first. The name is copied, the variable is only pointed at.
void CMvScriptParser::CVariableIndex::Add(const char* name, size_t length, CVariable* variable) {
  m_entries.push_back({std::string(name, length), variable});
}

CMvScriptParser::CMvScriptParser() = default;

// Clones the variables first and records old to new in map, then redirects the copied program
// through it. Without that step the copy would read and write the other parser's variables. The
// scratch stack is not copied.
CMvScriptParser::CMvScriptParser(const CMvScriptParser& other)
    : m_functions(other.m_functions), m_loaded(other.m_loaded) {
  std::unordered_map<const CVariable*, CVariable*> map;
  // Variables of parent indexes are flattened into this one index, inner entries first, so Find
  // still meets the hiding name before the hidden one.
  for (const CVariableIndex* index = &other.m_variables; index; index = index->Parent()) {
    for (const CVariableIndex::Entry& e : index->Entries()) {
      m_topOwned.push_back(std::make_unique<CVariable>(*e.variable));
      map[e.variable] = m_topOwned.back().get();
      m_variables.Add(e.name.data(), e.name.size(), m_topOwned.back().get());
    }
  }
  for (const auto& v : other.m_blockVariables) {
    m_blockVariables.push_back(std::make_unique<CVariable>(*v));
    map[v.get()] = m_blockVariables.back().get();
  }
  m_program = other.m_program;
  for (SStatement& s : m_program) {
    if (s.target) s.target = map.at(s.target);
    for (SToken& t : s.code) {
      if (t.variable) t.variable = map.at(t.variable);
    }
  }
}

CMvScriptParser::~CMvScriptParser() = default;

CMvScriptParser::CVariable* CMvScriptParser::FindTop(const char* base, size_t length) const {
  return m_variables.Find(base, length);
}

const CMvScriptParser::SNamedFunction* CMvScriptParser::FindRegistered(const char* name,
                                                                       size_t length) const {
  for (const SNamedFunction& f : m_functions) {
    if (EqualsNoCase(name, length, f.name.c_str())) return &f;
  }
  return nullptr;
}

// The suffix picks a component of one shared variable: "c.y" has base length 1 and component 1, so
// it declares c and sets only its second number. Declaring a known name again succeeds, and a
// value equal to kNoValue leaves its numbers alone.
bool CMvScriptParser::DeclareVariable(const char* name, char* errorText, double value) {
  script::SName n;
  const char* message = script::CheckName(name, std::strlen(name), &n);
  if (message) {
    CopyMessage(errorText, message);
    return false;
  }
  const bool given = value != kNoValue;
  if (CVariable* v = FindTop(name, n.baseLength)) {
    if (given) {
      v->current[n.component] = value;
      v->valued[n.component] = 1;
      // Only the first value given becomes the initial one; later values change current alone.
      if (!v->written[n.component]) {
        v->written[n.component] = 1;
        v->initial[n.component] = value;
      }
    }
    return true;
  }
  if (FindRegistered(name, n.baseLength) || script::FindBuiltin(name, n.baseLength)) {
    CopyMessage(errorText, "Variable name collides with an existing function.");
    return false;
  }
  auto v = std::make_unique<CVariable>();
  v->external = 1;
  if (given) {
    v->current[n.component] = v->initial[n.component] = value;
    v->written[n.component] = 1;
    v->valued[n.component] = 1;
  }
  // The index takes the raw pointer before the move below empties v.
  m_variables.Add(name, n.baseLength, v.get());
  m_topOwned.push_back(std::move(v));
  return true;
}

// Ignores malformed and undeclared names silently. If x was declared without a value, setting 5
// and then 7 leaves current at 7 and initial at 5, which is what RestoreDeclaredVariables brings
// back.
void CMvScriptParser::SetVariable(const char* name, double value) {
  script::SName n;
  if (script::CheckName(name, std::strlen(name), &n)) return;
  if (CVariable* v = FindTop(name, n.baseLength)) {
    v->current[n.component] = value;
    v->valued[n.component] = 1;
    if (!v->written[n.component]) {
      v->written[n.component] = 1;
      v->initial[n.component] = value;
    }
  }
}

// defaultValue answers for a well-formed name that is not found; a malformed name gives 0.0.
double CMvScriptParser::GetVariable(const char* name, double defaultValue) const {
  script::SName n;
  if (script::CheckName(name, std::strlen(name), &n)) return 0.0;
  const CVariable* v = FindTop(name, n.baseLength);
  return v ? v->current[n.component] : defaultValue;
}

// Tracked per component, and also set when Run assigns to the variable.
bool CMvScriptParser::HasValue(const char* name) const {
  script::SName n;
  if (script::CheckName(name, std::strlen(name), &n)) return false;
  const CVariable* v = FindTop(name, n.baseLength);
  return v && v->valued[n.component];
}

bool CMvScriptParser::IsVariableReferenced(const char* name) const {
  script::SName n;
  if (script::CheckName(name, std::strlen(name), &n)) return false;
  const CVariable* v = FindTop(name, n.baseLength);
  return v && v->referenced;
}

static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Accepts one dot after the first character, so "a.b" passes and "a.b.c" does not. Names of
// variables and constants are refused, but a built-in's name is allowed.
bool CMvScriptParser::RegisterFunction(const char* name, Function function,
                                       u32 argumentCount, bool returnsValue, char* errorText) {
  const char* text = name;
  const size_t length = std::strlen(text);
  if (length == 0 || !(IsLetter(text[0]) || text[0] == '_')) {
    CopyMessage(errorText, "Function name starts with an invalid character.");
    return false;
  }
  u32 dots = 0;
  for (size_t i = 1; i < length; ++i) {
    if (text[i] == '.') {
      if (++dots > 1) {
        CopyMessage(errorText, "Too many dots in function name.");
        return false;
      }
    } else if (!(IsLetter(text[i]) || IsDigit(text[i]) || text[i] == '_')) {
      CopyMessage(errorText, "Invalid character in function name.");
      return false;
    }
  }
  if (FindTop(text, length)) {
    CopyMessage(errorText, "Function name collides with an existing variable.");
    return false;
  }
  double unused;
  if (script::FindConstant(text, length, &unused)) {
    CopyMessage(errorText, "Function name collides with an existing constant.");
    return false;
  }
  SFunction f{function, argumentCount, u8(returnsValue ? 1 : 0)};
  for (SNamedFunction& e : m_functions) {
    if (EqualsNoCase(text, length, e.name.c_str())) {
      // Registering a name again replaces its entry. Tokens carry their own function pointer, so
      // EvaluateCode does not consult this table.
      e.function = f;
      return true;
    }
  }
  m_functions.push_back({std::string(text, length), f});
  return true;
}

void CMvScriptParser::RestoreDeclaredVariables() {
  for (auto& v : m_topOwned) {
    if (!v->external) continue;
    for (int c = 0; c < 4; ++c) {
      if (v->written[c]) v->current[c] = v->initial[c];
    }
  }
}

// Drops the program and the script's own variables but keeps external variables and registered
// functions for the next script.
void CMvScriptParser::Unload() {
  m_program.clear();
  auto& entries = m_variables.Entries();
  // Index entries go before their owners, because the test reads through e.variable, which the
  // next line may free.
  std::erase_if(entries, [](const CVariableIndex::Entry& e) { return !e.variable->external; });
  std::erase_if(m_topOwned, [](const std::unique_ptr<CVariable>& v) { return !v->external; });
  m_blockVariables.clear();
  m_loaded = 0;
}

// Evaluates postfix code: 7 - 2 * 3 arrives as 7 2 3 * -, and the stack goes 7 2 3, then 7 6, then
// 1. A null result means that the caller accepts code that yields no value.
bool CMvScriptParser::EvaluateCode(const SToken* code, u32 count, double* result,
                                   char* errorText) {
  if (count == 0) {
    CopyMessage(errorText, "No code.");
    return false;
  }
  if (m_stack.size() < 8) m_stack.resize(8);
  double* stack = m_stack.data();
  size_t capacity = m_stack.size();
  size_t top = 0;  // number of values on the stack
  for (u32 i = 0; i < count; ++i) {
    const SToken& t = code[i];
    // Frequent operators are computed in place without a function call. Their operands must
    // already be on the stack, and continue moves on to the next token.
    switch (t.kind) {
      case SToken::kAdd:
        --top;
        stack[top - 1] = stack[top - 1] + stack[top];
        continue;
      case SToken::kSubtract:
        --top;
        stack[top - 1] = stack[top - 1] - stack[top];
        continue;
      case SToken::kMultiply:
        --top;
        stack[top - 1] = stack[top - 1] * stack[top];
        continue;
      case SToken::kLess:
        --top;
        stack[top - 1] = stack[top - 1] < stack[top] ? 1.0 : 0.0;
        continue;
      case SToken::kGreater:
        --top;
        stack[top - 1] = stack[top - 1] > stack[top] ? 1.0 : 0.0;
        continue;
      case SToken::kNegate:
        stack[top - 1] = -stack[top - 1];
        continue;
      default:
        break;
    }
    if (t.kind != SToken::kOperation || t.argumentCount == 0) {
      if (top == capacity) {
        // Growing may move the storage, so the pointer and capacity are fetched again.
        m_stack.resize(capacity + 8);
        stack = m_stack.data();
        capacity = m_stack.size();
      }
      if (t.kind == SToken::kConstant) {
        stack[top++] = t.value;
        continue;
      }
      if (t.kind == SToken::kVariable) {
        stack[top++] = t.variable->current[t.component];
        continue;
      }
      stack[top++] = 0.0;  // a fresh slot for a call without arguments
    }
    // A call without arguments uses the slot pushed above, so a function can write its result to
    // its first element in either case.
    const size_t n = t.argumentCount ? t.argumentCount : 1;
    if (n > top) {
      CopyMessage(errorText, "Internal interpreter error (expression yielded no result).");
      return false;
    }
    const size_t base = top - n;
    if (!t.function(stack + base, errorText)) return false;
    // The result replaces the arguments: with 4 values and 3 arguments, base is 1 and top becomes
    // 2, or 1 if the function returns nothing.
    top = base + 1;
    if (!t.returnsValue) --top;
  }
  if (top == 1) {
    if (result) *result = stack[0];
    return true;
  }
  if (!result) return true;
  CopyMessage(errorText, "Internal interpreter error (expression yielded no result).");
  return false;
}

// Gives each written component its initial value back.
static inline void Reset(CMvScriptParser::CVariable& v) {
  // Tests the four flags as one word, so a variable without initial values skips the loop.
  u32 any;
  std::memcpy(&any, v.written, 4);
  if (!any) return;
  for (int c = 0; c < 4; ++c) {
    if (v.written[c]) v.current[c] = v.initial[c];
  }
}

bool CMvScriptParser::Run(char* errorText) {
  if (!m_loaded) {
    CopyMessage(errorText, "No script loaded.");
    return false;
  }
  // External variables are left out here, so values set by the host survive.
  for (auto& v : m_blockVariables) Reset(*v);
  for (auto& e : m_variables.Entries()) {
    if (!e.variable->external) Reset(*e.variable);
  }
  char message[256];
  // Left blank so that a function failing without a message can be told apart below.
  message[0] = 0;
  const u32 count = static_cast<u32>(m_program.size());
  u32 executed = 0;
  u32 pc = 0;
  bool ok = true;
  while (pc < count) {
    // Jumps count as statements too, so a loop with an empty body also reaches the limit.
    if (executed == kMaxRunStatements) {
      CopyMessage(message, "Script statement limit reached.");
      ok = false;
      break;
    }
    ++executed;
    const SStatement& s = m_program[pc];
    // A statement without code is a plain jump to the index in field; an index equal to count ends
    // the script.
    if (s.code.empty()) {
      pc = static_cast<u32>(s.field);
      continue;
    }
    // For an assignment, field is the component to write, not a jump index.
    if (s.target) {
      double value;
      if (!EvaluateCode(s.code.data(), static_cast<u32>(s.code.size()), &value, message)) {
        ok = false;
        break;
      }
      s.target->current[s.field] = value;
      s.target->valued[s.field] = 1;
      ++pc;
      continue;
    }
    double value = std::nan("");
    if (!EvaluateCode(s.code.data(), static_cast<u32>(s.code.size()), nullptr, message)) {
      ok = false;
      break;
    }
    // EvaluateCode leaves a single result at the stack's bottom.
    if (s.field >= 0) {
      // A field of zero or more makes this a conditional jump, taken when the value is within
      // 1e-12 of zero. So 0.5 counts as true and falls through, as does NaN, whose comparison
      // fails.
      value = m_stack[0];
      pc = std::fabs(value) <= 1e-12 ? static_cast<u32>(s.field) : pc + 1;
    } else {
      ++pc;
    }
  }
  if (ok) return true;
  if (errorText) {
    std::string composed = "An error occured while executing script: ";
    composed += message[0] ? message : "Unspecified error.";
    CopyMessage(errorText, composed.c_str());
  }
  return false;
}

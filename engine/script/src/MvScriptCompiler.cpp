// The compiler: statements into the program, expressions into postfix code.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ScriptFunctions.h"
#include "ScriptNames.h"
#include "tinctor/script/MvScriptParser.h"

using script::CopyMessage;
using script::EqualsNoCase;
using script::IsNameChar;
using script::IsNameStart;

namespace {

// Skips white space and comments from pos; returns the new position.
size_t SkipSpace(const std::string& s, size_t pos) {
  // Loops because a comment may be followed by more space or another comment; it returns only when
  // neither is left at pos.
  for (;;) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r'))
      ++pos;
    if (pos + 1 < s.size() && s[pos] == '/' && s[pos + 1] == '/') {
      while (pos < s.size() && s[pos] != '\n') ++pos;
      continue;
    }
    if (pos + 1 < s.size() && s[pos] == '/' && s[pos + 1] == '*') {
      size_t close = s.find("*/", pos + 2);
      pos = close == std::string::npos ? s.size() : close + 2;
      continue;
    }
    return pos;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Expectation set of one depth.
enum : u32 { kInfix = 1, kOperand = 2, kFunction = 4, kOpen = 8, kClose = 16, kEnd = 32 };
// What may stand where a value is due: an operand, a function name or an opening parenthesis.
// kClose and kEnd are absent, so empty parentheses and an empty expression are errors.
constexpr u32 kStart = kOperand | kFunction | kOpen;
constexpr u32 kAfterOperand = kInfix | kClose | kEnd;
// Above each operator level (infix 1 to 18, prefix 19 to 21), so an operator that follows a
// finished call sends the call out first.
constexpr int kCallLevel = 22;

}  // namespace

// Works in two layers with a cursor each. Script, Unit and Statement move at through the script s;
// Expression copies one piece of it into x, and Depth moves pos through that. Each expression
// leaves its postfix code in p.m_code, which the statement layer copies into p.m_program or folds
// into a variable. The next expression overwrites that code and the flags beside it, so they must
// be used before then.
class CMvScriptCompiler {
 public:
  using CVariable = CMvScriptParser::CVariable;
  using CVariableIndex = CMvScriptParser::CVariableIndex;
  using SToken = CMvScriptParser::SToken;

  explicit CMvScriptCompiler(CMvScriptParser& parser) : p(parser) {}

  // Compiles one expression into p.m_code; offset receives where compiling stopped.
  bool Expression(const char* text, size_t length, bool valueRequired, CVariableIndex* scope,
                  bool bookkeeping, size_t* offset) {
    x.assign(text, length);
    pos = 0;
    p.m_code.clear();
    ops.clear();
    p.m_constant = 1;
    p.m_callsRegistered = 0;
    p.m_valueRequired = valueRequired ? 1 : 0;
    this->scope = scope;
    this->bookkeeping = bookkeeping;
    // usedNow tells which variables this one expression reads. It is turned into referenced only
    // after success, so a failed expression marks nothing as referenced; VariableStatement also
    // reads it to find a variable used in its own initializer.
    if (bookkeeping) ForEachVisible([](CVariable* v) { v->usedNow = 0; });
    bool ok = Depth(0, 0);
    if (ok && bookkeeping) {
      ForEachVisible([](CVariable* v) {
        if (v->usedNow) v->referenced = 1;
      });
    }
    // Callers never find half-built code after a failure, while pos still tells where compiling
    // stopped.
    if (!ok) p.m_code.clear();
    *offset = pos;
    return ok;
  }

  bool Script(const char* text) {
    s = text;
    at = 0;
    for (;;) {
      at = SkipSpace(s, at);
      if (at >= s.size()) return true;
      // At the top there is no enclosing loop, shown by -1, and so no list to collect breaks.
      if (!Unit(&p.m_variables, -1, nullptr)) return false;
    }
  }

  std::string message;  // of the failure
  size_t at = 0;        // in the script: where compiling stopped

 private:
  // An operator or call waiting for its operands. The depth keeps operators outside a parenthesis
  // waiting while those inside are sent out.
  struct SOperator {
    CMvScriptParser::Function function;
    u32 depth;
    u32 argumentCount;
    u8 returnsValue;
    int level = 0;
  };

  // The level doubles as the operator's identity here: changing a level number means changing this
  // table, the numbers in Depth and script::OperatorFunction together.
  static SToken::Kind KindOf(int level) {
    switch (level) {
      case 15: return SToken::kAdd;
      case 14: return SToken::kSubtract;
      case 18: return SToken::kMultiply;
      case 11: return SToken::kLess;
      case 9: return SToken::kGreater;
      case 19: return SToken::kNegate;
      default: return SToken::kOperation;
    }
  }

  template <typename F>
  void ForEachVisible(F f) {
    for (CVariableIndex* i = scope; i; i = i->Parent()) {
      for (auto& e : i->Entries()) f(e.variable);
    }
  }

  bool Fail(const char* text) {
    message = text;
    return false;
  }

  void Flush(u32 depth) {
    // Sends out the waiting operators of this depth, the last one first, which puts each behind
    // its operands. Those of outer depths lie lower in the stack and stay.
    while (!ops.empty() && ops.back().depth == depth) {
      SToken t;
      t.kind = KindOf(ops.back().level);
      t.function = ops.back().function;
      t.argumentCount = ops.back().argumentCount;
      t.returnsValue = ops.back().returnsValue;
      p.m_code.push_back(t);
      ops.pop_back();
    }
  }

  void PushInfix(u32 depth, int level, int& current) {
    // A lower level than the last one sends the waiting operators out first. "a * b + c" becomes a
    // b * c +, since 15 is below 18; in "a + b * c" the plus stays waiting and the result is a b c
    // * +.
    if (level < current) Flush(depth);
    ops.push_back({script::OperatorFunction(level), depth, 2, 1, level});
    current = level;
  }

  bool OperandMessage(u32 expected) {
    // An expectation of exactly kOpen means that a function name was just read and its parenthesis
    // is due.
    return Fail(expected == kOpen ? "Syntax error: missing parenthesis."
                                  : "Syntax error: missing operator.");
  }

  bool Number(double* value) {
    const size_t start = pos;
    // Hexadecimal takes a small x and small letters only: 0x1f gives 31.
    if (x[pos] == '0' && pos + 1 < x.size() && x[pos + 1] == 'x') {
      pos += 2;
      u32 v = 0;
      u32 digits = 0;
      for (;;) {
        const char c = pos < x.size() ? x[pos] : 0;
        int d = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (d < 0) break;
        // Eight digits fill a u32, so a ninth is refused before it can push the first ones out.
        // pos goes back so that the error points at the start of the number.
        if (digits == 8) {
          pos = start;
          return Fail("Value too large.");
        }
        v = v * 16 + u32(d);
        ++digits;
        ++pos;
      }
      *value = v;
      return true;
    }
    std::string run;
    u32 dots = 0, exponents = 0;
    // Depth calls this only on a digit or a dot, so run is never empty below. A sign belongs to
    // the number only directly after an exponent letter: "1-2" stops after the 1, while "1e-2" is
    // read whole.
    while (pos < x.size()) {
      const char c = x[pos];
      if (IsDigit(c) || c == '.' || c == 'e' || c == 'd') {
        dots += c == '.';
        exponents += (c == 'e' || c == 'd');
      } else if ((c == '+' || c == '-') && !run.empty() && (run.back() == 'e' || run.back() == 'd')) {
      } else {
        break;
      }
      // strtod doesn't know d as an exponent letter, so "1d3" is passed on as "1e3" and gives
      // 1000.
      run.push_back(c == 'd' ? 'e' : c);
      ++pos;
    }
    if (run.size() > 255) {
      pos = start;
      return Fail("Number too long.");
    }
    // Refuses text of which strtod would silently read only the front, such as "1.2.3" or "1e+".
    if (dots > 1 || exponents > 1 || run.back() == '+' || run.back() == '-') {
      pos = start;
      return Fail("Invalid number.");
    }
    *value = std::strtod(run.c_str(), nullptr);
    return true;
  }

  void EmitConstant(double value) {
    SToken t;
    t.kind = SToken::kConstant;
    t.value = value;
    p.m_code.push_back(t);
  }

  bool Identifier(u32 depth, u32& expected, int& level, u32& pendingCount, int& pendingResult) {
    const size_t start = pos;
    while (pos < x.size() && IsNameChar(x[pos])) ++pos;
    const char* name = x.data() + start;
    size_t length = pos - start;
    // Names are looked up as variable, constant, registered function and built-in function, in
    // that order, so a variable hides a constant or function of the same name.
    if (CVariable* v = scope->Find(name, length)) {
      if (!(expected & kOperand)) {
        pos = start;
        return OperandMessage(expected);
      }
      int component = 0;
      // One letter after the dot selects the component, and a longer suffix such as "v.xy" is an
      // error. Without a suffix component 0 is read.
      if (pos + 1 < x.size() && x[pos] == '.' && IsNameStart(x[pos + 1])) {
        component = script::ComponentOf(x[pos + 1]);
        if (component < 0 || (pos + 2 < x.size() && IsNameChar(x[pos + 2])))
          return Fail("Syntax error: invalid vector coordinate.");
        pos += 2;
      }
      if (bookkeeping) v->usedNow = 1;
      // A single variable that isn't constant keeps the whole expression from being folded by
      // VariableStatement.
      if (!v->constant) p.m_constant = 0;
      SToken t;
      t.kind = SToken::kVariable;
      t.variable = v;
      t.component = u8(component);
      p.m_code.push_back(t);
      expected = kAfterOperand;
      return true;
    }
    double constant;
    if (script::FindConstant(name, length, &constant)) {
      if (!(expected & kOperand)) {
        pos = start;
        return OperandMessage(expected);
      }
      EmitConstant(constant);
      expected = kAfterOperand;
      return true;
    }
    // Function names may contain dots. The name is extended only now, because for a variable the
    // dot would have introduced a component.
    if (pos + 1 < x.size() && x[pos] == '.' && IsNameChar(x[pos + 1])) {
      ++pos;
      while (pos < x.size() && IsNameChar(x[pos])) ++pos;
      length = pos - start;
    }
    CMvScriptParser::SFunction f;
    bool registered = false;
    if (const auto* r = p.FindRegistered(name, length); r && r->function.function) {
      f = r->function;
      registered = true;
    } else if (const auto* b = script::FindBuiltin(name, length)) {
      f = {b->function, b->argumentCount, 1};
    } else {
      pos = start;
      return Fail("Unknown identifier.");
    }
    if (!(expected & kFunction)) {
      pos = start;
      return Fail("Syntax error: missing operator.");
    }
    // A function without a result leaves nothing for an operator to use, so it is accepted only
    // where no value is required and no code or operator comes before it.
    if (!f.returnsValue && (p.m_valueRequired || !p.m_code.empty() || !ops.empty())) {
      pos = start;
      return Fail("Function without return value used in expression.");
    }
    // The result of a registered function can't be known while compiling, so the expression is
    // never folded. The second flag makes Statement keep the call and makes Evaluate refrain from
    // running it.
    if (registered) {
      p.m_constant = 0;
      p.m_callsRegistered = 1;
    }
    if (kCallLevel < level) Flush(depth);
    // The call waits like an operator and is sent out after the code of its arguments, which are
    // compiled one depth further in.
    ops.push_back({f.function, depth, f.argumentCount, f.returnsValue, kCallLevel});
    level = kCallLevel;
    if (f.argumentCount > 0) {
      expected = kOpen;
      pendingCount = f.argumentCount;
      pendingResult = f.returnsValue;
      return true;
    }
    // Both parentheses of a call without arguments are read here, because Depth would refuse the
    // closing one for want of an operand.
    pos = SkipSpace(x, pos);
    if (pos >= x.size() || x[pos] != '(') return Fail("Expected left parenthesis after function name");
    pos = SkipSpace(x, pos + 1);
    if (pos >= x.size() || x[pos] != ')') return Fail("Too many arguments passed to function");
    ++pos;
    expected = f.returnsValue ? kAfterOperand : kEnd;
    return true;
  }

  // Compiles up to the end of the text or the parenthesis closing this depth, calling itself for
  // each nested one. remaining counts the arguments still due, the current one included, and is 0
  // in plain parentheses. expected holds what may come next; level is that of the last operator at
  // this depth.
  bool Depth(u32 depth, u32 remaining) {
    u32 expected = kStart;
    int level = 0;
    u32 pendingCount = 0;
    int pendingResult = -1;  // -1: no call waits for its parenthesis
    for (;;) {
      pos = SkipSpace(x, pos);
      if (pos >= x.size()) {
        if (!(expected & kEnd)) return Fail("Unexpected end of expression.");
        if (depth > 0) return Fail("Syntax error: missing right parenthesis.");
        Flush(0);
        return true;
      }
      const char c = x[pos];
      const char next = pos + 1 < x.size() ? x[pos + 1] : 0;
      // At most one of these receives an operator level; 0 means not set.
      int prefix = 0;
      int infix = 0;
      size_t width = 1;
      switch (c) {
        case '(': {
          if (!(expected & kOpen)) return Fail("Misplaced left parenthesis.");
          if (depth + 1 > CMvScriptParser::kMaxNesting) return Fail("Expression nested too deeply.");
          ++pos;
          if (!Depth(depth + 1, pendingResult >= 0 ? pendingCount : 0)) return false;
          // A call without a result has to end the expression; anything else in parentheses counts
          // as an operand.
          expected = pendingResult == 0 ? kEnd : kAfterOperand;
          pendingResult = -1;
          pendingCount = 0;
          continue;
        }
        case ')':
          if (!(expected & kClose)) return Fail("Syntax error: missing operand.");
          if (depth == 0) return Fail("Syntax error: no matching left parenthesis.");
          // For a function of two arguments remaining starts at 2 and the comma lowers it to 1.
          // "f(a)" therefore arrives here with 2 and fails, and the second comma of "f(a, b, c)"
          // finds 1 and fails there.
          if (remaining >= 2) return Fail("Too few arguments for this function");
          Flush(depth);
          ++pos;
          return true;
        case ',':
          if (!(expected & kInfix)) return Fail("Syntax error: missing operand.");
          if (remaining == 0) return Fail("Syntax error: comma outside function call.");
          if (remaining == 1) return Fail("Too many arguments passed to function.");
          // Finishes the operators of this argument so that its value is complete before the code
          // of the next one; level starts afresh as at an opening parenthesis.
          Flush(depth);
          --remaining;
          level = 0;
          expected = kStart;
          ++pos;
          continue;
        case '-':
          // Subtraction after an operand, negation elsewhere: in "a - -b" the first sign is level
          // 14 and the second level 19.
          if (expected & kInfix) infix = 14;
          else prefix = 19;
          break;
        case '~':
          if (expected & kInfix) return Fail("Syntax error: unary operator (~) not expected.");
          prefix = 20;
          break;
        case '!':
          if (next == '=') {
            if (!(expected & kInfix)) return Fail("Syntax error: operator not expected.");
            infix = 6;
            width = 2;
          } else {
            if (expected & kInfix) return Fail("Syntax error: unary operator (!) not expected.");
            prefix = 21;
          }
          break;
        case '*': case '/': case '%': case '+': case '<': case '>': case '=':
        case '&': case '^': case '|': case '?': case ':':
          if (!(expected & kInfix)) return Fail("Syntax error: operator not expected.");
          // Pairs are tried before single characters; otherwise "<=" would be read as "<" followed
          // by a refused "=".
          width = 2;
          if (c == '<' && next == '<') infix = 13;
          else if (c == '<' && next == '=') infix = 10;
          else if (c == '>' && next == '>') infix = 12;
          else if (c == '>' && next == '=') infix = 8;
          else if (c == '=' && next == '=') infix = 7;
          else if (c == '&' && next == '&') infix = 2;
          else if (c == '|' && next == '|') infix = 1;
          else {
            width = 1;
            switch (c) {
              case '*': infix = 18; break;
              case '/': infix = 17; break;
              case '%': infix = 16; break;
              case '+': infix = 15; break;
              case '<': infix = 11; break;
              case '>': infix = 9; break;
              case '&': infix = 5; break;
              case '^': infix = 4; break;
              case '|': infix = 3; break;
              case '=': return Fail("Syntax error: assignments not allowed.");
              default: return Fail("Unsupported operator.");
            }
          }
          break;
        default:
          if (IsDigit(c) || c == '.') {
            const size_t start = pos;
            double value;
            if (!Number(&value)) return false;
            // Checked only after the number is read, so a malformed number gets its own message
            // even where no number may stand.
            if (!(expected & kOperand)) {
              pos = start;
              return OperandMessage(expected);
            }
            EmitConstant(value);
            expected = kAfterOperand;
            continue;
          }
          if (IsNameStart(c)) {
            if (!Identifier(depth, expected, level, pendingCount, pendingResult)) return false;
            continue;
          }
          return Fail("Invalid character in expression.");
      }
      if (prefix) {
        if (expected == kOpen) return Fail("Syntax error: missing parenthesis.");
        // A prefix operator binds tighter than every infix one: never a flush.
        ops.push_back({script::OperatorFunction(prefix), depth, 1, 1, prefix});
        // A following infix operator has a lower level and so sends the prefix out first: "-a * b"
        // becomes a, negate, b, multiply.
        level = prefix;
      } else {
        PushInfix(depth, infix, level);
      }
      pos += width;
      expected = kStart;
    }
  }

  // ---- statements ----

  bool StatementFail(const char* text, size_t offset) {
    message = text;
    at = offset;
    return false;
  }

  bool ExpressionAt(size_t start, size_t end, bool valueRequired, CVariableIndex* where) {
    size_t offset = 0;
    if (Expression(s.data() + start, end - start, valueRequired, where, true, &offset)) return true;
    // The expression counts from its own first character; adding start makes this an offset into
    // the whole script, as Compile reports it.
    at = start + offset;
    return false;
  }

  u32 Append(std::vector<SToken> code, CVariable* target, i32 field) {
    // A null target means that nothing is assigned, and field is then a statement index. Jumps
    // have empty code, and forward ones hold -1 until their destination is known. The returned
    // index is what callers use to fill it in; a reference would not survive growth of the vector.
    p.m_program.push_back({std::move(code), target, field});
    return static_cast<u32>(p.m_program.size() - 1);
  }

  // Reads "(condition)" after if or while and appends its condition statement.
  bool Condition(const char* keyword, CVariableIndex* where, u32* index) {
    at = SkipSpace(s, at);
    if (at >= s.size() || s[at] != '(')
      return StatementFail(keyword[0] == 'i' ? "strLeft parenthesis expected after 'if'."
                                             : "strLeft parenthesis expected after 'while'.",
                           at);
    const size_t start = ++at;
    u32 open = 1;
    // Finds the matching parenthesis by counting. A brace or semicolon ends the search, so a
    // missing parenthesis is reported there instead of drawing the body into the condition.
    for (;; ++at) {
      if (at >= s.size() || s[at] == '{' || s[at] == '}' || s[at] == ';')
        return StatementFail("Missing right parenthesis.", at);
      if (s[at] == '(') ++open;
      if (s[at] == ')' && --open == 0) break;
    }
    const size_t end = at++;
    // The closing parenthesis at end is itself no white space, so the search stops there at the
    // latest; reaching it means that the condition is blank.
    if (s.find_first_not_of(" \t\r\n", start) >= end) return StatementFail("Expression expected.", start);
    if (!ExpressionAt(start, end, true, where)) return false;
    *index = Append(p.m_code, nullptr, -1);
    return true;
  }

  // Compiles one statement or a block in braces. Braces open no scope of their own: the caller
  // supplies it, so a bare block declares its variables in the surrounding scope. loop and breaks
  // pass through unchanged, which lets a break inside an if reach the loop around it.
  bool Unit(CVariableIndex* where, i32 loop, std::vector<u32>* breaks) {
    at = SkipSpace(s, at);
    if (at < s.size() && s[at] == '{') {
      ++at;
      for (;;) {
        at = SkipSpace(s, at);
        if (at >= s.size()) return StatementFail("Unexpected end of script", at);
        if (s[at] == '}') {
          ++at;
          return true;
        }
        if (!Statement(where, loop, breaks)) return false;
      }
    }
    return Statement(where, loop, breaks);
  }

  bool Semicolon(const char* failure) {
    at = SkipSpace(s, at);
    if (at >= s.size() || s[at] != ';') return StatementFail(failure, at);
    ++at;
    return true;
  }

  // loop is the index of the innermost loop's condition statement, or -1 outside loops. While
  // handling sets loop and breaks together, so breaks is never null when loop is 0 or more.
  bool Statement(CVariableIndex* where, i32 loop, std::vector<u32>* breaks) {
    at = SkipSpace(s, at);
    if (at < s.size() && s[at] == ';') {
      ++at;
      return true;
    }
    if (at >= s.size() || !(IsNameStart(s[at]) || s[at] == '#'))
      return StatementFail("Identifier expected.", at);
    const size_t start = at++;
    while (at < s.size() && (IsNameChar(s[at]) || s[at] == '.')) ++at;
    const char* word = s.data() + start;
    const size_t length = at - start;
    if (word[0] == '#') return StatementFail("Unknown directive.", start);
    if (EqualsNoCase(word, length, "if")) {
      u32 condition;
      if (!Condition("if", where, &condition)) return false;
      {
        // The names declared in the branch are no longer found after this block, but the variables
        // live on in the parser, since compiled tokens point to them.
        CVariableIndex then(where);
        if (!Unit(&then, loop, breaks)) return false;
      }
      const size_t after = SkipSpace(s, at);
      if (after + 4 <= s.size() && EqualsNoCase(s.data() + after, 4, "else")) {
        at = after + 4;
        // Ends the first branch by jumping over the else. With the condition at 0, one statement
        // at 1, this jump at 2 and one else statement at 3, a false condition goes to 3 and the
        // jump goes to 4.
        const u32 jump = Append({}, nullptr, -1);
        p.m_program[condition].field = i32(jump + 1);
        CVariableIndex otherwise(where);
        if (!Unit(&otherwise, loop, breaks)) return false;
        p.m_program[jump].field = i32(p.m_program.size());
      } else {
        p.m_program[condition].field = i32(p.m_program.size());
      }
      return true;
    }
    if (EqualsNoCase(word, length, "while")) {
      u32 condition;
      if (!Condition("while", where, &condition)) return false;
      // Each loop has its own list, so a break leaves only the innermost loop.
      std::vector<u32> loopBreaks;
      {
        CVariableIndex body(where);
        if (!Unit(&body, i32(condition), &loopBreaks)) return false;
      }
      // Returns to the condition for the next pass. With the condition at 0, a body at 1 and 2 and
      // this jump at 3, a false condition and each break go to 4.
      const u32 jump = Append({}, nullptr, i32(condition));
      p.m_program[condition].field = i32(jump + 1);
      for (u32 b : loopBreaks) p.m_program[b].field = i32(jump + 1);
      return true;
    }
    if (EqualsNoCase(word, length, "break")) {
      if (loop < 0) return StatementFail("'break' found, but not in a loop.", start);
      // The end of the loop isn't known yet; the while handling fills in the destination after the
      // body is compiled.
      breaks->push_back(Append({}, nullptr, -1));
      return Semicolon("Missing semicolon after 'break'");
    }
    if (EqualsNoCase(word, length, "continue")) {
      if (loop < 0) return StatementFail("'continue' found, but not in a loop.", start);
      Append({}, nullptr, loop);
      return Semicolon("Missing semicolon after 'continue'");
    }
    if (EqualsNoCase(word, length, "else")) return StatementFail("Illegal 'else' without matching 'if'.", start);
    const auto* registered = p.FindRegistered(word, length);
    // Tested before variables, so a statement that starts with a function name is taken as a call
    // and never as an assignment.
    if ((registered && registered->function.function) || script::FindBuiltin(word, length)) {
      const size_t semicolon = s.find(';', start);
      if (semicolon == std::string::npos) return StatementFail("Missing semicolon.", start);
      if (!ExpressionAt(start, semicolon, false, where)) return false;
      // A statement with built-in functions alone would compute a value that nobody reads, so it
      // is checked but not added to the program.
      if (p.m_callsRegistered) Append(p.m_code, nullptr, -1);
      at = semicolon + 1;
      return true;
    }
    return VariableStatement(where, loop, start, length);
  }

  bool VariableStatement(CVariableIndex* where, i32 loop, size_t start, size_t length) {
    const std::string word = s.substr(start, length);
    script::SName name;
    if (const char* failure = script::CheckName(word.data(), length, &name))
      return StatementFail(failure, start);
    CVariable* v = where->Find(word.data(), name.baseLength);
    const bool created = v == nullptr;
    if (created) {
      auto owned = std::make_unique<CVariable>();
      owned->constant = 1;
      v = owned.get();
      // The parser takes ownership, because the program keeps raw pointers to variables and
      // outlives this compiler. The heap object also stays in place when the owning vector grows.
      if (where == &p.m_variables) p.m_topOwned.push_back(std::move(owned));
      else p.m_blockVariables.push_back(std::move(owned));
      where->Add(word.data(), name.baseLength, v);
    }
    at = SkipSpace(s, at);
    if (at < s.size() && s[at] == ';') {
      ++at;
      return true;
    }
    if (at >= s.size() || s[at] != '=') return StatementFail("Assignment or semicolon expected.", at);
    const size_t value = ++at;
    const size_t semicolon = s.find(';', value);
    if (semicolon == std::string::npos) return StatementFail("Missing semicolon.", value);
    if (!ExpressionAt(value, semicolon, true, where)) return false;
    at = semicolon + 1;
    const int c = name.component;
    // A new variable is already in scope while its initializer compiles, so "a = a + 1;" finds a
    // itself; usedNow gives that away.
    if (created && v->usedNow) return StatementFail("A variable can't be used to initialize itself.", value);
    // Folds a first assignment whose value is known now: "a = 2 * 3;" stores 6 and adds no
    // statement. Within a loop the assignment has to run again on each pass, so it is compiled
    // instead.
    if (created && p.m_constant && loop < 0) {
      double result = 0;
      char error[256];
      error[0] = 0;
      std::vector<SToken> code = p.m_code;
      if (!p.EvaluateCode(code.data(), u32(code.size()), &result, error)) {
        message = "An error occured while initializing '" + word + "': " +
                  (error[0] ? error : "Unspecified error.");
        at = value;
        return false;
      }
      // Writing initial as well as current makes the folded value the declared one. Only the named
      // component is marked, so the others still count as never given a value.
      v->current[c] = v->initial[c] = result;
      v->written[c] = 1;
      v->valued[c] = 1;
      return true;
    }
    Append(p.m_code, v, c);
    // From here on the value depends on the run, so later expressions that read the variable are
    // no longer folded.
    v->constant = 0;
    return true;
  }

  CMvScriptParser& p;
  std::string x;  // the expression
  size_t pos = 0;
  CVariableIndex* scope = nullptr;
  bool bookkeeping = true;  // Evaluate marks no variable as read
  std::vector<SOperator> ops;
  std::string s;  // the script
};

bool CMvScriptParser::Compile(const char* text, u32* errorOffset, char* errorText) {
  // The old program goes before the new one is compiled, so a failed Compile leaves the parser
  // without a program rather than with the previous one.
  if (m_loaded) Unload();
  CMvScriptCompiler compiler(*this);
  if (!compiler.Script(text ? text : "")) {
    if (errorOffset) *errorOffset = static_cast<u32>(compiler.at);
    CopyMessage(errorText, compiler.message.c_str());
    Unload();
    return false;
  }
  m_code.clear();
  m_loaded = 1;
  return true;
}

bool CMvScriptParser::Evaluate(const char* text, double* result, u32* errorOffset) {
  CMvScriptCompiler compiler(*this);
  size_t offset = 0;
  const char* t = text ? text : "";
  // Compiles against the top scope without bookkeeping, so evaluating a text doesn't make its
  // variables count as referenced. The loaded program is not touched; only the work areas are
  // reused.
  const bool ok = compiler.Expression(t, std::strlen(t), true, &m_variables, false, &offset);
  if (errorOffset) *errorOffset = static_cast<u32>(offset);
  if (!ok) return false;
  // Text that calls a registered function is only checked: the call isn't run, true is returned
  // and *result keeps its old value.
  if (m_callsRegistered) {
    m_code.clear();
    return true;
  }
  double value;
  const bool evaluated = EvaluateCode(m_code.data(), static_cast<u32>(m_code.size()), &value, nullptr);
  m_code.clear();
  // On failure *result is left as it was, so a caller's default survives.
  if (evaluated) *result = value;
  return evaluated;
}

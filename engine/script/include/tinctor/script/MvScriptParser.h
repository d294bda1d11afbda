// CMvScriptParser: named vector variables of four doubles, a compiler from
// script text to a flat program of postfix expressions, and its interpreter.
// One thread uses a parser at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

class CMvScriptParser {
 public:
  // Arguments in args[0..n-1], result (if any) into args[0]; false stops the
  // evaluation after copying at most 255 characters into errorText (if not null).
  using Function = bool (*)(double* args, char* errorText);

  static constexpr double kNoValue = 1.7976931348623157e308;
  // A run stops after this many executed statements, so a loop cannot hang.
  static constexpr u32 kMaxRunStatements = 1u << 24;
  // Open parentheses deeper than this fail to compile (the compiler recurses).
  static constexpr u32 kMaxNesting = 256;

  struct CVariable {
    double initial[4] = {0, 0, 0, 0};
    u8 written[4] = {0, 0, 0, 0};
    double current[4] = {0, 0, 0, 0};
    u8 external = 0;
    u8 constant = 0;
    u8 referenced = 0;
    u8 usedNow = 0;
    u8 valued[4] = {0, 0, 0, 0};  // the component was ever given a value
  };

  // One scope: its own entries, then the enclosing scope's.
  class CVariableIndex {
   public:
    explicit CVariableIndex(CVariableIndex* parent = nullptr) : m_parent(parent) {}
    CVariable* Find(const char* name, size_t length) const;
    void Add(const char* name, size_t length, CVariable* variable);
    struct Entry {
      std::string name;
      CVariable* variable;
    };
    std::vector<Entry>& Entries() { return m_entries; }
    const std::vector<Entry>& Entries() const { return m_entries; }
    CVariableIndex* Parent() const { return m_parent; }

   private:
    std::vector<Entry> m_entries;
    CVariableIndex* m_parent;
  };

  struct SFunction {
    Function function = nullptr;
    u32 argumentCount = 0;
    u8 returnsValue = 0;
  };

  CMvScriptParser();
  CMvScriptParser(const CMvScriptParser& other);
  CMvScriptParser& operator=(const CMvScriptParser&) = delete;
  virtual ~CMvScriptParser();

  bool Compile(const char* text, u32* errorOffset, char* errorText);
  bool Run(char* errorText);
  bool Evaluate(const char* text, double* result, u32* errorOffset);
  // Names also as plain text, so that a caller's literal makes no string.
  bool DeclareVariable(const char* name, char* errorText, double value = kNoValue);
  void SetVariable(const char* name, double value);
  double GetVariable(const char* name, double defaultValue) const;
  // True once the component was given a value: declared with one, set,
  // folded while compiling, or assigned by a run.
  bool HasValue(const char* name) const;
  bool RegisterFunction(const char* name, Function function, u32 argumentCount,
                        bool returnsValue, char* errorText);
  bool IsVariableReferenced(const char* name) const;

  bool DeclareVariable(const CMvString& name, char* errorText, double value = kNoValue) {
    return DeclareVariable(static_cast<const char*>(name), errorText, value);
  }
  void SetVariable(const CMvString& name, double value) { SetVariable(static_cast<const char*>(name), value); }
  double GetVariable(const CMvString& name, double defaultValue) const {
    return GetVariable(static_cast<const char*>(name), defaultValue);
  }
  bool HasValue(const CMvString& name) const { return HasValue(static_cast<const char*>(name)); }
  bool RegisterFunction(const CMvString& name, Function function, u32 argumentCount,
                        bool returnsValue, char* errorText) {
    return RegisterFunction(static_cast<const char*>(name), function, argumentCount, returnsValue,
                            errorText);
  }
  bool IsVariableReferenced(const CMvString& name) const {
    return IsVariableReferenced(static_cast<const char*>(name));
  }
  void RestoreDeclaredVariables();
  bool IsLoaded() const { return m_loaded != 0; }

  // A token of postfix code.
  struct SToken {
    // The arithmetic that LUT scripts run most is done inline; its function
    // is kept in the token all the same.
    enum Kind : u8 { kConstant, kVariable, kOperation, kAdd, kSubtract, kMultiply, kLess, kGreater, kNegate };
    Kind kind = kConstant;
    u8 component = 0;
    u8 returnsValue = 0;
    u32 argumentCount = 0;
    double value = 0;
    CVariable* variable = nullptr;
    Function function = nullptr;
  };
  struct SStatement {
    std::vector<SToken> code;
    CVariable* target = nullptr;
    i32 field = -1;  // the target's component, or the statement to go to
  };

 private:
  friend class CMvScriptCompiler;

  struct SNamedFunction {
    std::string name;
    SFunction function;
  };

  const SNamedFunction* FindRegistered(const char* name, size_t length) const;
  CVariable* FindTop(const char* base, size_t length) const;
  void Unload();
  // Runs code; result may be null when no result is required.
  bool EvaluateCode(const SToken* code, u32 count, double* result, char* errorText);

  CVariableIndex m_variables;
  std::vector<std::unique_ptr<CVariable>> m_topOwned;  // the top scope's variables
  std::vector<std::unique_ptr<CVariable>> m_blockVariables;
  std::vector<SNamedFunction> m_functions;
  std::vector<SStatement> m_program;
  u8 m_loaded = 0;
  // Work areas.
  std::vector<SToken> m_code;
  std::vector<double> m_stack;
  u8 m_constant = 1;
  u8 m_callsRegistered = 0;
  u8 m_valueRequired = 0;
};

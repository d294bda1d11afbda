// Where a pass setup reads its named parameters: float variables by name,
// vector components as "name.x" .. "name.w". The script interpreter's
// variable scope serves here; tests give a plain table.
#pragma once

#include "tinctor/foundation/MvString.h"

namespace Tinctor {

class CMvShaderVariableScope {
 public:
  virtual ~CMvShaderVariableScope() = default;
  // The variable's value, or fallback when the scope has no such variable.
  virtual double GetVariable(const CMvString& name, double fallback) const = 0;
};

}  // namespace Tinctor

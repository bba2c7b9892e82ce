#pragma once

#include "engine/value/Register.h"

namespace qv2core {

// Each reads `right` (references followed, a shared object entered) and
// leaves the result in `left`. The comparisons overwrite `left` with a boolean
// without releasing it: callers pass a scratch bit copy of the left operand.
void RegisterAdd(Register& left, Register& right);
void RegisterSub(Register& left, Register& right);
void RegisterMul(Register& left, Register& right);
void RegisterDiv(Register& left, Register& right);
void RegisterLess(Register& left, Register& right);
void RegisterGreater(Register& left, Register& right);
void RegisterEqual(Register& left, Register& right);

} // namespace qv2core

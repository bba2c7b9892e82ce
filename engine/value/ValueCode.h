#pragma once

#include "engine/value/Register.h"

#include <list>
#include <string>

namespace qv2core {

class CodeRun;

// Byte code of one value inside a program being built: a text is a
// reference into the literal pool, an element emits its own code, any other
// value is pushed as a literal in its binary form. With `discard` the code
// leaves the stack as it found it.
std::string valueCode(Register const& value, std::list<std::string>& literals, bool discard);
// The same code appended to `code`.
void appendValueCode(std::string& code, Register const& value, std::list<std::string>& literals, bool discard);

// PUSH of the text as a string literal, adding it to the pool when new.
std::string literalCode(std::string const& text, std::list<std::string>& literals);
void appendLiteralCode(std::string& code, std::string const& text, std::list<std::string>& literals);

// The code of a name path "a.b.c" read along: each name pushed as a string
// literal, the first one read as a variable (as a member of what is on the
// stack already when `rooted`), every further one as a member.
void appendNamePathCode(std::string& code, std::string const& path, bool rooted, std::list<std::string>& literals);
// The same code added to a run: a path written again as it was written last
// joins the run; any other is written to the run's code.
void appendNamePathCode(CodeRun& run, std::string const& path, bool rooted, std::list<std::string>& literals);
// The code the path was given when it was written last in the program being
// built, from the same place (`rooted`); null for any other path.
std::string const* repeatedNamePathCode(std::string const& path, bool rooted, std::list<std::string> const& literals);

} // namespace qv2core

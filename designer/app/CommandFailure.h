#pragma once

#include <QString>

// What a user reads when a command cannot run: what failed and why, in
// words, not in the engine's raw error form.
namespace CommandFailure {

// The compiler's messages in the error text of code that did not compile,
// joined by "; "; the text as it stands when it is no compiler error.
QString CompileReason(QString const& errorText);

// A command whose call, as the user's values made it, does not compile:
// the command, the call, the compiler's reason, and how a text is written,
// the most frequent cause (a path typed without its quotes).
QString NotCompiled(QString const& command, QString const& call, QString const& errorText);

} // namespace CommandFailure

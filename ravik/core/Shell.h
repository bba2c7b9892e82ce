#pragma once

#include "ravik/core/Event.h"
#include "ravik/core/Object.h"

#include <QPointer>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

class QProcess;

namespace ravik {

// The framework's shell object, with one difference: no shell is involved.
// Execute starts the program itself with its arguments, each reaching the
// program as one argument whatever characters it holds, so no text a user
// or a device supplies can change what runs. Standard output and standard
// error arrive as one stream.
//
// In the asynchronous mode the program runs in the background: its output
// raises DataAvailable and its end raises Completed, both on the main
// thread from the event loop, and every piece of output has been offered
// through DataAvailable before Completed is raised. A program that cannot be
// started completes too, later, from the event loop. In the synchronous
// mode Execute returns when the program has ended, and raises nothing.
class Shell : public Object {
    RAVIK_OBJECT
public:
    enum class ExecuteModes { Synchronous = 0, Asynchronous = 1 };

    Shell();
    ~Shell() override;
    Shell(Shell const&) = delete;
    Shell& operator=(Shell const&) = delete;

    ExecuteModes ExecuteMode() const { return mode_; }
    void ExecuteMode(ExecuteModes mode) { mode_ = mode; }

    // Starts the program; RuntimeException while a program still runs.
    void Execute(QString const& program, QStringList const& arguments);
    // What the last Execute started.
    QString const& Program() const { return program_; }
    QStringList const& Arguments() const { return arguments_; }
    bool IsRunning() const;
    // The process id of the running program, 0 when none runs.
    qint64 ProcessID() const;

    // Takes the output held now.
    QString ReadAll();

    // How the last run ended: its exit code, or -1 when it did not end by
    // itself (it crashed, was stopped, or never started); FailureText says
    // why in that case and is empty otherwise.
    int ExitCode() const { return exitCode_; }
    QString const& FailureText() const { return failure_; }

    // Stops a running program: asks it to end, kills it when it has not
    // ended after graceMs, and waits for it. Raises no event for that run.
    void Close(int graceMs = 3000);

    // The text as a shell would need it typed: every character that is not
    // a letter, a digit or one of "_./,:+@%=-" preceded by a backslash. For
    // showing a command to a user; Execute never needs it.
    static QString Escaped(QString const& text);

    Event<void(Shell&)> DataAvailable;
    Event<void(Shell&)> Completed;

private:
    void makeProcess();
    void dropProcess();
    void finished(int exitCode, bool crashed);

    QPointer<QProcess> process_;
    ExecuteModes mode_ = ExecuteModes::Synchronous;
    QString program_;
    QStringList arguments_;
    int exitCode_ = 0;
    QString failure_;
    // Keeps a character whose bytes arrive in two pieces whole.
    QStringDecoder decoder_{QStringDecoder::Utf8};
};

} // namespace ravik

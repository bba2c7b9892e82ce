/*
 * Runs one program at a time through a QProcess made anew for each Execute. An asynchronous run
 * connects the process's signals, and finished records the result and raises Completed; a
 * synchronous run connects nothing, waits, and records the result in Execute itself. Close also
 * waits and records, with the signals cut off first. ExitCode and FailureText therefore describe
 * the last run whichever way it ended.
 */
#include "ravik/core/Shell.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"
#include "ravik/core/UnhandledException.h"

#include <QProcess>

namespace ravik {

TypeInfo const& Shell::StaticType()
{
    static TypeInfo const info(QStringLiteral("Shell"), &Object::StaticType(), makeFactory<Shell>());
    return info;
}

Shell::Shell() = default;

Shell::~Shell()
{
    // With no grace period the program is asked to end and, unless it has ended already, killed at
    // once.
    Close(0);
    dropProcess();
}

QString Shell::Escaped(QString const& text)
{
    static QString const plain = QStringLiteral("_./,:+@%=-");
    QString out;
    out.reserve(text.size());
    for (QChar const c : text) {
        bool const safe = (c.unicode() < 128 && c.isLetterOrNumber()) || plain.contains(c);
        if (!safe)
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool Shell::IsRunning() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

qint64 Shell::ProcessID() const
{
    return IsRunning() ? process_->processId() : 0;
}

void Shell::dropProcess()
{
    if (!process_)
        return;
    // Cut off first, because the old process lives on until the event loop deletes it and its
    // signals must not reach this object as if they came from the next run.
    QObject::disconnect(process_, nullptr, nullptr, nullptr);
    // The process object may be the sender of the signal running now.
    process_->deleteLater();
    process_ = nullptr;
}

void Shell::makeProcess()
{
    dropProcess();
    // Bytes of a character left incomplete by the last run must not join the first output of this
    // one.
    decoder_.resetState();
    process_ = new QProcess;
    process_->setProcessChannelMode(QProcess::MergedChannels);
    if (mode_ != ExecuteModes::Asynchronous)
        return;
    QProcess* const process = process_;
    QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                     [this] { Guard([this] { DataAvailable.Raise(*this); }); });
    QObject::connect(process, &QProcess::finished, process, [this](int code, QProcess::ExitStatus status) {
        Guard([this, code, status] { finished(code, status == QProcess::CrashExit); });
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [this, process](QProcess::ProcessError error) {
        // Other errors are left alone here: a crash, for one, is also reported by the finished
        // signal, and handling both would complete the run twice.
        if (error != QProcess::FailedToStart)
            return;
        // Set before the queued call, because finished takes a filled failure_ as the sign of a
        // run that did not end by itself.
        failure_ = QStringLiteral("could not be started (%1)").arg(process->errorString());
        // A start failure gets no finished signal; it completes from the
        // event loop like any other end, never inside Execute.
        QMetaObject::invokeMethod(
            process, [this] { Guard([this] { finished(-1, false); }); }, Qt::QueuedConnection);
    });
}

void Shell::Execute(QString const& program, QStringList const& arguments)
{
    if (IsRunning())
        throw RuntimeException(QStringLiteral("The shell still runs ") + program_);
    program_ = program;
    arguments_ = arguments;
    // Reset before the start, so that a failure reported during it is not wiped out.
    exitCode_ = 0;
    failure_.clear();
    makeProcess();
    process_->start(program, arguments, QIODevice::ReadOnly);
    if (mode_ == ExecuteModes::Asynchronous)
        return;
    // -1 waits without a time limit, here and for the end of the program.
    if (!process_->waitForStarted(-1)) {
        exitCode_ = -1;
        failure_ = QStringLiteral("could not be started (%1)").arg(process_->errorString());
        return;
    }
    process_->waitForFinished(-1);
    bool const crashed = process_->exitStatus() == QProcess::CrashExit;
    exitCode_ = crashed ? -1 : process_->exitCode();
    if (crashed)
        failure_ = QStringLiteral("crashed");
}

void Shell::finished(int exitCode, bool crashed)
{
    // Offers the remaining output before Completed; a handler that takes nothing leaves it for a
    // later ReadAll.
    if (process_ && process_->bytesAvailable() > 0)
        DataAvailable.Raise(*this);
    if (crashed) {
        exitCode_ = -1;
        failure_ = QStringLiteral("crashed");
    } else {
        exitCode_ = failure_.isEmpty() ? exitCode : -1;
    }
    Completed.Raise(*this);
}

QString Shell::ReadAll()
{
    if (!process_)
        return {};
    return decoder_.decode(process_->readAll());
}

void Shell::Close(int graceMs)
{
    if (!IsRunning())
        return;
    QProcess* const process = process_;
    // No finished signal arrives after this, which keeps the events silent and is why the result
    // is set by hand below.
    QObject::disconnect(process, nullptr, nullptr, nullptr);
    process->terminate();
    if (!process->waitForFinished(graceMs)) {
        process->kill();
        process->waitForFinished(-1);
    }
    exitCode_ = -1;
    failure_ = QStringLiteral("stopped");
}

} // namespace ravik

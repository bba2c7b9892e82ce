#include "designer/codeeditor/RecoveryFileWriter.h"

#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"

#include <QDebug>

#include <algorithm>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

RecoveryFileWriter::RecoveryFileWriter()
    : thread_([this] { run(); })
{
}

RecoveryFileWriter::~RecoveryFileWriter()
{
    {
        std::lock_guard const lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void RecoveryFileWriter::handIn(QString const& path, std::optional<RecoveryState> state)
{
    {
        std::lock_guard const lock(mutex_);
        auto const [at, added] = waiting_.insert_or_assign(path, std::move(state));
        if (added)
            order_.push_back(path);
    }
    changed_.notify_all();
}

void RecoveryFileWriter::writeLater(QString const& path, RecoveryState state)
{
    handIn(path, std::move(state));
}

void RecoveryFileWriter::removeLater(QString const& path)
{
    handIn(path, std::nullopt);
}

void RecoveryFileWriter::dropWaiting(QString const& path)
{
    if (waiting_.erase(path) > 0)
        order_.erase(std::find(order_.begin(), order_.end(), path));
}

void RecoveryFileWriter::awaitIdle(std::unique_lock<std::mutex>& lock, QString const& path)
{
    changed_.wait(lock, [&] { return writing_.count(path) == 0; });
}

void RecoveryFileWriter::writeNow(QString const& path, RecoveryState const& state)
{
    {
        std::unique_lock lock(mutex_);
        dropWaiting(path);
        awaitIdle(lock, path);
    }
    // Only the thread that hands states in writes at once, so nothing else
    // starts on this file meanwhile.
    state.writeTo(path);
}

void RecoveryFileWriter::forget(QString const& path)
{
    std::unique_lock lock(mutex_);
    dropWaiting(path);
    awaitIdle(lock, path);
}

void RecoveryFileWriter::finish()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && writing_.empty(); });
}

void RecoveryFileWriter::beforeEachFile(std::function<void(QString const& path)> hook)
{
    std::lock_guard const lock(mutex_);
    beforeEachFile_ = std::move(hook);
}

void RecoveryFileWriter::removeFile(QString const& path)
{
    ravik::FolderItem const file(path);
    if (!file.Exists())
        return;
    try {
        file.Remove();
    } catch (ravik::RuntimeException const& e) {
        qWarning().noquote() << QStringLiteral("The recovery file \"%1\" cannot be removed: %2").arg(path, e.Message());
    }
}

void RecoveryFileWriter::run()
{
    // The writing yields to the user's typing when both want the processor.
    ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 10);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !order_.empty(); });
        if (order_.empty())
            return;
        QString const path = order_.front();
        order_.pop_front();
        auto const next = waiting_.find(path);
        std::optional<RecoveryState> const state = std::move(next->second);
        waiting_.erase(next);
        writing_.insert(path);
        std::function<void(QString const&)> const hook = beforeEachFile_;
        lock.unlock();
        if (hook)
            hook(path);
        try {
            if (state)
                state->writeTo(path);
            else
                removeFile(path);
        } catch (ravik::RuntimeException const& e) {
            qWarning().noquote() << QStringLiteral("The recovery file \"%1\" cannot be written: %2").arg(path, e.Message());
        } catch (std::exception const& e) {
            qWarning().noquote() << QStringLiteral("The recovery file \"%1\" cannot be written: %2")
                                        .arg(path, QString::fromLocal8Bit(e.what()));
        }
        lock.lock();
        writing_.erase(path);
        changed_.notify_all();
    }
}

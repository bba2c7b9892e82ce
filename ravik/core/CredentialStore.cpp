#include "ravik/core/CredentialStore.h"

#include "ravik/core/Exceptions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>

#include <qt6keychain/keychain.h>

#include <cerrno>

namespace ravik {

namespace {

std::optional<QHash<QString, QString>>& memoryStore()
{
    static std::optional<QHash<QString, QString>> store;
    return store;
}

QString service()
{
    QString const name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("ravik") : name;
}

// Runs a keychain job to its end; the store answers asynchronously, so the
// caller waits in a local event loop that takes no user input meanwhile.
void run(QKeychain::Job& job, QString const& account)
{
    job.setAutoDelete(false);
    job.setKey(account);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

[[noreturn]] void fail(QKeychain::Job const& job, QString const& account)
{
    throw IOException(QStringLiteral("The credential store failed for \"%1\": %2").arg(account, job.errorString()), EIO);
}

} // namespace

std::optional<QString> CredentialStore::Read(QString const& account)
{
    if (auto& memory = memoryStore()) {
        auto const it = memory->constFind(account);
        return it == memory->constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QKeychain::ReadPasswordJob job(service());
    run(job, account);
    if (job.error() == QKeychain::EntryNotFound)
        return std::nullopt;
    if (job.error() != QKeychain::NoError)
        fail(job, account);
    return job.textData();
}

void CredentialStore::Write(QString const& account, QString const& secret)
{
    if (auto& memory = memoryStore()) {
        memory->insert(account, secret);
        return;
    }
    QKeychain::WritePasswordJob job(service());
    job.setTextData(secret);
    run(job, account);
    if (job.error() != QKeychain::NoError)
        fail(job, account);
}

void CredentialStore::Remove(QString const& account)
{
    if (auto& memory = memoryStore()) {
        memory->remove(account);
        return;
    }
    QKeychain::DeletePasswordJob job(service());
    run(job, account);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        fail(job, account);
}

void CredentialStore::UseMemoryStore()
{
    if (!memoryStore())
        memoryStore().emplace();
}

} // namespace ravik

#include "ravik/core/CredentialStore.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/JSONItem.h"
#include "ravik/core/Streams.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QtDebug>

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

// Set once the platform's store has failed to answer; it is not asked again
// in this process.
bool& systemStoreDown()
{
    static bool down = false;
    return down;
}

// The fallback notice and who hears it; the notice is handed on once.
struct FallbackNotice {
    std::optional<QString> text;
    CredentialStore::NoticeListener listener;
    bool told = false;

    void tellOnce()
    {
        if (told || !text || !listener)
            return;
        told = true;
        listener(*text);
    }
};

FallbackNotice& fallbackNotice()
{
    static FallbackNotice notice;
    return notice;
}

// Runs a keychain job to its end; the store answers asynchronously, so the
// caller waits in a local event loop that takes no user input meanwhile.
// False when the platform's store could not be reached at all; a store
// that refused the request raises IOException.
bool run(QKeychain::Job& job, QString const& account)
{
    if (systemStoreDown())
        return false;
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
    switch (job.error()) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        return true;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::CouldNotDeleteEntry:
        // The store answered and refused: that is the user's or the
        // store's decision, not a reason to keep the secret elsewhere.
        throw IOException(
            QStringLiteral("The credential store refused the request for \"%1\": %2").arg(account, job.errorString()),
            EACCES);
    default:
        break;
    }
    systemStoreDown() = true;
    QString const notice = QStringLiteral("The platform's credential store cannot be used (%1); secrets are kept "
                                          "in a file only you can read: %2")
                               .arg(job.errorString(), QDir::toNativeSeparators(CredentialStore::FallbackFolder()));
    qWarning().noquote() << notice;
    fallbackNotice().text = notice;
    fallbackNotice().tellOnce();
    return false;
}

// The secrets kept where the platform's store does not answer: one JSON
// object of texts, written whole, readable and writable by the user only.
class FallbackFile {
public:
    FallbackFile()
        : folder_(CredentialStore::FallbackFolder())
        , file_(std::make_shared<FolderItem>(folder_ + QStringLiteral("/credentials.json")))
    {
    }

    std::optional<QString> read(QString const& account) const
    {
        std::shared_ptr<JSONItem> const all = load();
        if (!all->HasKey(account))
            return std::nullopt;
        return all->Value(account).StringValue();
    }

    void write(QString const& account, QString const& secret) const
    {
        std::shared_ptr<JSONItem> const all = load();
        all->Value(account, secret);
        save(*all);
    }

    void remove(QString const& account) const
    {
        if (!file_->Exists())
            return;
        std::shared_ptr<JSONItem> const all = load();
        if (!all->HasKey(account))
            return;
        all->Remove(account);
        save(*all);
    }

private:
    std::shared_ptr<JSONItem> load() const
    {
        if (!file_->Exists())
            return std::make_shared<JSONItem>();
        std::unique_ptr<TextInputStream> stream = TextInputStream::Open(file_);
        QString const text = stream->ReadAll();
        stream->Close();
        try {
            auto all = std::make_shared<JSONItem>(text);
            if (!all->IsArray())
                return all;
        } catch (JSONException const&) {
        }
        // Never replaced by an empty set: what it held is not lost.
        throw IOException(QStringLiteral("The credentials file \"%1\" is not a JSON object").arg(file_->NativePath()),
                          EINVAL);
    }

    void save(JSONItem const& all) const
    {
        if (!QDir().mkpath(folder_))
            throw IOException(QStringLiteral("Cannot create the folder \"%1\"").arg(folder_), EIO);
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        std::unique_ptr<TextOutputStream> stream = TextOutputStream::Create(file_, true, true);
        stream->Write(all.ToString());
        stream->Close();
    }

    QString folder_;
    std::shared_ptr<FolderItem> file_;
};

} // namespace

QString CredentialStore::FallbackFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + service();
}

std::optional<QString> CredentialStore::Read(QString const& account)
{
    if (auto& memory = memoryStore()) {
        auto const it = memory->constFind(account);
        return it == memory->constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QKeychain::ReadPasswordJob job(service());
    if (run(job, account) && job.error() == QKeychain::NoError)
        return job.textData();
    // Kept in the file while the platform's store did not answer.
    return FallbackFile().read(account);
}

void CredentialStore::Write(QString const& account, QString const& secret)
{
    if (auto& memory = memoryStore()) {
        memory->insert(account, secret);
        return;
    }
    QKeychain::WritePasswordJob job(service());
    job.setTextData(secret);
    if (run(job, account))
        FallbackFile().remove(account);
    else
        FallbackFile().write(account, secret);
}

void CredentialStore::Remove(QString const& account)
{
    if (auto& memory = memoryStore()) {
        memory->remove(account);
        return;
    }
    QKeychain::DeletePasswordJob job(service());
    run(job, account);
    FallbackFile().remove(account);
}

void CredentialStore::UseMemoryStore()
{
    if (!memoryStore())
        memoryStore().emplace();
}

void CredentialStore::ClearMemoryStore()
{
    if (auto& memory = memoryStore())
        memory->clear();
}

void CredentialStore::UseSystemStore()
{
    memoryStore().reset();
}

void CredentialStore::OnFallback(NoticeListener listener)
{
    fallbackNotice().listener = std::move(listener);
    fallbackNotice().tellOnce();
}

} // namespace ravik

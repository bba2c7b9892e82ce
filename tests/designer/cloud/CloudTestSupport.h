#pragma once

// The designer service on loopback for the update and sign-in tests: the
// service fake over HTTPS with the test authority, its replies and served
// files in a folder of the test, and the settings file that points the
// application at it.

#include "designer/app/FirmwareVersion.h"
#include "designer/app/ServiceSettings.h"
#include "designer/core/Globals.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/FolderItem.h"
#include "tests/support/Eventually.h"
#include "tests/support/ServiceFake.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/QtTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace cloudtest {

inline QString const DownloadUser = QStringLiteral("dl-user");
inline QString const DownloadPassword = QStringLiteral("dl-secret-4711");
inline QString const UpdateToken = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJxdiJ9.c2lnbmF0dXJl");

inline QString sha256Of(QByteArray const& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Bytes that differ at every position, so a resumed file that lost or
// repeated a piece does not compare equal.
inline QByteArray patterned(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    return bytes;
}

// A file object of an update reply.
inline QJsonObject fileObject(QString const& name, QString const& path, QByteArray const& content)
{
    return QJsonObject{{"file_name", name}, {"file_path", path}, {"sha256", sha256Of(content)}};
}

// The fake as the designer service and its file host. The replies and
// files are written before it starts; `extra` are further options.
class DesignerService {
public:
    explicit DesignerService(QJsonObject const& designerReply = {}, QJsonObject const& osReply = {},
                             std::vector<std::string> extra = {})
    {
        QDir().mkpath(filesFolder());
        writeReply("designer.json", QJsonDocument(designerReply).toJson());
        writeReply("os.json", QJsonDocument(osReply).toJson());
        std::vector<std::string> options = {"--designer-reply", dir.file("designer.json"), "--os-reply",
                                            dir.file("os.json"), "--files", filesFolder().toStdString(),
                                            "--dl-user", DownloadUser.toStdString(), "--dl-password",
                                            DownloadPassword.toStdString(), "--slow-rate", "200000"};
        options.insert(options.end(), extra.begin(), extra.end());
        fake = std::make_unique<qvtest::ServiceFake>(ca, "http", true, options);
    }

    QString filesFolder() const { return QString::fromStdString(dir.file("files")); }
    // A file of the file host below /admin/.
    void serve(QString const& path, QByteArray const& bytes) const
    {
        qvtest::writeFile(filesFolder() + QLatin1Char('/') + path, bytes);
    }
    QString address() const { return QStringLiteral("https://localhost:%1").arg(fake->port); }

    // The settings file in the program folder, and the secrets in the
    // credential store.
    void pointAt(QString const& programFolder, QJsonObject more = {}) const
    {
        QJsonObject settings{{"designerService", address()},
                             {"fileHost", address()},
                             {"trustFile", QString::fromStdString(ca.caFile())},
                             {"downloadUserName", DownloadUser},
                             {"requestTimeoutSeconds", 5},
                             {"loginTimeoutSeconds", 5}};
        for (auto it = more.begin(); it != more.end(); ++it)
            settings.insert(it.key(), it.value());
        qvtest::writeFile(programFolder + QStringLiteral("/service.json"), QJsonDocument(settings).toJson());
        ServiceSettings::UpdateToken(UpdateToken);
        ServiceSettings::DownloadPassword(DownloadPassword);
    }

    // The paths asked for, in order.
    QStringList paths() const
    {
        QStringList all;
        for (std::string const& entry : fake->entries())
            all << QString::fromStdString(qvtest::ServiceFake::field(entry, "path"));
        return all;
    }
    std::vector<std::string> entries() const { return fake->entries(); }

    qvtest::TestCA ca;
    std::unique_ptr<qvtest::ServiceFake> fake;

private:
    void writeReply(char const* name, QByteArray const& body) const
    {
        qvtest::writeFile(QString::fromStdString(dir.file(name)), body);
    }
    qvtest::TempDir dir;
};

// A program folder of its own for tests that do not start the application.
class ProgramFolder {
public:
    explicit ProgramFolder(qvtest::TempHome const& home)
        : saved_(Globals::folderAppFiles), savedOS_(Globals::folderOS)
    {
        Globals::folderAppFiles = std::make_shared<ravik::FolderItem>(home.file("Quorvel2"));
        Globals::folderOS = std::make_shared<ravik::FolderItem>(home.file("Quorvel2/OS"));
        QDir().mkpath(home.file("Quorvel2"));
    }
    ~ProgramFolder()
    {
        Globals::folderAppFiles = saved_;
        Globals::folderOS = savedOS_;
    }
    QString path() const { return Globals::folderAppFiles->NativePath(); }

private:
    std::shared_ptr<ravik::FolderItem> saved_;
    std::shared_ptr<ravik::FolderItem> savedOS_;
};

// Whether the condition holds within a minute, with the event loop running
// meanwhile (the pane's poll, the windows).
inline bool whileRunning(std::function<bool()> const& condition)
{
    return qvtest::eventually(
        [&] {
            QTest::qWait(20);
            return condition();
        },
        std::chrono::seconds(60));
}

inline QStringList keysOf(ravik::Dictionary const& list)
{
    QStringList keys;
    for (auto const& key : list.Keys())
        keys << key.StringValue();
    return keys;
}

inline QString text(std::shared_ptr<ravik::Dictionary> const& entry, char const* key)
{
    return entry->Value(QString::fromLatin1(key)).StringValue();
}

} // namespace cloudtest

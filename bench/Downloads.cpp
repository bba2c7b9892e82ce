// The download pane beside plain Qt, in one run: a 64 MiB file from the
// service fake's file host over loopback HTTPS (the test authority), fetched
// by the pane shown offscreen, beside one QNetworkAccessManager GET of the
// same file. Prints MB/s of each side and their ratio; fails when a side
// ends with bytes that differ from the file.
//
// The pane caps every transfer by the size of its file (3,072,000 bytes a
// second from 10,240,000 bytes up to 102,399,999), so its side runs at that
// cap and not at the link's speed.

#include "designer/app/ServiceSettings.h"
#include "designer/cloud/Ctrl_DL.h"
#include "designer/cloud/UpdateFolders.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopWindow.h"
#include "tests/support/ServiceFake.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

#include <cstdio>

namespace {

constexpr qint64 Size = qint64(64) << 20;

class PaneWindow : public ravik::DesktopWindow {
public:
    PaneWindow()
    {
        Width(600);
        Height(160);
        pane = std::make_shared<Ctrl_DL>();
        pane->EmbedWithin(*this, 20, 10, 560, 129);
    }
    std::shared_ptr<Ctrl_DL> pane;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ravik::DesktopApplication app(argc, argv);
    ravik::CredentialStore::UseMemoryStore();
    qvtest::TempDir dir;
    QString const files = QString::fromStdString(dir.file("files"));
    QDir().mkpath(files + "/os");
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) >> 3);
    {
        QFile out(files + "/os/big.bin");
        out.open(QIODevice::WriteOnly);
        for (qint64 written = 0; written < Size; written += block.size())
            out.write(block);
    }
    QByteArray const expected = UpdateFolders::FileSha256(files + "/os/big.bin");

    qvtest::TestCA ca;
    qvtest::ServiceFake fake(ca, "http", true, {"--files", files.toStdString()});
    if (!fake.listening)
        return 2;
    QString const url = QStringLiteral("https://localhost:%1/admin/os/big.bin").arg(fake.port);

    // The pane, shown offscreen.
    auto window = ravik::DesktopWindow::Implicit<PaneWindow>();
    window->Show();
    auto entry = std::make_shared<ravik::Dictionary>();
    QString const dest = QString::fromStdString(dir.file("pane.bin"));
    entry->Value(QStringLiteral("url"), url);
    entry->Value(QStringLiteral("destFile"), ravik::Variant(std::make_shared<ravik::FolderItem>(dest)));
    entry->Value(QStringLiteral("sha256"), QString::fromLatin1(expected));
    auto list = std::make_shared<ravik::Dictionary>();
    list->Value(QStringLiteral("big.bin"), ravik::Variant(entry));
    window->pane->trustFile = QString::fromStdString(ca.caFile());
    QEventLoop paneLoop;
    window->pane->DownloadComplete.AddHandler([&](Ctrl_DL&, QString const&) { paneLoop.quit(); });
    window->pane->Error.AddHandler([&](Ctrl_DL&, QString const&) { paneLoop.quit(); });
    QElapsedTimer clock;
    clock.start();
    window->pane->Download_Start(list);
    paneLoop.exec();
    double const paneSeconds = double(clock.nsecsElapsed()) / 1e9;

    // One plain GET of the same file.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(ca.caFile())));
    request.setSslConfiguration(tls);
    QString const plain = QString::fromStdString(dir.file("plain.bin"));
    QFile out(plain);
    out.open(QIODevice::WriteOnly);
    clock.restart();
    QNetworkReply* reply = manager.get(request);
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { out.write(reply->readAll()); });
    QEventLoop plainLoop;
    QObject::connect(reply, &QNetworkReply::finished, &plainLoop, &QEventLoop::quit);
    plainLoop.exec();
    out.write(reply->readAll());
    out.close();
    double const plainSeconds = double(clock.nsecsElapsed()) / 1e9;

    bool const paneOk = UpdateFolders::FileSha256(dest) == expected;
    bool const plainOk = UpdateFolders::FileSha256(plain) == expected;
    double const mb = double(Size) / 1e6;
    std::printf("64 MiB over loopback HTTPS: pane %.1f MB/s (%.2f s), QNetworkAccessManager %.1f MB/s (%.2f s), "
                "ratio %.3f (goal >= 0.7)%s%s\n",
                mb / paneSeconds, paneSeconds, mb / plainSeconds, plainSeconds, plainSeconds / paneSeconds,
                paneOk ? "" : ", PANE FILE DIFFERS", plainOk ? "" : ", PLAIN FILE DIFFERS");
    window->Close();
    return paneOk && plainOk ? 0 : 1;
}

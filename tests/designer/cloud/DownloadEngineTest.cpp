// The download pane fetching from the file host on loopback: its events
// and texts, a failed file, stop and resume, and the account it sends.

#include "designer/cloud/Ctrl_DL.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/cloud/CloudTestSupport.h"
#include "tests/support/Eventually.h"
#include "tests/support/qt/Screenshot.h"

#include <QDirIterator>
#include <QTest>

using namespace cloudtest;
using ravik::Dictionary;

// One raised event flattened to plain strings, so that all four kinds share one list and a test
// can check their order as well as their texts. The field file stays empty for DownloadComplete
// and Error.
struct Raised {
    std::string event;
    QString file; // the entry's file name, or the stopped index
    QString message;
};

// A window that holds the pane and writes down what it raises. The handlers capture this and
// append to raised in order of arrival; nothing here empties the list, so a test that starts a
// second run clears it first.
class DownloadPaneHost : public ravik::DesktopWindow {
public:
    DownloadPaneHost()
    {
        Width(600);
        Height(160);
        pane = std::make_shared<Ctrl_DL>();
        pane->EmbedWithin(*this, 20, 10, 560, 129);
        // Only the entry's file_name is recorded, which is enough to tell which file finished.
        pane->FileDone.AddHandler([this](Ctrl_DL&, std::shared_ptr<Dictionary> entry, QString const& message) {
            raised.push_back({"FileDone", text(entry, "file_name"), message});
        });
        pane->DownloadComplete.AddHandler(
            [this](Ctrl_DL&, QString const& message) { raised.push_back({"DownloadComplete", {}, message}); });
        pane->Error.AddHandler([this](Ctrl_DL&, QString const& message) { raised.push_back({"Error", {}, message}); });
        // The index is kept as text to share the file field, so a stop in the second file reads
        // "1".
        pane->FileStopped.AddHandler([this](Ctrl_DL&, std::int64_t index, QString const& message) {
            raised.push_back({"FileStopped", QString::number(index), message});
        });
    }
    std::shared_ptr<Ctrl_DL> pane;
    std::vector<Raised> raised;
};

// Each test gets its own program folder, file host and visible pane. The usual course is to serve
// contents, build a list with entry(), start the download, and let waitFor() run until the
// expected event is on record.
class DownloadEngineTest : public qvtest::QtTest {
protected:
    DownloadEngineTest() : savedPause(Ctrl_DL::PauseMs)
    {
        // PauseMs is static and so shared by every pane in the process, hence the saved value and
        // the destructor that puts it back. At 200, the 700 ms waits in the tests span three whole
        // pauses, long enough for a stray further step to show.
        Ctrl_DL::PauseMs = 200;
        service.pointAt(program.path());
        host = ravik::DesktopWindow::Implicit<DownloadPaneHost>();
        host->Show();
    }
    ~DownloadEngineTest() override { Ctrl_DL::PauseMs = savedPause; }

    // A list entry for a served file (`path` below /admin/), kept in the
    // test's downloads folder.
    std::shared_ptr<Dictionary> entry(QString const& name, QString const& path, QByteArray const& content)
    {
        auto e = std::make_shared<Dictionary>();
        e->Value(QStringLiteral("file_name"), name);
        // The address and the local name are independent, so two entries can fetch the same served
        // file into different destinations.
        e->Value(QStringLiteral("url"), service.address() + QStringLiteral("/admin/") + path);
        e->Value(QStringLiteral("destFile"), ravik::Variant(std::make_shared<ravik::FolderItem>(home.file("dl/" + name))));
        // The sum comes from the content passed in, not from what the host serves, so a test can
        // ask for a file that was never served or expect other bytes.
        e->Value(QStringLiteral("sha256"), sha256Of(content));
        return e;
    }
    // Counts the records since raised was last cleared, so an event that has already come
    // satisfies it at once. The count is a minimum, not an exact number; tests check raised.size()
    // afterwards for extras.
    bool waitFor(std::string const& event, int count = 1)
    {
        return whileRunning([&] {
            return std::count_if(host->raised.begin(), host->raised.end(),
                                 [&](Raised const& r) { return r.event == event; })
                >= count;
        });
    }

    int savedPause;
    ProgramFolder program{home};
    DesignerService service;
    // Declared last, so the fixture lets go of the window before the file host and the program
    // folder are destroyed.
    std::shared_ptr<DownloadPaneHost> host;
};

TEST_F(DownloadEngineTest, APaneAtRestShowsReadyAndRaisesNothing)
{
    auto const& pane = *host->pane;
    EXPECT_EQ(pane.fldFilename()->Text(), "Ready");
    EXPECT_EQ(pane.fldSpeed()->Text(), "");
    EXPECT_EQ(pane.fldFileCount()->Text(), "0");
    EXPECT_EQ(pane.fldFileMax()->Text(), "0");
    EXPECT_EQ(pane.Label2()->Text(), "/");
    EXPECT_EQ(pane.ProgressBar1()->MaximumValue(), 0);
    EXPECT_FALSE(host->pane->Timer1().Enabled());
    // Nothing was started, so an event within this time could only come from the pane acting by
    // itself.
    QTest::qWait(700);
    EXPECT_TRUE(host->raised.empty());
}

TEST_F(DownloadEngineTest, ThreeFilesGiveThreeFileDoneAndOneDownloadComplete)
{
    auto list = std::make_shared<Dictionary>();
    std::vector<QByteArray> contents;
    for (int i = 0; i < 3; ++i) {
        // The sizes are 110,000, 111,000 and 112,000 bytes, above the 102,400 where the speed cap
        // leaves its lowest step of 4,096. Different sizes and seeds make a mix-up between the
        // files visible.
        contents.push_back(patterned(110'000 + i * 1000, i));
        QString const name = QStringLiteral("part%1.bin").arg(i);
        service.serve("os/" + name, contents.back());
        list->Value(name, ravik::Variant(entry(name, "os/" + name, contents.back())));
    }
    // An older file of that name is replaced.
    qvtest::writeFile(home.file("dl/part0.bin"), "stale");

    host->pane->Download_Start(list);
    // Read before the test waits for anything, so these are the texts that Download_Start itself
    // leaves behind.
    EXPECT_EQ(host->pane->fldFileCount()->Text(), "0");
    EXPECT_EQ(host->pane->fldFileMax()->Text(), "3");
    ASSERT_TRUE(waitFor("DownloadComplete"));
    QString const done = QStringLiteral("Result: 0 download is complete");
    // Three FileDone and one DownloadComplete. This must be an ASSERT, because the checks below
    // index up to raised[3].
    ASSERT_EQ(host->raised.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host->raised[std::size_t(i)].event, "FileDone");
        EXPECT_EQ(host->raised[std::size_t(i)].file, QStringLiteral("part%1.bin").arg(i));
        EXPECT_EQ(host->raised[std::size_t(i)].message, done);
        EXPECT_EQ(qvtest::readFile(home.file(QStringLiteral("dl/part%1.bin").arg(i))), contents[std::size_t(i)]);
        // The data is collected under the name with .part added, and that name must be gone once
        // the file is finished.
        EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("dl/part%1.bin.part").arg(i))));
    }
    EXPECT_EQ(host->raised[3].message, done);
    EXPECT_EQ(host->pane->fldSpeed()->Text(), done);
    // The first bar counts files, here 3 of 3, and the second shows the percentage of the current
    // file.
    EXPECT_EQ(host->pane->ProgressBar1()->Value(), 3);
    EXPECT_EQ(host->pane->ProgressBar2()->Value(), 100);
    EXPECT_FALSE(host->pane->fldFilename()->Text().endsWith("part2.bin DONE!")); // the last file never gets it

    // The account went to the file host; every request carried it.
    int files = 0;
    for (std::string const& e : service.entries()) {
        // The host's log may hold requests for other paths, so only those starting with /admin/
        // count. The total of 3 below also shows that no file was asked for twice.
        if (qvtest::ServiceFake::field(e, "path").rfind("/admin/", 0) == 0) {
            ++files;
            EXPECT_EQ(qvtest::ServiceFake::field(e, "headers/Authorization").rfind("Basic ", 0), 0u);
        }
    }
    EXPECT_EQ(files, 3);
    // The account's password is in no file the application wrote.
    QDirIterator written(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (written.hasNext())
        EXPECT_FALSE(qvtest::readFile(written.next()).contains(DownloadPassword.toUtf8())) << written.filePath().toStdString();
    // A last wait after completion, to show that the finished list raises no second
    // DownloadComplete.
    QTest::qWait(700);
    EXPECT_EQ(host->raised.size(), 4u); // nothing more
    EXPECT_FALSE(host->pane->Timer1().Enabled());
}

TEST_F(DownloadEngineTest, AnErrorReplyOrAWrongChecksumFailsTheFileAndEndsTheList)
{
    QByteArray const good = patterned(105'000, 3);
    service.serve("os/good.bin", good);
    struct Case {
        char const* what;
        std::shared_ptr<Dictionary> first;
        QString message;
    };
    // The host serves good bytes here; only the expected sum is wrong, so the transfer succeeds
    // and the check after it fails.
    auto wrongSum = entry("good.bin", "os/good.bin", good);
    wrongSum->Value(QStringLiteral("sha256"), sha256Of("something else"));
    Case const cases[] = {
        {"missing", entry("missing.bin", "os/missing.bin", "x"), "Result: 22 download failed"},
        {"checksum", wrongSum, "The download of good.bin does not match its checksum and was deleted."},
    };
    for (Case const& c : cases) {
        // Both cases run on the same pane, which also shows that a new list can start after a
        // failed one. Without the clear, waitFor would find the first case's Error.
        host->raised.clear();
        auto list = std::make_shared<Dictionary>();
        list->Value(c.first->Value("file_name"), ravik::Variant(c.first));
        // This entry points at a file that is served and matches its sum, so it would arrive if
        // the list went on after the failure.
        list->Value(QStringLiteral("later.bin"), ravik::Variant(entry("later.bin", "os/good.bin", good)));
        host->pane->Download_Start(list);
        ASSERT_TRUE(waitFor("Error")) << c.what;
        QTest::qWait(700);
        // Exactly one record means that neither FileDone nor DownloadComplete came with the error.
        ASSERT_EQ(host->raised.size(), 1u) << c.what;
        EXPECT_EQ(host->raised[0].message, c.message);
        EXPECT_EQ(host->pane->fldSpeed()->Text(), c.message);
        // Nothing of an error page or a wrong file is kept, nor the later one.
        EXPECT_FALSE(QFile::exists(home.file("dl/" + c.first->Value("file_name").StringValue())));
        EXPECT_FALSE(QFile::exists(home.file("dl/later.bin")));
    }
}

TEST_F(DownloadEngineTest, StopInTheSecondFileThenResumeEndsWithTheWholeFile)
{
    QByteArray const first = patterned(104'000, 4);
    QByteArray const second = patterned(600'000, 5); // slow route: about three seconds
    QByteArray const third = patterned(103'000, 6);
    service.serve("os/a.bin", first);
    service.serve("slow/b.bin", second);
    service.serve("os/c.bin", third);
    auto list = std::make_shared<Dictionary>();
    list->Value(QStringLiteral("a.bin"), ravik::Variant(entry("a.bin", "os/a.bin", first)));
    list->Value(QStringLiteral("b.bin"), ravik::Variant(entry("b.bin", "slow/b.bin", second)));
    list->Value(QStringLiteral("c.bin"), ravik::Variant(entry("c.bin", "os/c.bin", third)));

    host->pane->Download_Start(list);
    ASSERT_TRUE(waitFor("FileDone"));
    // Stopping only once more than 100,000 bytes are on disk puts the stop well inside b.bin and
    // leaves something to resume from.
    ASSERT_TRUE(whileRunning([&] { return QFileInfo(home.file("dl/b.bin.part")).size() > 100'000; }));
    qvtest::screenshot(host->widget(), QStringLiteral("download-pane-mid-transfer"));
    host->pane->Download_Stop();
    ASSERT_TRUE(waitFor("FileStopped"));
    // FileDone for a.bin, then FileStopped for b.bin. The index counts from zero, so b.bin is 1.
    ASSERT_EQ(host->raised.size(), 2u);
    EXPECT_EQ(host->raised[1].file, "1");
    EXPECT_EQ(host->raised[1].message, "Result: 42 download stopped");
    EXPECT_EQ(host->pane->fldSpeed()->Text(), "Result: 42 download stopped");
    EXPECT_EQ(host->pane->fileIndex(), 1);
    // The partial file must outlive the stop, since the resumed transfer continues from it.
    qint64 const partial = QFileInfo(home.file("dl/b.bin.part")).size();
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, second.size());
    QTest::qWait(700);
    EXPECT_EQ(host->raised.size(), 2u);
    EXPECT_FALSE(QFile::exists(home.file("dl/c.bin")));

    host->pane->Download_Resume();
    // The list is not cleared before this wait, which is sound because the two records so far are
    // FileDone and FileStopped.
    ASSERT_TRUE(waitFor("DownloadComplete"));
    EXPECT_EQ(qvtest::readFile(home.file("dl/b.bin")), second);
    EXPECT_EQ(qvtest::readFile(home.file("dl/c.bin")), third);
    // Equal contents alone would also result from starting b.bin afresh; a Range header in the log
    // shows that the rest was asked for.
    bool ranged = false;
    for (std::string const& e : service.entries())
        ranged = ranged || qvtest::ServiceFake::field(e, "headers/Range").rfind("bytes=", 0) == 0;
    EXPECT_TRUE(ranged);
}

TEST_F(DownloadEngineTest, AnEmptyListOrAWrongAccountIsTold)
{
    host->pane->Download_Start(std::make_shared<Dictionary>());
    // An empty list is answered with a dialog that names Download_Next, not with an Error event.
    ASSERT_TRUE(whileRunning([] { return !ravik::Dialogs::Requests().empty(); }));
    EXPECT_TRUE(ravik::Dialogs::Requests()[0].text.contains("Download_Next"));
    EXPECT_TRUE(host->raised.empty());

    QByteArray const content = patterned(102'400, 7);
    service.serve("os/x.bin", content);
    auto list = std::make_shared<Dictionary>();
    list->Value(QStringLiteral("x.bin"), ravik::Variant(entry("x.bin", "os/x.bin", content)));
    // Set before the start, so the request carries the wrong password. The text is the same as for
    // a missing file.
    host->pane->downloadPassword = QStringLiteral("wrong");
    host->pane->Download_Start(list);
    ASSERT_TRUE(waitFor("Error"));
    EXPECT_EQ(host->raised[0].message, "Result: 22 download failed");
}

TEST_F(DownloadEngineTest, ClosingThePaneMidTransferStopsAndJoinsTheWorker)
{
    QByteArray const slow = patterned(600'000, 8);
    service.serve("slow/s.bin", slow);
    auto list = std::make_shared<Dictionary>();
    list->Value(QStringLiteral("s.bin"), ravik::Variant(entry("s.bin", "slow/s.bin", slow)));
    host->pane->Download_Start(list);
    // Bytes on disk prove that the worker is in the middle of the transfer when it is shut down.
    ASSERT_TRUE(whileRunning([&] { return QFileInfo(home.file("dl/s.bin.part")).size() > 0; }));
    host->pane->Download_Shutdown();
    // Checked with no wait in between, so Download_Shutdown itself must return only after the
    // thread has ended.
    EXPECT_FALSE(host->pane->dlThread().IsRunning());
    host->Close();
    qvtest::flushEvents();
    EXPECT_FALSE(QFile::exists(home.file("dl/s.bin")));
}

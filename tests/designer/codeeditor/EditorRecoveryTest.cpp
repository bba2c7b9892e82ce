// The editor control with a recovery folder: documents come back when it
// opens, their files follow every change at the pause after it and go when
// the documents close; and the same with the editor host program killed with
// SIGKILL and started again on its folder.
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/codeeditor/RecoveryFileWriter.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Clipboard.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/designer/codeeditor/EditorWindow.h"
#include "tests/support/Eventually.h"
#include "tests/support/qt/QtTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

using namespace editortest;

namespace {

class EditorRecoveryTest : public qvtest::QtTest {
protected:
    EditorRecoveryTest() { QDir().mkpath(folderPath()); }

    QString folderPath() const { return home.file(QStringLiteral("recovery")); }
    std::shared_ptr<ravik::FolderItem> folder() const { return std::make_shared<ravik::FolderItem>(folderPath()); }
    QString file(QString const& name) const { return folderPath() + QLatin1Char('/') + name; }

    // Writes the recovery file of a document of that key and text.
    void writeRecovery(QString const& name, QString const& key, QString const& text) const
    {
        CEditData document;
        document.path = key;
        document.setText(text);
        document.isChanged = true;
        document.tmpFolder = std::make_shared<ravik::FolderItem>(file(name));
        document.storeTemporary();
    }

    // The document the file holds.
    std::shared_ptr<CEditData> stored(QString const& name) const
    {
        return CEditData::fromTempFile(std::make_shared<ravik::FolderItem>(file(name)));
    }

    // Whether the file comes to hold the text: the control writes it on a
    // thread of its own.
    bool comesToHold(QString const& name, QString const& text) const
    {
        return qvtest::eventually([&] {
            try {
                return stored(name)->getText() == text;
            } catch (ravik::RuntimeException const&) {
                return false;
            }
        });
    }

    // Whether the file holds the text and changed flag of the document's
    // state as the editor host reports it (one write holds them with the
    // history of the same moment).
    bool holdsState(QString const& name, QJsonObject const& state) const
    {
        try {
            std::shared_ptr<CEditData> const document = stored(name);
            return document->getText() == state.value("text").toString()
                   && document->isChanged == state.value("changed").toBool();
        } catch (ravik::RuntimeException const&) {
            return false;
        }
    }

    QStringList names() const
    {
        QStringList all = QDir(folderPath()).entryList(QDir::Files | QDir::System | QDir::Hidden);
        all.sort();
        return all;
    }

    // Opens an editor on the folder, counting the documents it restores.
    std::shared_ptr<EditorWindow> openOnFolder(bool multi, QStringList& reloaded) const
    {
        return openEditor(EditorSetup().multiDocument(multi).recoveryFolder(folder()).beforeOpening(
            [&reloaded](Ctrl_CodeFinal& e) {
                e.Data_Reload.AddHandler([&reloaded](std::shared_ptr<CEditData> d) { reloaded << d->getText(); });
            }));
    }

    // Returns once the document's writer has carried out every write and
    // removal handed to it: the control opens and closes documents without
    // waiting for their files.
    static void caughtUp(CEditData const& document) { document.recoveryWriter->finish(); }

    static void ticks(Ctrl_CodeFinal& editor, int count)
    {
        for (int i = 0; i < count; ++i)
            editor.EditorTimer_Action();
    }
};

QStringList sortedKeysOf(Ctrl_CodeFinal const& editor)
{
    QStringList keys = keysOf(editor);
    keys.sort();
    return keys;
}

TEST_F(EditorRecoveryTest, SingleDocumentModeRestoresOneFileAndLeavesTheOthers)
{
    for (char const* key : {"one", "two", "three"})
        writeRecovery(QString::fromUtf8(key) + ".tmp", key, QStringLiteral("text of ") + key);
    QByteArray const before = qvtest::readFile(file("one.tmp")) + qvtest::readFile(file("two.tmp"))
        + qvtest::readFile(file("three.tmp"));
    QStringList reloaded;
    auto window = openOnFolder(false, reloaded);
    Ctrl_CodeFinal& editor = *window->editor;
    ASSERT_EQ(reloaded.size(), 1);
    ASSERT_NE(editor.currentEdit, nullptr);
    EXPECT_EQ(editor.currentEdit->getText(), reloaded.front());
    EXPECT_EQ(editor.currentEdit->getText(), "text of " + editor.currentEdit->path);
    EXPECT_TRUE(editor.currentEdit->isChanged);
    EXPECT_EQ(editor.currentEdit->tmpFolder->Name(), editor.currentEdit->path + ".tmp");
    EXPECT_EQ(qvtest::readFile(file("one.tmp")) + qvtest::readFile(file("two.tmp")) + qvtest::readFile(file("three.tmp")),
              before);
}

TEST_F(EditorRecoveryTest, MultiDocumentModeRestoresEveryRecoveryFileUnderItsOwnKey)
{
    writeRecovery("a.tmp", "b", "stored key b");
    writeRecovery("b.tmp", "", "named b");
    writeRecovery(".tmp", "", "no name");
    writeRecovery("X.TMP", "", "upper case");
    qvtest::writeFile(file("notes.txt"), "notes");
    writeRecovery("x.tm", "", "short ending");
    QStringList reloaded;
    auto window = openOnFolder(true, reloaded);
    Ctrl_CodeFinal& editor = *window->editor;
    // Two files that name one key both come back; neither replaces the other.
    EXPECT_EQ(sortedKeysOf(editor), QStringList({"", "X", "b", "b_1"}));
    QSet<QString> texts;
    for (char const* key : {"b", "b_1"})
        texts << editor.multiDictionary->Value(key).ObjectValue<CEditData>()->getText();
    EXPECT_EQ(texts, QSet<QString>({"stored key b", "named b"}));
    EXPECT_EQ(editor.GetCurrentText(":"), "no name");
    EXPECT_EQ(reloaded.size(), 4);
    EXPECT_EQ(editor.currentEdit, nullptr);
}

TEST_F(EditorRecoveryTest, DamagedFilesAreSetAsideLinksNotFollowedAndLeftoversRemoved)
{
    writeRecovery("good.tmp", "good", "good text");
    qvtest::writeFile(file("bad.tmp"), QByteArray("\x05\x00\x00\x00\x00\x00\x00\x00" "ab", 10));
    qvtest::writeFile(file("good.tmp.Ab12Cd"), "half a write");
    // A recovery file elsewhere, reached through a link in the folder.
    QString const outside = home.file(QStringLiteral("outside.tmp"));
    {
        CEditData document;
        document.setText(QStringLiteral("outside"));
        document.tmpFolder = std::make_shared<ravik::FolderItem>(outside);
        document.storeTemporary();
    }
    QByteArray const outsideBytes = qvtest::readFile(outside);
    ASSERT_TRUE(QFile::link(outside, file("link.tmp")));

    QStringList reloaded;
    auto window = openOnFolder(true, reloaded);
    Ctrl_CodeFinal& editor = *window->editor;
    EXPECT_EQ(sortedKeysOf(editor), QStringList({"good"}));
    EXPECT_EQ(reloaded, QStringList({"good text"}));
    EXPECT_EQ(names(), QStringList({"bad.tmp.corrupt", "good.tmp", "link.tmp"}));
    EXPECT_EQ(qvtest::readFile(outside), outsideBytes);

    // In single-document mode the walk goes on past a damaged file too.
    QFile::remove(file("link.tmp"));
    qvtest::writeFile(file("bad.tmp"), "junk");
    QStringList single;
    auto second = openOnFolder(false, single);
    EXPECT_EQ(single, QStringList({"good text"}));
}

TEST_F(EditorRecoveryTest, TheRecoveryFileFollowsEveryChangeAtThePause)
{
    QStringList reloaded;
    auto window = openOnFolder(false, reloaded);
    Ctrl_CodeFinal& editor = *window->editor;
    editor.Cmd_Open("doc", "start", nullptr, true, false);
    CEditData& document = *editor.currentEdit;
    caughtUp(document);
    ASSERT_EQ(stored("doc.tmp")->getText(), "start");
    std::size_t const snapshots = document.History.size();

    ravik::Clipboard().Text("pasted ");
    editor.Cmd_Paste();
    ticks(editor, 4);
    EXPECT_EQ(stored("doc.tmp")->getText(), "start");
    ticks(editor, 1);
    EXPECT_TRUE(comesToHold("doc.tmp", "pasted start"));
    EXPECT_TRUE(stored("doc.tmp")->isChanged);
    // The undo history kept its own timing: a paste starts no snapshot.
    EXPECT_EQ(document.History.size(), snapshots);

    // A selection holds back the snapshot, not the recovery file.
    editstate::load(document, {{"pasted start"}, {0, 6}, {0, 0}});
    editor.Cmd_Cut();
    editstate::load(document, {{" start"}, {0, 6}, {0, 1}});
    ticks(editor, 5);
    EXPECT_TRUE(comesToHold("doc.tmp", " start"));
    EXPECT_EQ(document.History.size(), snapshots);
}

TEST_F(EditorRecoveryTest, ALeftDocumentWritesItsPendingChangesFirst)
{
    QStringList reloaded;
    auto window = openOnFolder(true, reloaded);
    Ctrl_CodeFinal& editor = *window->editor;
    editor.Cmd_Open("a", "a", nullptr, true, false);
    editor.Cmd_Open("b", "b", nullptr, true, false);
    editor.Cmd_Open("a", QString(), nullptr, true, false);
    ravik::Clipboard().Text("more ");
    editor.Cmd_Paste();
    editor.Cmd_Open("b", QString(), nullptr, true, false);
    EXPECT_TRUE(comesToHold("a.tmp", "more a"));
    // The count now belongs to nothing pending.
    EXPECT_EQ(editor.recoveryTimeCounter, -1);
}

TEST_F(EditorRecoveryTest, ClosingADocumentByAnyPathDeletesItsFile)
{
    struct Case {
        char const* name;
        bool multi;
        std::function<void(Ctrl_CodeFinal&)> close;
        bool deleted;
    };
    Case const cases[] = {
        {"Cmd_Close single", false, [](Ctrl_CodeFinal& e) { e.Cmd_Close(QString()); }, true},
        {"replaced by Cmd_Open", false, [](Ctrl_CodeFinal& e) { e.Cmd_Open("other", "x", nullptr, true, false); }, true},
        {"replaced by Cmd_New", false, [](Ctrl_CodeFinal& e) { e.Cmd_New(nullptr, "other", "x"); }, true},
        {"Cmd_Close by key", true, [](Ctrl_CodeFinal& e) { e.Cmd_Close(":doc"); }, true},
        // Without a key the document only stops being current: it stays open.
        {"Cmd_Close current only", true, [](Ctrl_CodeFinal& e) { e.Cmd_Close(QString()); }, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList reloaded;
        auto window = openOnFolder(c.multi, reloaded);
        Ctrl_CodeFinal& editor = *window->editor;
        editor.Cmd_Open("doc", "text", nullptr, true, false);
        std::shared_ptr<CEditData> const document = editor.currentEdit;
        caughtUp(*document);
        ASSERT_TRUE(QFile::exists(file("doc.tmp")));
        c.close(editor);
        caughtUp(*document);
        EXPECT_EQ(QFile::exists(file("doc.tmp")), !c.deleted);
        if (c.deleted) {
            // A closed document that its host still holds writes no file.
            document->insertText("later");
            document->updateHistory(200);
            caughtUp(*document);
            EXPECT_FALSE(QFile::exists(file("doc.tmp")));
        }
        window->editor->Cmd_Close("doc");
        QFile::remove(file("doc.tmp"));
        QFile::remove(file("other.tmp"));
    }
}

TEST_F(EditorRecoveryTest, AStoreThatFailsKeepsTheDocumentAndItsFile)
{
    QStringList reloaded;
    bool stores = false;
    auto window = openEditor(EditorSetup().recoveryFolder(folder()).beforeOpening([&](Ctrl_CodeFinal& e) {
        e.Data_Close.AddHandler([](std::shared_ptr<CEditData>) { return std::int64_t(2); });
        e.Data_Store.AddHandler([&](std::shared_ptr<CEditData>) { return stores; });
    }));
    Ctrl_CodeFinal& editor = *window->editor;
    editor.Cmd_Open("doc", "unsaved", nullptr, true, false);
    std::shared_ptr<CEditData> const document = editor.currentEdit;
    document->isChanged = true;
    editor.Cmd_Close(QString());
    EXPECT_EQ(editor.GetCurrentText(QString()), "unsaved");
    caughtUp(*document);
    EXPECT_TRUE(QFile::exists(file("doc.tmp")));
    stores = true;
    editor.Cmd_Close(QString());
    EXPECT_EQ(editor.currentEdit, nullptr);
    caughtUp(*document);
    EXPECT_FALSE(QFile::exists(file("doc.tmp")));
}

// Holds a recovery writer back before each file it comes to, until the test
// lets it on, and names those files in the order it came to them.
class HeldWriter {
public:
    explicit HeldWriter(RecoveryFileWriter& writer)
        : writer_(writer)
    {
        writer_.beforeEachFile([this](QString const& path) {
            std::unique_lock lock(mutex_);
            reached_ << QFileInfo(path).fileName();
            changed_.notify_all();
            changed_.wait(lock, [this] { return passes_ > 0 || released_; });
            if (!released_)
                --passes_;
        });
    }
    ~HeldWriter()
    {
        release();
        writer_.finish();
        writer_.beforeEachFile(nullptr);
    }

    // Whether the writer comes to its count-th file; the limit only turns a
    // hang into a failure.
    bool reaches(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return reached_.size() >= count; });
    }
    // Lets the file the writer waits at through.
    void pass()
    {
        std::lock_guard const lock(mutex_);
        ++passes_;
        changed_.notify_all();
    }
    void release()
    {
        std::lock_guard const lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    QStringList reached()
    {
        std::lock_guard const lock(mutex_);
        return reached_;
    }

private:
    RecoveryFileWriter& writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    QStringList reached_;
    int passes_ = 0;
    bool released_ = false;
};

TEST_F(EditorRecoveryTest, OpeningAndClosingWaitForNoFileAndTheFilesFollowTheCallsInOrder)
{
    auto window = openEditor(EditorSetup().recoveryFolder(folder()).beforeOpening([](Ctrl_CodeFinal& e) {
        e.Data_Close.AddHandler([](std::shared_ptr<CEditData>) { return std::int64_t(1); });
    }));
    Ctrl_CodeFinal& editor = *window->editor;
    editor.Cmd_Open("first", "first text", nullptr, true, false);
    std::shared_ptr<RecoveryFileWriter> const writer = editor.currentEdit->recoveryWriter;
    writer->finish();
    ASSERT_TRUE(QFile::exists(file("first.tmp")));
    {
        HeldWriter held(*writer);
        // The open hands the old file's removal and the new file's first
        // write to the writer, which is held at the first of them.
        editor.Cmd_Open("doc", "start", nullptr, true, false);
        EXPECT_EQ(editor.GetCurrentText(QString()), "start");
        ASSERT_TRUE(held.reaches(1));
        EXPECT_TRUE(QFile::exists(file("first.tmp")));
        EXPECT_FALSE(QFile::exists(file("doc.tmp")));
        held.pass();
        ASSERT_TRUE(held.reaches(2));
        EXPECT_FALSE(QFile::exists(file("first.tmp")));
        EXPECT_FALSE(QFile::exists(file("doc.tmp")));

        // An edit waits behind the open's write, and a close behind the edit.
        ravik::Clipboard().Text("pasted ");
        editor.Cmd_Paste();
        ticks(editor, 5);
        held.pass();
        ASSERT_TRUE(held.reaches(3));
        EXPECT_EQ(stored("doc.tmp")->getText(), "start");
        editor.Cmd_Close(QString());
        EXPECT_EQ(editor.currentEdit, nullptr);
        held.pass();
        ASSERT_TRUE(held.reaches(4));
        EXPECT_EQ(stored("doc.tmp")->getText(), "pasted start");
    }
    EXPECT_FALSE(QFile::exists(file("doc.tmp")));
    {
        // Of calls that wait for the same file the last wins: a close right
        // after an open, then a reopen of the same key.
        HeldWriter held(*writer);
        editor.Cmd_Open("doc", "again", nullptr, true, false);
        ASSERT_TRUE(held.reaches(1));
        editor.Cmd_Close(QString());
        editor.Cmd_Open("doc", "last", nullptr, true, false);
        editor.Cmd_Close(QString());
        editor.Cmd_Open("doc", "kept", nullptr, true, false);
        held.release();
        writer->finish();
        EXPECT_EQ(held.reached(), QStringList({"doc.tmp", "doc.tmp"}));
    }
    EXPECT_EQ(stored("doc.tmp")->getText(), "kept");
    EXPECT_EQ(names(), QStringList({"doc.tmp"}));
}

// The warnings logged meanwhile, from any thread.
class LoggedWarnings {
public:
    LoggedWarnings()
    {
        std::lock_guard const lock(mutex_);
        kept_.clear();
        previous_ = qInstallMessageHandler(keep);
    }
    ~LoggedWarnings() { qInstallMessageHandler(previous_); }
    QStringList all() const
    {
        std::lock_guard const lock(mutex_);
        return kept_;
    }

private:
    static void keep(QtMsgType type, QMessageLogContext const&, QString const& message)
    {
        if (type != QtWarningMsg)
            return;
        std::lock_guard const lock(mutex_);
        kept_ << message;
    }

    static inline std::mutex mutex_;
    static inline QStringList kept_;
    QtMessageHandler previous_ = nullptr;
};

TEST_F(EditorRecoveryTest, AFileThatCannotBeWrittenOrRemovedIsLoggedAndTheDocumentStillOpens)
{
    // A folder that is not empty stands where the document's file goes.
    QDir().mkpath(file("doc.tmp"));
    qvtest::writeFile(file("doc.tmp/inside"), "in the way");
    auto window = openEditor(EditorSetup().recoveryFolder(folder()));
    Ctrl_CodeFinal& editor = *window->editor;
    LoggedWarnings const warnings;
    editor.Cmd_Open("doc", "text", nullptr, true, false);
    std::shared_ptr<CEditData> const document = editor.currentEdit;
    EXPECT_EQ(editor.GetCurrentText(QString()), "text");
    caughtUp(*document);
    EXPECT_EQ(warnings.all().filter(QStringLiteral("cannot be written")).size(), 1) << warnings.all().join('\n').toStdString();
    editor.Cmd_Close(QString());
    caughtUp(*document);
    EXPECT_EQ(warnings.all().filter(QStringLiteral("cannot be removed")).size(), 1) << warnings.all().join('\n').toStdString();
    EXPECT_EQ(qvtest::readFile(file("doc.tmp/inside")), "in the way");
}

// The editor host program on a folder: commands go in as JSON lines, each
// answered by one JSON line.
class EditorHost {
public:
    EditorHost(QString const& folder, bool multi = false)
    {
        QStringList arguments{QStringLiteral("--folder"), folder};
        if (multi)
            arguments << QStringLiteral("--multi");
        process_.setProgram(QStringLiteral(QV_EDITOR_HOST));
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(30000))
            throw std::runtime_error("the editor host does not start");
        ready = answer();
    }
    ~EditorHost() { kill(); }

    QJsonObject send(QJsonObject const& command)
    {
        post(command);
        return answer();
    }
    // Sends without waiting for the answer.
    void post(QJsonObject const& command)
    {
        process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        process_.waitForBytesWritten(30000);
    }
    QJsonObject answer()
    {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(30000))
                throw std::runtime_error("the editor host does not answer");
        }
        return QJsonDocument::fromJson(process_.readLine()).object();
    }
    // SIGKILL.
    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(30000);
    }

    QJsonObject ready;

private:
    QProcess process_;
};

QJsonObject onlyDocument(QJsonObject const& state)
{
    QJsonArray const documents = state.value("documents").toArray();
    return documents.size() == 1 ? documents.first().toObject() : QJsonObject();
}

TEST_F(EditorRecoveryTest, AKilledEditorBringsBackTextHistoryAndChangedFlag)
{
    QJsonObject before;
    {
        EditorHost host(folderPath());
        host.send({{"cmd", "open"}, {"key", "doc"}, {"text", "first line\nsecond line"}});
        host.send({{"cmd", "paste"}, {"text", "pasted\n"}});
        before = onlyDocument(host.send({{"cmd", "state"}}));
        // The recovery file follows the change at the pause after it, on the
        // writer's thread: the editor is killed once the file holds what the
        // editor shows, however late its timer and its writer come on a busy
        // machine.
        ASSERT_TRUE(qvtest::eventually([&] { return holdsState("doc.tmp", before); }));
        host.kill();
    }
    ASSERT_EQ(before.value("text").toString(), "pasted\nfirst line\nsecond line");
    EditorHost again(folderPath());
    EXPECT_EQ(again.ready.value("reloads").toInt(), 1);
    QJsonObject const after = onlyDocument(again.ready);
    EXPECT_EQ(after.value("text"), before.value("text"));
    EXPECT_EQ(after.value("path").toString(), "doc");
    EXPECT_TRUE(after.value("changed").toBool());
    // The history as written, and the restored text as its latest snapshot.
    QJsonArray const history = after.value("history").toArray();
    QJsonArray const written = before.value("history").toArray();
    ASSERT_EQ(history.size(), written.size() + 1);
    for (qsizetype i = 0; i < written.size(); ++i)
        EXPECT_EQ(history[i], written[i]) << i;
    EXPECT_EQ(history.last(), before.value("text"));
}

TEST_F(EditorRecoveryTest, KillsDuringWritesOfALargeDocumentNeverLeaveAnUnreadableFile)
{
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines << QStringLiteral("line %1 of a large script, long enough to weigh").arg(i);
    QString const large = lines.join(QLatin1Char('\n'));
    QString const drop = QStringLiteral("dropped\n");
    constexpr int Drops = 40;
    unsigned const seed = std::random_device()();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 400);

    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        EditorHost host(folderPath());
        if (round > 0) {
            // The file the last round left reads back whole: the large text
            // after some of the drops, each snapshot one drop further.
            ASSERT_EQ(host.ready.value("reloads").toInt(), 1);
            QJsonObject const document = onlyDocument(host.ready);
            QString const text = document.value("text").toString();
            ASSERT_TRUE(text.endsWith(large));
            qsizetype const drops = (text.size() - large.size()) / drop.size();
            EXPECT_EQ(text, drop.repeated(drops) + large);
            QJsonArray const history = document.value("history").toArray();
            ASSERT_GE(history.size(), 2);
            for (qsizetype i = 1; i < history.size(); ++i)
                EXPECT_EQ(history[i].toString(), drop.repeated(i - 1) + large) << i;
        }
        EXPECT_EQ(names().filter(QStringLiteral(".corrupt")), QStringList());
        host.send({{"cmd", "open"}, {"key", "large"}, {"text", large}});
        // The open's own write comes off the editor's thread too: the kills
        // fall among the drops' writes, once the opened state is on disk.
        ASSERT_TRUE(comesToHold("large.tmp", large));
        for (int i = 0; i < Drops; ++i)
            host.post({{"cmd", "drop"}, {"text", drop}});
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        host.kill();
    }
}

TEST_F(EditorRecoveryTest, TheHostSetsADamagedFileAsideAndRestoresTheOthers)
{
    writeRecovery("kept.tmp", "kept", "kept text");
    qvtest::writeFile(file("damaged.tmp"), "not a recovery file");
    EditorHost host(folderPath(), true);
    EXPECT_EQ(host.ready.value("reloads").toInt(), 1);
    QJsonObject const document = onlyDocument(host.ready);
    EXPECT_EQ(document.value("key").toString(), "kept");
    EXPECT_EQ(document.value("text").toString(), "kept text");
    EXPECT_EQ(names(), QStringList({"damaged.tmp.corrupt", "kept.tmp"}));
}

} // namespace

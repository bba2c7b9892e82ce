// The recovery file as a journal: each write adds what changed, a state the
// file ends with is not written again, a write cut off anywhere reads back as
// the state before it, records no longer in use go once they outweigh the
// rest, a file changed behind the writer's back is made anew, and damaged
// records are refused.
#include "designer/codeeditor/CEditData.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/designer/codeeditor/RecoveryBytes.h"
#include "tests/support/qt/QtTest.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

namespace {

using editstate::dictText;
using editstate::parseDict;
using recoverybytes::Bytes;

// Read as the earlier layout, these eight bytes would be a key length above 2^56, more than a real
// file holds, so the two layouts can be told apart.
QByteArray const Magic("\x89QVRJ\r\n\x01", 8);

// A record of the journal around its body.
QByteArray record(Bytes const& body)
{
    // A record is the body's length, the CRC-32 of the body and the body, so its header takes 8
    // bytes. The CRC does not cover the length, and the inner call gives zlib's starting value.
    auto const crc = std::uint32_t(
        ::crc32(::crc32(0, nullptr, 0), reinterpret_cast<Bytef const*>(body.data.constData()), uInt(body.data.size())));
    return Bytes().u32(std::uint32_t(body.data.size())).u32(crc).raw(body.data).data;
}

QStringList scriptLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("\tline %1: drv.mqtt.publish(\"lab/sensor\", level); // out").arg(i);
    return lines;
}

class RecoveryJournalTest : public ::testing::Test {
protected:
    QString path(QString const& name = "doc.tmp") const { return dir.filePath(name); }
    std::shared_ptr<ravik::FolderItem> item(QString const& name = "doc.tmp") const
    {
        return std::make_shared<ravik::FolderItem>(path(name));
    }
    qint64 size(QString const& name = "doc.tmp") const { return QFileInfo(path(name)).size(); }

    // A document of the script's lines writing into doc.tmp.
    std::shared_ptr<CEditData> scriptDocument(int lines) const
    {
        auto document = std::make_shared<CEditData>();
        document->path = "script";
        document->setText(scriptLines(lines).join('\n'));
        document->AutoDict = parseDict(R"J({"drv":{"mqtt":{"publish(topic,payload)":""}},"level":"*"})J");
        document->tmpFolder = item();
        return document;
    }

    // One typed change at the line, recorded as a snapshot (which writes).
    static void changeLine(CEditData& document, std::int64_t line, std::int64_t depth)
    {
        document.SelPosition = -1;
        document.EditLine = line;
        document.EditPosition = 0;
        document.insertText("x");
        document.updateHistory(depth);
    }

    static void expectSameDocument(CEditData const& read, CEditData const& written)
    {
        EXPECT_EQ(read.path, written.path);
        EXPECT_EQ(editstate::historyOf(read), editstate::historyOf(written));
        EXPECT_EQ(read.HistoryPosition, written.HistoryPosition);
        EXPECT_EQ(read.getText(), written.getText());
        EXPECT_EQ(read.isCode, written.isCode);
        EXPECT_EQ(read.isChanged, written.isChanged);
        EXPECT_EQ(dictText(read.AutoDict), dictText(written.AutoDict));
    }

    QTemporaryDir dir;
};

TEST_F(RecoveryJournalTest, EachWriteAddsWhatChangedAndTheFileReadsBackWhole)
{
    auto const document = scriptDocument(10000);
    document->storeTemporary();
    qint64 const first = size();
    qint64 const text = document->getText().toUtf8().size();
    EXPECT_GT(first, text);
    // The text is both a snapshot and the current text, yet the file stays below 1.25 times its
    // size, so the lines cannot have gone in twice.
    EXPECT_LT(first, text + text / 4);
    // 200 one-line changes: each write adds a run of lines and the names of
    // the state, not the text or the history again.
    qint64 largest = 0;
    for (int k = 0; k < 200; ++k) {
        qint64 const before = size();
        changeLine(*document, 100 + k * 40, 200);
        largest = std::max(largest, size() - before);
    }
    EXPECT_LT(largest, 40 * 1024);
    // Each snapshot whole would take 200 times the text.
    EXPECT_LT(size(), 10 * text);
    // setText left two snapshots, the empty one and the text; 200 changes make 202, of which the
    // depth keeps 200.
    ASSERT_EQ(document->History.size(), 200u);
    expectSameDocument(*CEditData::fromTempFile(item()), *document);

    // Changes of the flags, the position and the dictionary go in too.
    document->undo();
    document->undo();
    document->isChanged = true;
    document->AutoDict->Value("count", "*");
    document->storeTemporary();
    auto const read = CEditData::fromTempFile(item());
    expectSameDocument(*read, *document);
    // This is 200 snapshots less two undos. The two undone ones stay in the file, so redo still
    // has them after reading.
    EXPECT_EQ(read->HistoryPosition, 198);
}

TEST_F(RecoveryJournalTest, TheCompletionDictionaryGoesInAgainOnlyWhenItChanged)
{
    auto const document = scriptDocument(300);
    auto const names = std::make_shared<ravik::Dictionary>();
    for (int i = 0; i < 3000; ++i)
        names->Value(QStringLiteral("sensor%1Reading").arg(i), "*");
    document->AutoDict->Value("lab", names);
    document->storeTemporary();
    // An estimate: "sensor2999Reading" has 17 bytes, and with a 2-byte key length, a 4-byte value
    // length and the "*" an entry comes to 24. Names with fewer digits take a little less.
    qint64 const dictionaryBytes = 3000 * 24;
    ASSERT_GT(size(), dictionaryBytes);
    for (int k = 0; k < 10; ++k) {
        qint64 const before = size();
        changeLine(*document, k, 200);
        EXPECT_LT(size() - before, dictionaryBytes / 4) << "write " << k;
    }
    // A change deep inside goes in with the next write.
    names->Value("sensor7Reading", "changed");
    qint64 const before = size();
    changeLine(*document, 20, 200);
    EXPECT_GT(size() - before, dictionaryBytes);
    auto const read = CEditData::fromTempFile(item());
    EXPECT_EQ(read->AutoDict->Value("lab").ObjectValue<ravik::Dictionary>()->Value("sensor7Reading").StringValue(),
              "changed");
    expectSameDocument(*read, *document);
}

TEST_F(RecoveryJournalTest, AStateTheFileEndsWithIsNotWrittenAgainAndAnyChangeAfterItIs)
{
    auto const document = scriptDocument(40);
    document->storeTemporary();
    changeLine(*document, 3, 200);
    // Text typed since the last snapshot reads back as one more snapshot.
    struct Case {
        char const* what;
        std::function<void()> change;
        bool snapshotted = true;
    } const cases[] = {
        {"text typed since the last snapshot",
         [&] {
             document->EditLine = 5;
             document->EditPosition = 0;
             document->insertText("y");
         },
         false},
        {"a snapshot recorded", [&] { document->updateHistory(200); }},
        {"an undo", [&] { document->undo(); }},
        {"the changed flag", [&] { document->isChanged = !document->isChanged; }},
        {"the code flag", [&] { document->isCode = !document->isCode; }},
        {"the dictionary", [&] { document->AutoDict->Value("count", "*"); }},
        {"another key", [&] { document->path = "script2"; }},
        {"the file removed", [&] { QFile::remove(path()); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray const held = qvtest::readFile(path());
        document->storeTemporary();
        EXPECT_EQ(qvtest::readFile(path()), held);
        c.change();
        document->storeTemporary();
        // The removed file differs too, since it is made anew with one state, without the records
        // that had gathered in held.
        EXPECT_NE(qvtest::readFile(path()), held);
        // What a restart reads: the state after the change.
        auto const read = CEditData::fromTempFile(item());
        EXPECT_EQ(read->getText(), document->getText());
        if (c.snapshotted)
            expectSameDocument(*read, *document);
    }
}

TEST_F(RecoveryJournalTest, AWriteCutOffAnywhereReadsBackAsTheStateBeforeIt)
{
    auto const document = std::make_shared<CEditData>();
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("x%1 = %1;").arg(i);
    document->setText(lines.join('\n'));
    document->tmpFolder = item();
    document->storeTemporary();
    changeLine(*document, 10, 200);
    QByteArray const before = qvtest::readFile(path());
    auto const earlier = CEditData::fromTempFile(item());
    changeLine(*document, 20, 200);
    QByteArray const after = qvtest::readFile(path());
    // A file that grew and still starts with its old bytes was appended to, not remade, so a cut
    // in the added part leaves the earlier state whole.
    ASSERT_GT(after.size(), before.size());
    ASSERT_TRUE(after.startsWith(before));

    auto const expectEarlier = [&](QByteArray const& bytes) {
        qvtest::writeFile(path("cut.tmp"), bytes);
        auto const read = CEditData::fromTempFile(item("cut.tmp"));
        EXPECT_EQ(read->getText(), earlier->getText());
        EXPECT_EQ(editstate::historyOf(*read), editstate::historyOf(*earlier));
    };
    for (qsizetype cut = before.size(); cut < after.size(); ++cut) {
        SCOPED_TRACE(cut);
        expectEarlier(after.left(cut));
    }
    // A byte changed in the last write fails that record's check.
    for (qsizetype at : {before.size() + 3, before.size() + 9, after.size() - 1}) {
        SCOPED_TRACE(at);
        QByteArray damaged = after;
        // The three places are the top byte of the first new record's length, which grows by 2^30
        // and so runs past the end; a byte of that record's body, behind the 8-byte header; and
        // the last byte of the write. In each case the state written before still has to be the
        // one read.
        damaged[at] = char(damaged[at] ^ 0x40);
        expectEarlier(damaged);
    }
    auto const whole = CEditData::fromTempFile(item());
    EXPECT_EQ(whole->getText(), document->getText());
}

TEST_F(RecoveryJournalTest, RecordsNoLongerInUseGoOnceTheyOutweighTheRest)
{
    // A short history over many changes leaves ever more runs and
    // snapshots that no state uses.
    auto const document = scriptDocument(2000);
    document->storeTemporary();
    qint64 largest = 0;
    // With a history of 20, after about 20 changes each new snapshot pushes out an old one, whose
    // records then lie unused in the file.
    for (int k = 0; k < 600; ++k) {
        changeLine(*document, (k * 37) % 2000, 20);
        // The peak is kept, not the final size, because the file shrinks when it is made anew.
        largest = std::max(largest, size());
    }
    // The same state made anew, for comparison.
    auto const copy = CEditData::fromTempFile(item());
    expectSameDocument(*copy, *document);
    // Under another name there is no journal to add to, so fresh.tmp gets the live records alone
    // and shows how small the state can be.
    copy->tmpFolder = item("fresh.tmp");
    copy->storeTemporary();
    // The bound below is two such files plus 1 MiB and 64 KiB, which leaves room for unused
    // records about as large as the live ones before they have to go.
    qint64 const fresh = size("fresh.tmp");
    // Never kept, the 600 changes would take about forty times that.
    EXPECT_LT(largest, 2 * fresh + (qint64(1) << 20) + 64 * 1024);
}

TEST_F(RecoveryJournalTest, AFileChangedBehindTheWritersBackIsMadeAnew)
{
    auto const document = scriptDocument(50);
    document->storeTemporary();
    changeLine(*document, 1, 200);
    struct Case {
        char const* what;
        std::function<void()> change;
    } const cases[] = {
        {"removed", [&] { QFile::remove(path()); }},
        {"replaced by another document's file",
         [&] {
             // The other file is a valid journal too, so its first bytes do not give it away;
             // records appended to it could name ids that it lacks or uses for other lines.
             CEditData other;
             other.setText("other");
             other.tmpFolder = item("other.tmp");
             other.storeTemporary();
             QFile::remove(path());
             QFile::rename(path("other.tmp"), path());
         }},
        {"cut short", [&] { QFile::resize(path(), size() - 5); }},
    };
    int line = 2;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // Each case changes a new line so that a snapshot is recorded and the file is written.
        // After "cut short", a record simply appended would follow a torn one and be lost to the
        // reader.
        changeLine(*document, line++, 200);
        expectSameDocument(*CEditData::fromTempFile(item()), *document);
    }
}

TEST_F(RecoveryJournalTest, DamagedRecordsAreRefused)
{
    // A run is kind 1 with its id, its number of lines and the text. The helper writes a count of
    // 1, so the text passed in may hold no line break.
    auto const run = [](std::uint32_t id, QByteArray const& line) { return Bytes().u8(1).u32(id).u32(1).raw(line); };
    auto const snapshot = [](std::uint32_t id, std::uint32_t runId) { return Bytes().u8(2).u32(id).u32(1).u32(runId); };
    // Kind 3 is a dictionary, and the zero byte after the id says that no contents follow.
    auto const noDictionary = [](std::uint32_t id) { return Bytes().u8(3).u32(id).u8(0); };
    auto const state = [](std::uint32_t dictionary, std::uint32_t snapshotId, std::uint32_t runId) {
        // The fields are a key of one byte, position 1, the two flags, the dictionary's id, then
        // one snapshot by its id and one run for the current text.
        return Bytes().u64(1).raw("k").u32(1).u8(1).u8(0).u32(dictionary).u32(1).u32(snapshotId).u32(1).u32(runId);
    };
    auto const stateRecord = [&](std::uint32_t dictionary, std::uint32_t snapshotId, std::uint32_t runId) {
        Bytes body = Bytes().u8(4);
        body.raw(state(dictionary, snapshotId, runId).data);
        return body;
    };
    // Records name others by id, and those have to come earlier in the file: run 0, snapshot 1
    // made of it, dictionary 2, then the state that names all three.
    QByteArray const good = Magic + record(run(0, "text")) + record(snapshot(1, 0)) + record(noDictionary(2))
        + record(stateRecord(2, 1, 0));
    {
        qvtest::writeFile(path(), good);
        auto const read = CEditData::fromTempFile(item());
        EXPECT_EQ(read->getText(), "text");
        EXPECT_EQ(editstate::historyOf(*read), QStringList({"text"}));
        EXPECT_EQ(read->path, "k");
    }
    // The records in these cases carry a correct CRC, so they do not count as a write cut off,
    // which would be passed over in favour of the state before. Their contents are wrong, or no
    // state follows, and the file is refused even when, as in the cases built on good, a valid
    // state comes earlier.
    struct Case {
        char const* what;
        QByteArray bytes;
    } const cases[] = {
        {"no state at all", Magic + record(run(0, "text"))},
        {"only the magic", Magic},
        {"a snapshot naming a run not before it", Magic + record(snapshot(1, 0)) + record(run(0, "text"))},
        {"an id used twice", Magic + record(run(0, "a")) + record(run(0, "b"))},
        {"a state naming a dictionary not before it",
         Magic + record(run(0, "text")) + record(snapshot(1, 0)) + record(stateRecord(2, 1, 0))},
        {"a state naming a snapshot not before it",
         Magic + record(run(0, "text")) + record(noDictionary(2)) + record(stateRecord(2, 1, 0))},
        {"a record of no known kind", good + record(Bytes().u8(9).u32(7))},
        {"a record holding more than its fields", good + record(noDictionary(5).u8(0))},
        {"a run naming more lines than it holds", Magic + record(Bytes().u8(1).u32(0).u32(3).raw("a\nb"))},
        {"a run naming fewer lines than it holds", Magic + record(Bytes().u8(1).u32(0).u32(1).raw("a\nb"))},
        {"a run of no lines holding text", Magic + record(Bytes().u8(1).u32(0).u32(0).raw("a"))},
        {"a run cut short", Magic + record(Bytes().u8(1).u32(0).u16(1))},
        {"a text without lines",
         Magic + record(Bytes().u8(1).u32(0).u32(0)) + record(snapshot(1, 0)) + record(noDictionary(2))
             + record(stateRecord(2, 1, 0))},
        {"a damaged dictionary",
         Magic + record(run(0, "text")) + record(snapshot(1, 0)) + record(Bytes().u8(3).u32(2).u8(1).i32(1))
             + record(stateRecord(2, 1, 0))},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::writeFile(path(), c.bytes);
        EXPECT_THROW(CEditData::fromTempFile(item()), ravik::UnsupportedFormatException);
    }
}

} // namespace

/*
 * Checks how an editor document goes to its recovery file and comes back. The tests write a
 * document with storeTemporary, or build bytes by hand in the earlier layout, read the file with
 * CEditData::fromTempFile and compare what it holds. Others look at what makes a document write at
 * all, at a write that fails midway, and at how recoveryFile turns a key into a file name. A
 * document writes to the file that its tmpFolder names, so that has to be set before storing.
 */
#include "designer/codeeditor/CEditData.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/designer/codeeditor/RecoveryBytes.h"
#include "tests/support/qt/QtTest.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using editstate::dictText;
using editstate::parseDict;
using recoverybytes::Bytes;

class RecoveryFileTest : public ::testing::Test {
protected:
    std::shared_ptr<ravik::FolderItem> folder() const { return std::make_shared<ravik::FolderItem>(dir.path()); }
    std::shared_ptr<ravik::FolderItem> item(QString const& name) const
    {
        return std::make_shared<ravik::FolderItem>(dir.filePath(name));
    }
    std::shared_ptr<ravik::FolderItem> fileWith(QByteArray const& bytes, QString const& name = "doc.tmp") const
    {
        qvtest::writeFile(dir.filePath(name), bytes);
        return item(name);
    }
    // Hidden and system files are listed too, so a temporary file left beside the recovery file
    // shows up whatever its name.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir dir;
};

// A small document: key "k", snapshots "" and "ab" at position 2, text
// "ab", code, unchanged, and a dictionary with a gathered name and a level.
std::shared_ptr<CEditData> smallDocument()
{
    auto document = std::make_shared<CEditData>();
    document->path = "k";
    // setText keeps the new document's empty snapshot in the history and adds "ab" after it, which
    // gives position 2, counted from one.
    document->setText("ab");
    document->AutoDict = parseDict(R"({"x":"*","lvl":{"y":""}})");
    return document;
}

// That document's file in the earlier layout, which held the whole state
// once.
QByteArray const SmallFile = QByteArray::fromHex(
    "0100000000000000" "6b"                           // key
    "02000000" "02000000"                             // two snapshots, position 2
    "0000000000000000"                                // ""
    "0200000000000000" "6162"                         // "ab"
    "0200000000000000" "6162"                         // text "ab"
    "01" "00"                                         // isCode, isChanged
    "feffffff"                                        // two entries
    "0100" "78" "01000000" "2a"                       // x = "*"
    "0300" "6c766c" "ffffffff" "0100" "79" "00000000" // lvl = {y = ""}
);

TEST_F(RecoveryFileTest, AFileOfTheEarlierLayoutReadsBackAndItsFirstWriteReplacesIt)
{
    auto const file = fileWith(SmallFile, "k.tmp");
    auto const read = CEditData::fromTempFile(file);
    EXPECT_EQ(read->path, "k");
    EXPECT_EQ(editstate::historyOf(*read), QStringList({"", "ab"}));
    EXPECT_EQ(read->HistoryPosition, 2);
    EXPECT_EQ(read->getText(), "ab");
    EXPECT_TRUE(read->isCode);
    EXPECT_FALSE(read->isChanged);
    EXPECT_EQ(dictText(read->AutoDict), R"({"x":"*","lvl":{"y":""}})");

    // Written again, the file takes the journal's layout and holds the same.
    read->storeTemporary();
    EXPECT_NE(qvtest::readFile(dir.filePath("k.tmp")), SmallFile);
    auto const again = CEditData::fromTempFile(file);
    EXPECT_EQ(editstate::historyOf(*again), QStringList({"", "ab"}));
    EXPECT_EQ(again->HistoryPosition, 2);
    EXPECT_EQ(dictText(again->AutoDict), R"({"x":"*","lvl":{"y":""}})");
    EXPECT_EQ(entries(), QStringList({"k.tmp"}));
}

TEST_F(RecoveryFileTest, ADocumentReadsBackWhole)
{
    QString const key = QString::fromUtf8("Gerät/🔧 onReceive");
    QString const wide = QString::fromUtf8("ä\nß🔧");
    CEditData document;
    document.path = key;
    // Position 2 counts from one and means the snapshot "α", with one more left to redo. The text
    // set next equals it; were it different, reading would cut the history there and add the text
    // as a snapshot.
    editstate::loadHistory(document, {"", QString::fromUtf8("α"), wide}, 2);
    document.CurrentText = LineStore::fromText(QString::fromUtf8("α"));
    document.isCode = false;
    document.isChanged = true;
    document.AutoDict = parseDict(QString::fromUtf8(
        R"J({"zähler":"*","drv":{"mqtt":{"publish(topic,payload)":""},"leer":{}},"for":"(x) {\n};"})J"));
    document.AutoDict->Value("answer", 42);
    document.tmpFolder = CEditData::recoveryFile(folder(), key);
    ASSERT_NE(document.tmpFolder, nullptr);
    document.storeTemporary();

    auto const read = CEditData::fromTempFile(document.tmpFolder);
    EXPECT_EQ(read->path, key);
    EXPECT_EQ(editstate::historyOf(*read), QStringList({"", QString::fromUtf8("α"), wide}));
    EXPECT_EQ(read->HistoryPosition, 2);
    EXPECT_EQ(read->getText(), QString::fromUtf8("α"));
    EXPECT_FALSE(read->isCode);
    EXPECT_TRUE(read->isChanged);
    EXPECT_EQ(read->tmpFolder, document.tmpFolder);
    // An empty level reads back as an empty text, a number as its text.
    EXPECT_EQ(dictText(read->AutoDict),
              QString::fromUtf8(R"J({"zähler":"*","drv":{"mqtt":{"publish(topic,payload)":""},"leer":""},)J"
                                R"J("for":"(x) {\n};","answer":"42"})J"));
}

TEST_F(RecoveryFileTest, ADocumentWithoutADictionaryOrKeyReadsBackWithAnEmptyOne)
{
    CEditData document;
    document.AutoDict = nullptr;
    document.setText("x");
    document.tmpFolder = item("empty.tmp");
    document.storeTemporary();

    auto const read = CEditData::fromTempFile(document.tmpFolder);
    EXPECT_TRUE(read->path.isEmpty());
    ASSERT_NE(read->AutoDict, nullptr);
    EXPECT_EQ(read->AutoDict->KeyCount(), 0);
    EXPECT_EQ(read->getText(), "x");
}

TEST_F(RecoveryFileTest, FromTempFileRecordsTheTextWhenItIsNotTheCurrentSnapshot)
{
    // Position 1 stands at the empty snapshot while the text is "typed". The reader drops "T",
    // which lies after the position, appends "typed" and moves to position 2. The bytes end after
    // the two flags, which is accepted as an empty dictionary.
    auto const file = fileWith(Bytes().text("k").u32(2).u32(1).text("").text("T").text("typed").u8(1).u8(1).data);
    auto const read = CEditData::fromTempFile(file);
    EXPECT_EQ(editstate::historyOf(*read), QStringList({"", "typed"}));
    EXPECT_EQ(read->HistoryPosition, 2);
    // Nothing is written while the document is read.
    EXPECT_EQ(qvtest::readFile(file->NativePath()).size(), 8 + 1 + 8 + 8 + 8 + 1 + 8 + 5 + 2);
}

TEST_F(RecoveryFileTest, EveryTruncationIsAnErrorExceptTheOneBeforeTheDictionary)
{
    // The dictionary starts with -2, its entry count negated, at byte 47 of 75: 9 for the key, 8
    // for count and position, 18 for the snapshots, 10 for the text and 2 for the flags. A file
    // cut just there is complete up to the dictionary and reads with an empty one; a cut one byte
    // earlier or later has to throw.
    qsizetype const dictionaryStart = SmallFile.indexOf(QByteArray::fromHex("feffffff"));
    for (qsizetype size = 0; size < SmallFile.size(); ++size) {
        SCOPED_TRACE(size);
        auto const file = fileWith(SmallFile.left(size));
        if (size == dictionaryStart) {
            auto const read = CEditData::fromTempFile(file);
            EXPECT_EQ(read->getText(), "ab");
            EXPECT_EQ(dictText(read->AutoDict), "{}");
        } else {
            EXPECT_THROW(CEditData::fromTempFile(file), ravik::UnsupportedFormatException);
        }
    }
    EXPECT_EQ(dictText(CEditData::fromTempFile(fileWith(SmallFile))->AutoDict), R"({"x":"*","lvl":{"y":""}})");
}

TEST_F(RecoveryFileTest, DamagedCountsLengthsAndNestingAreErrors)
{
    // A complete document up to the flags. Its text equals the snapshot at position 1, so in the
    // cases built on it the dictionary alone is at fault.
    auto head = [] { return Bytes().text("k").u32(1).u32(1).text("t").text("t").u8(1).u8(0); };
    // Each level takes 7 bytes, so 700,000 bytes ask for 100,000 levels. A reader that recursed
    // without a limit would use stack for each of them.
    Bytes deep = head();
    for (int level = 0; level < 100000; ++level)
        deep.i32(-1).u16(1).raw("a");
    // The loop runs 66 times: the top dictionary and 65 levels below it. The closing zero gives
    // the last key an empty value, so nothing but the depth is wrong; 64 levels below the top are
    // still accepted in the next test.
    Bytes atLimit = head();
    for (int level = 0; level <= 65; ++level)
        atLimit.i32(-1).u16(1).raw("a");
    atLimit.i32(0);
    // The extreme numbers matter for their arithmetic: 2^64 - 1 becomes -1 when cast to a signed
    // 64-bit size, and INT32_MIN has no positive counterpart in 32 bits, so an entry count taken
    // by negating it would overflow.
    struct Case {
        char const* what;
        QByteArray bytes;
    } const cases[] = {
        {"a key length of 2^64 - 1", Bytes().u64(~std::uint64_t(0)).raw("k").data},
        {"a key length of 2^62", Bytes().u64(std::uint64_t(1) << 62).raw("k").data},
        {"a key length beyond the file", Bytes().u64(100).raw("k").data},
        {"2^32 - 1 snapshots", Bytes().text("k").u32(0xFFFFFFFF).u32(0).text("").data},
        {"a snapshot length of 2^63", Bytes().text("k").u32(1).u32(1).u64(std::uint64_t(1) << 63).data},
        {"a text length beyond the file", Bytes().text("k").u32(1).u32(1).text("t").u64(1 << 30).raw("t").data},
        {"a lowest dictionary header", head().i32(INT32_MIN).data},
        {"a positive dictionary header", head().i32(1).u16(1).raw("a").i32(0).data},
        {"a nested header of the lowest number", head().i32(-1).u16(1).raw("a").i32(INT32_MIN).data},
        {"a completion key longer than the file", head().i32(-1).u16(0xFFFF).raw("abc").i32(0).data},
        {"a value length of 2^31 - 1", head().i32(-1).u16(1).raw("a").i32(INT32_MAX).raw("v").data},
        {"bytes after the dictionary", head().i32(0).u8(0).data},
        {"levels nested 100000 deep", deep.data},
        {"levels nested one deeper than the limit", atLimit.data},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(CEditData::fromTempFile(fileWith(c.bytes)), ravik::UnsupportedFormatException);
    }
}

TEST_F(RecoveryFileTest, DictionariesAsDeepAsTheLimitAllowsWriteAndReadBack)
{
    // Hangs the given number of dictionaries one inside the other under the key "a", below a top
    // one, and puts the entry "end" in the deepest. nest(64) thus makes 65 dictionaries.
    auto nest = [](int levels) {
        auto top = std::make_shared<ravik::Dictionary>();
        auto level = top;
        for (int i = 0; i < levels; ++i) {
            auto next = std::make_shared<ravik::Dictionary>();
            level->Value("a", next);
            level = next;
        }
        level->Value("end", "*");
        return top;
    };
    // Counts the levels below the top and stops where "a" is missing or no longer a dictionary, so
    // a level read back as an empty text does not count.
    auto depthOf = [](std::shared_ptr<ravik::Dictionary> dict) {
        int depth = 0;
        while (dict->HasKey("a") && dict->Value("a").IsA<ravik::Dictionary>()) {
            dict = dict->Value("a").ObjectValue<ravik::Dictionary>();
            ++depth;
        }
        return depth;
    };
    // The writer leaves out what lies deeper than a reader takes: the
    // level that would be too deep, whose parent then reads back as an
    // empty text.
    for (auto const& [levels, kept] : {std::pair(64, 64), std::pair(200, 63)}) {
        // With 200 levels the 65th is left out. The 64th has no other entry, so it is written as
        // an empty level and comes back as an empty text, which leaves 63. With 64 levels the
        // deepest still holds "end", and all 64 return.
        SCOPED_TRACE(levels);
        CEditData document;
        document.AutoDict = nest(levels);
        document.tmpFolder = item("deep.tmp");
        document.storeTemporary();
        auto const read = CEditData::fromTempFile(document.tmpFolder);
        EXPECT_EQ(depthOf(read->AutoDict), kept);
    }
}

// A 16-bit length cannot describe them: written, they would corrupt the file.
TEST_F(RecoveryFileTest, CompletionKeysLongerThan65535BytesAreLeftOut)
{
    QString const longest(65535, QLatin1Char('k'));
    CEditData document;
    document.AutoDict->Value("first", "*");
    document.AutoDict->Value(QString(65536, QLatin1Char('k')), "*");
    // The limit counts UTF-8 bytes, not characters: 32768 characters of two bytes each make 65536,
    // one too many.
    document.AutoDict->Value(QString(32768, QChar(0xE9)), "*");
    document.AutoDict->Value(longest, "*");
    // An entry after the skipped ones shows whether the entry count and the bytes behind it still
    // agree.
    document.AutoDict->Value("last", "*");
    document.tmpFolder = item("keys.tmp");
    document.storeTemporary();
    auto const read = CEditData::fromTempFile(document.tmpFolder);
    EXPECT_EQ(read->AutoDict->KeyCount(), 3);
    EXPECT_TRUE(read->AutoDict->HasKey("first"));
    EXPECT_TRUE(read->AutoDict->HasKey(longest));
    EXPECT_TRUE(read->AutoDict->HasKey("last"));
}

// The literal reader keeps a position beyond its snapshots, and the next
// undo reads outside them.
TEST_F(RecoveryFileTest, AHistoryPositionBeyondTheSnapshotsIsClamped)
{
    auto const file = fileWith(Bytes().text("k").u32(2).u32(1000).text("").text("T").text("T").u8(1).u8(0).data);
    auto const read = CEditData::fromTempFile(file);
    EXPECT_EQ(editstate::historyOf(*read), QStringList({"", "T"}));
    EXPECT_EQ(read->HistoryPosition, 2);
    read->undo();
    EXPECT_EQ(read->getText(), "");
}

TEST_F(RecoveryFileTest, OnlyARecordedSnapshotWritesTheFile)
{
    CEditData document;
    document.tmpFolder = item("doc.tmp");
    document.updateHistory(200);
    EXPECT_FALSE(document.tmpFolder->Exists());
    document.insertText("a");
    document.updateHistory(200);
    EXPECT_TRUE(document.tmpFolder->Exists());
    // Removing the file makes a further write visible, as it would bring the file back.
    document.tmpFolder->Remove();
    document.updateHistory(200);
    EXPECT_FALSE(document.tmpFolder->Exists());
    // Undo and redo restore without writing.
    document.undo();
    EXPECT_FALSE(document.tmpFolder->Exists());
}

TEST_F(RecoveryFileTest, AWriteThatFailsHalfWayLeavesTheOldFileAndNoTemporaryFile)
{
    auto document = smallDocument();
    document->tmpFolder = item("k.tmp");
    document->storeTemporary();
    QByteArray const written = qvtest::readFile(dir.filePath("k.tmp"));
    // A value with no text form stops the writer in the dictionary.
    document->AutoDict->Value("object", std::make_shared<ravik::FolderItem>("/"));
    // The text has to differ from the last snapshot, or updateHistory would record nothing and
    // never reach the writer.
    document->CurrentText = LineStore::fromText("changed");
    EXPECT_THROW(document->updateHistory(200), ravik::RuntimeException);
    EXPECT_EQ(qvtest::readFile(dir.filePath("k.tmp")), written);
    EXPECT_EQ(entries(), QStringList({"k.tmp"}));
}

// Keys come from outside: a name made of one may not leave the folder,
// hide, or clash with another key's file.
TEST_F(RecoveryFileTest, KeysThatAreNoPlainFileNameAreEncodedIntoOneSafeName)
{
    // These keys become the name as they are. The longest has 251 bytes, which with ".tmp" makes
    // 255, and a percent sign is allowed inside but not at the front, where it marks an encoded
    // name.
    QStringList const plain = {"onReceive", QString::fromUtf8("Gerät 2"), "lab_lamp.onSend", "a%b", "x.tmp",
                               QString(251, QLatin1Char('p'))};
    // One byte more, 252, no longer fits, nor do 200 characters of two bytes each. "%41" is
    // encoded as well, because left alone it could look like the encoded form of some other key.
    QStringList const unsafe = {"a/b",
                                "..",
                                "../../etc/passwd",
                                ".hidden",
                                "/abs/path.bas",
                                "%41",
                                "",
                                QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                                QString(252, QLatin1Char('p')),
                                QString(200, QChar(0xFC))};
    QSet<QString> names;
    for (QString const& key : plain + unsafe) {
        SCOPED_TRACE(key.left(20).toStdString());
        auto const file = CEditData::recoveryFile(folder(), key);
        ASSERT_NE(file, nullptr);
        QString const name = file->Name();
        // The parent is compared with the folder because a key holding a slash or ".." could
        // otherwise name a place outside it.
        EXPECT_EQ(file->Parent()->NativePath(), dir.path());
        EXPECT_TRUE(name.endsWith(".tmp"));
        EXPECT_LE(name.toUtf8().size(), 255);
        if (plain.contains(key))
            EXPECT_EQ(name, key + ".tmp");
        else
            EXPECT_TRUE(name.startsWith('%'));
        names.insert(name);

        CEditData document;
        document.path = key;
        document.tmpFolder = file;
        document.storeTemporary();
        EXPECT_EQ(CEditData::fromTempFile(file)->path, key);
    }
    // Sixteen keys have to give sixteen names and, on disk, sixteen files; a clash would let one
    // document overwrite another's recovery.
    EXPECT_EQ(names.size(), plain.size() + unsafe.size());
    EXPECT_EQ(entries().size(), names.size());
    EXPECT_EQ(CEditData::recoveryFile(nullptr, "k"), nullptr);
}

TEST_F(RecoveryFileTest, AFileThatCannotBeReadIsAnIOError)
{
    // A missing file throws another type than one whose contents are damaged, so a caller can tell
    // the two apart.
    EXPECT_THROW(CEditData::fromTempFile(item("missing.tmp")), ravik::IOException);
    EXPECT_THROW(CEditData::fromTempFile(nullptr), ravik::NilObjectException);
}

} // namespace

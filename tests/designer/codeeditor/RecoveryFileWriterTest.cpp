// The recovery writer: files written off the calling thread from copies of
// a document's state, the newest state of a file winning, writes at once
// after what is going on, and files forgotten before they are removed.
#include "designer/codeeditor/CEditData.h"
#include "designer/codeeditor/RecoveryFileWriter.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/FolderItem.h"
#include "tests/designer/codeeditor/EditState.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tag stands in every line, so a file that mixed the lines of two states would not compare
// equal to either.
QString numbered(int lines, QString const& tag)
{
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("%1 line %2 with some words in it").arg(tag).arg(i);
    return text.join(QLatin1Char('\n'));
}

class RecoveryFileWriterTest : public ::testing::Test {
protected:
    QString file(QString const& name) const { return dir.filePath(name); }

    // The document comes without a recoveryWriter; a test hands it the writer afterwards.
    std::shared_ptr<CEditData> document(QString const& name, QString const& text)
    {
        auto made = std::make_shared<CEditData>();
        made->path = name;
        made->setText(text);
        made->tmpFolder = std::make_shared<ravik::FolderItem>(file(name + ".tmp"));
        return made;
    }

    std::shared_ptr<CEditData> readBack(QString const& name) const
    {
        return CEditData::fromTempFile(std::make_shared<ravik::FolderItem>(file(name + ".tmp")));
    }

    QTemporaryDir dir;
};

TEST_F(RecoveryFileWriterTest, TheFileHoldsTheStateAsHandedInWhateverTheDocumentDoesNext)
{
    auto const writer = std::make_shared<RecoveryFileWriter>();
    std::shared_ptr<CEditData> const doc = document("big", numbered(3000, "first"));
    doc->AutoDict = editstate::parseDict(R"J({"a":{"b":"*"},"c":"(x)"})J");
    doc->recoveryWriter = writer;
    for (int i = 0; i < 20; ++i) {
        doc->EditLine = i * 100;
        doc->EditPosition = 0;
        doc->insertText(QStringLiteral("edit %1 ").arg(i));
        doc->updateHistory(200);
    }
    // Taken before the edits below, these two are what the file has to hold.
    QString const handedIn = doc->getText();
    QStringList const history = editstate::historyOf(*doc);
    doc->storeTemporaryLater();
    // The document goes on changing, its lines in place, while the file is
    // written.
    for (int i = 0; i < 3000; i += 7) {
        doc->EditLine = i;
        doc->EditPosition = 0;
        doc->insertText(QStringLiteral("later "));
    }
    // This changes the very dictionary that the document holds, so the state handed in must have
    // its own picture of the names: "d" may not turn up in the file.
    doc->AutoDict->Value("d", "*");
    writer->finish();
    std::shared_ptr<CEditData> const back = readBack("big");
    EXPECT_EQ(back->getText(), handedIn);
    // Just the front is compared, as many snapshots as were handed in, because reading can append
    // the text as one more.
    EXPECT_EQ(editstate::historyOf(*back).mid(0, history.size()), history);
    EXPECT_EQ(editstate::dictText(back->AutoDict), R"J({"a":{"b":"*"},"c":"(x)"})J");
}

TEST_F(RecoveryFileWriterTest, TheNewestStateOfAFileWinsAndAWriteAtOnceComesLast)
{
    auto const writer = std::make_shared<RecoveryFileWriter>();
    std::shared_ptr<CEditData> const doc = document("doc", numbered(2000, "v0"));
    doc->recoveryWriter = writer;
    for (int v = 1; v <= 30; ++v) {
        doc->setText(numbered(2000, QStringLiteral("v%1").arg(v)));
        doc->storeTemporaryLater();
    }
    // Versions in between may be skipped, so nothing is checked before finish has returned, and
    // then the last one has to be there.
    writer->finish();
    EXPECT_EQ(readBack("doc")->getText(), numbered(2000, "v30"));

    // A write at once follows what is under way and drops what waits.
    doc->setText(numbered(2000, "waiting"));
    doc->storeTemporaryLater();
    doc->setText(QStringLiteral("at once"));
    // The write at once has reached the file when the call returns, so it is read without finish.
    // The second read, after finish, would show the "waiting" state if that had been written late.
    doc->storeTemporary();
    EXPECT_EQ(readBack("doc")->getText(), "at once");
    writer->finish();
    EXPECT_EQ(readBack("doc")->getText(), "at once");
}

TEST_F(RecoveryFileWriterTest, AForgottenFileIsNotWrittenAgain)
{
    auto writer = std::make_shared<RecoveryFileWriter>();
    std::shared_ptr<CEditData> const doc = document("gone", numbered(2000, "a"));
    doc->recoveryWriter = writer;
    for (int v = 0; v < 5; ++v) {
        doc->setText(numbered(2000, QString::number(v)));
        doc->storeTemporaryLater();
    }
    // forget comes before the removal: in the other order a state still waiting, or a write under
    // way, could bring the file back after it was removed.
    writer->forget(doc->tmpFolder->NativePath());
    QFile::remove(file("gone.tmp"));
    writer->finish();
    EXPECT_FALSE(QFile::exists(file("gone.tmp")));

    // What waits for other files is written before the writer stops.
    std::shared_ptr<CEditData> const kept = document("kept", QStringLiteral("kept text"));
    kept->recoveryWriter = writer;
    kept->storeTemporaryLater();
    doc->recoveryWriter.reset();
    kept->recoveryWriter.reset();
    // Both documents shared ownership of the writer, so it ends with this last reference. No
    // finish is called for "kept"; the read below relies on the writer's end to see the waiting
    // write through.
    writer.reset();
    EXPECT_EQ(readBack("kept")->getText(), "kept text");
}

} // namespace

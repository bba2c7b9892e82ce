// LED design files in the running application: Save and Open, the files
// Open refuses, the question before unsaved changes are dropped, and the
// last work file opening again with the designer.

#include "tests/designer/leddesign/LedBuilders.h"
#include "tests/designer/leddesign/LedDesignerTestSupport.h"
#include "tests/designer/messagepage/MessageBoxAnswer.h"

#include "designer/core/Globals.h"
#include "designer/leddesign/LedDocument.h"
#include "designer/prefs/CPrefs.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/JSONItem.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A missing or unreadable file gives the same empty array as an empty file, so a caller has to
// check the content before drawing conclusions from it.
QByteArray contentOf(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ASSERT in a helper leaves only the helper, so the calling test runs on after a failed write;
// gtest also requires such a helper to return void.
void writeFile(QString const& path, QByteArray const& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Write takes a shared pointer, but callers hold a reference. The aliasing constructor with an
// empty owner makes a pointer to the project that owns nothing, so releasing it does not delete
// the design. The project must outlive the call.
QString documentOf(CNeoProject& project)
{
    return LedDocument::Write(std::shared_ptr<CNeoProject>(std::shared_ptr<CNeoProject>{}, &project))->ToString();
}

} // namespace

class LedFilesTest : public LedDesignerAppTest {
protected:
    // This only builds a path inside the test's temporary folder; no file exists there until
    // something writes it.
    std::shared_ptr<ravik::FolderItem> fileNamed(QString const& name) const
    {
        return std::make_shared<ravik::FolderItem>(dir.filePath(name));
    }
    // Paints a cell into the first layer of frame 1 (a change to save).
    void paint()
    {
        layer(1, 0).gridPixel->Cell(paintedCell(0, 0, 0xFF0000, 0));
    }
    // Whether a message box from the request at `from` on says the text.
    static bool messageShown(QString const& text, std::size_t from)
    {
        // Callers pass the number of requests made before their own step. Without that start, a
        // text such as "could not be opened" from an earlier case would satisfy a later one.
        auto const& requests = ravik::Dialogs::Requests();
        for (std::size_t i = from; i < requests.size(); ++i)
            if (requests[i].kind == ravik::DialogRequest::Kind::Message && requests[i].text.contains(text))
                return true;
        return false;
    }

    QTemporaryDir dir;
};

TEST_F(LedFilesTest, SaveWritesOneLineThatOpensAsTheSameDesign)
{
    ASSERT_TRUE(started);
    open();
    paint();
    std::int64_t const version = design().version;
    auto const file = fileNamed(QStringLiteral("myDesign.picx"));
    // The answer is queued before the command, because the file dialog is answered while FileSave
    // is still running.
    ravik::Dialogs::QueueFileAnswer(file);
    EXPECT_TRUE(choose(*led, QStringLiteral("FileSave")));
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    // Save without a file stamps once, Save As once more.
    EXPECT_EQ(design().version, version + 2);
    QByteArray const bytes = contentOf(file->NativePath());
    // Together the two checks place the one line break at the very end. It is trimmed before the
    // comparison, since the document text itself has none.
    ASSERT_TRUE(bytes.endsWith('\n'));
    EXPECT_EQ(bytes.count('\n'), 1);
    QString const saved = documentOf(design());
    EXPECT_EQ(QString::fromUtf8(bytes).trimmed(), saved);
    EXPECT_FALSE(led->HasUnsavedChanges());

    // The new design has to differ from the saved one; otherwise an Open that did nothing would
    // still pass the comparison after it.
    led->Cmd_DesignNew();
    EXPECT_NE(documentOf(design()), saved);
    led->Cmd_DesignOpen(file);
    EXPECT_EQ(documentOf(design()), saved);
    EXPECT_EQ(led->Title(), QStringLiteral("myDesign.picx"));
    EXPECT_EQ(led->pFile->NativePath(), file->NativePath());
}

TEST_F(LedFilesTest, ARefusedFileLeavesDesignFileAndTitle)
{
    ASSERT_TRUE(started);
    open();
    auto const good = fileNamed(QStringLiteral("good.picx"));
    ASSERT_TRUE(led->WriteDesign(good));
    led->Cmd_DesignOpen(good);
    // The painted cell sets the shown design apart from a blank one, so a refused Open that left
    // an empty design behind would fail the comparison in the loop. Writing it again brings
    // good.picx level with the window.
    paint();
    ASSERT_TRUE(led->WriteDesign(good));
    QString const shown = documentOf(design());

    // Only the number is changed in an otherwise valid 2 by 2 document. The replacement relies on
    // the writer putting no space after the colon; without a match the file would open and this
    // case would fail.
    QString const tooMany = LedDocument::Write(ledtest::project(2, 2))->ToString().replace(QStringLiteral("\"rowCount\":2"), QStringLiteral("\"rowCount\":100000"));
    struct Case {
        char const* what;
        QByteArray content; // nothing written for a missing file
        char const* told;
    };
    Case const cases[] = {
        {"missing", {}, "could not be opened"},
        {"not JSON", "{not json", "no valid JSON"},
        {"a page design", R"({"type":"CPageProject","value":{}})", "\"CPageProject\", not an LED design"},
        {"a damaged grid",
         R"({"type":"CNeoProject","value":{"arrayFrames":[{"type":"CFrame","value":{"arrayLayers":[5]}}]}})",
         "could not be opened"},
        {"sizes past the limits", tooMany.toUtf8(), "could not be opened"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Spaces become underscores, so "not JSON" is stored as not_JSON.picx and each case has a
        // file of its own.
        auto const file = fileNamed(QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('_')) + ".picx");
        if (!c.content.isEmpty())
            writeFile(file->NativePath(), c.content);
        std::size_t const from = ravik::Dialogs::Requests().size();
        led->Cmd_DesignOpen(file);
        EXPECT_TRUE(messageShown(QString::fromLatin1(c.told), from));
        EXPECT_EQ(documentOf(design()), shown);
        EXPECT_EQ(led->pFile->NativePath(), good->NativePath());
        EXPECT_EQ(led->Title(), QStringLiteral("good.picx"));
    }
}

TEST_F(LedFilesTest, UnsavedChangesAreAskedAboutBeforeNew)
{
    ASSERT_TRUE(started);
    open();
    auto const file = fileNamed(QStringLiteral("kept.picx"));
    // Writing and then opening gives the design a file, which is the name the question has to
    // mention.
    ASSERT_TRUE(led->WriteDesign(file));
    led->Cmd_DesignOpen(file);

    paint();
    QString const changed = documentOf(design());
    QString seen;
    answerMessageBox(QStringLiteral("Cancel"), &seen);
    led->Cmd_DesignNew();
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    EXPECT_TRUE(seen.contains(QStringLiteral("kept.picx")));
    EXPECT_EQ(documentOf(design()), changed);

    // No file answer is queued: the design already belongs to kept.picx, so Save writes there and
    // New then goes on to drop the file.
    answerMessageBox(QStringLiteral("Save"));
    led->Cmd_DesignNew();
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    EXPECT_EQ(led->pFile, nullptr);
    // The file is read apart from the window, at frame 1 and layer 0 where paint() put its cell,
    // so this checks what reached the disk.
    std::shared_ptr<CNeoProject> const reread = winDesignerPixel::ReadDesign(*file);
    ASSERT_TRUE(reread);
    EXPECT_EQ(cells(*reread->arrayFrames.at(1)->arrayLayers.at(0)->gridPixel), QStringList{QStringLiteral("0,0=ff0000")});

    paint();
    answerMessageBox(QStringLiteral("Discard"));
    led->Cmd_DesignNew();
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    EXPECT_TRUE(cells(*layer(1, 0).gridPixel).isEmpty());
    // Nothing changed since: no question.
    std::size_t const asked = ravik::Dialogs::Requests().size();
    led->Cmd_DesignNew();
    EXPECT_EQ(ravik::Dialogs::Requests().size(), asked);
}

TEST_F(LedFilesTest, TheLastWorkFileOpensAgainWithTheDesignerOnly)
{
    ASSERT_TRUE(started);
    open();
    paint();
    auto const file = fileNamed(QStringLiteral("last.picx"));
    ASSERT_TRUE(led->WriteDesign(file));
    led->Cmd_DesignOpen(file);
    QString const saved = documentOf(design());
    led->Close();
    // The path must be in the preferences by now, because the next open() has no other way to find
    // the file.
    ASSERT_EQ(Globals::Prefs->GetString(winDesignerPixel::LastWorkFileKey, QString()), file->NativePath());

    open();
    EXPECT_EQ(led->Title(), QStringLiteral("last.picx"));
    EXPECT_EQ(documentOf(design()), saved);
    // Designer > Pixel on the open window starts a new design and reopens
    // nothing over it.
    open();
    EXPECT_EQ(led->pFile, nullptr);
    EXPECT_TRUE(cells(*layer(1, 0).gridPixel).isEmpty());
    // A remembered file that is gone is passed over.
    led->Close();
    // The remembered path stays in the preferences while its file disappears, so the designer has
    // to come up empty under its plain title.
    QFile::remove(file->NativePath());
    open();
    EXPECT_EQ(led->pFile, nullptr);
    EXPECT_EQ(led->Title(), winDesignerPixel::WindowTitle);
}

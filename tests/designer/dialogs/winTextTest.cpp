/*
 * Exercises the text window, which is shared through winText::Instance() and filled anew by each
 * Init. File dialogs are answered from a queue that has to be filled before the command that opens
 * them, and closing the window hands its text back in Globals_lib::dState.
 */
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winText.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Dialogs.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QDir>
#include <QFile>

using namespace ravik;

class winTextTest : public qvtest::QtTest {
protected:
    // The file is closed when the local QFile goes out of scope, so the bytes are on hand before
    // the caller opens the returned path.
    QString writeFile(QString const& name, QByteArray const& bytes)
    {
        QFile file(home.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
};

TEST_F(winTextTest, ShowsTheTextAndHandsItBackOnClosing)
{
    auto w = winText::Instance();
    w->Init("lamp_DriverConfig", "{\"speed\": 3}", "json");
    EXPECT_EQ(w->Title(), "lamp_DriverConfig");
    EXPECT_EQ(w->fldText()->Text(), "{\"speed\": 3}");
    w->fldSearch()->Text("speed");
    // Typing in the search field selects the match straight away, with no further key or button.
    EXPECT_EQ(w->fldText()->SelectedText(), "speed");
    QDir().mkpath(qvtest::screenshotFolder() + "/prefs");
    qvtest::screenshot(w->widget(), "prefs/winText");

    // A second use replaces the text of the open window.
    EXPECT_EQ(winText::Instance(), w);
    w->Init("App Log", "not json {", "txt");
    w->fldText()->Text("edited");
    EXPECT_FALSE(w->MenuAction("FileClose"));
    EXPECT_EQ(Globals_lib::dState, "edited");
}

TEST_F(winTextTest, OpenReplacesTheTextAndCancelKeepsIt)
{
    auto w = winText::Instance();
    w->Init("App Log", "before", "txt");
    QString const path = writeFile("log.txt", "line one\nline two");
    Dialogs::QueueFileAnswer(std::make_shared<FolderItem>(path));
    EXPECT_TRUE(w->MenuAction("FileOpen"));
    EXPECT_EQ(w->fldText()->Text(), "line one\nline two");
    ASSERT_TRUE(w->pFile);

    // A null answer stands for a cancelled file dialog: the text stays, but pFile is cleared and
    // no longer names the earlier file.
    Dialogs::QueueFileAnswer(nullptr);
    w->Cmd_OpenText();
    EXPECT_EQ(w->fldText()->Text(), "line one\nline two");
    EXPECT_FALSE(w->pFile);
}

TEST_F(winTextTest, SaveAsSuggestsTitleAndKindAndWritesTheText)
{
    auto w = winText::Instance();
    w->Init("Serial Log", "", "txt");
    // The suggested name takes its ending from the kind given to Init, here txt, while the chosen
    // path decides where the text goes. The content isn't checked against either ending.
    QString const path = home.file("out.json");
    Dialogs::QueueFileAnswer(std::make_shared<FolderItem>(path));
    EXPECT_FALSE(w->MenuAction("FileSaveAs"));
    ASSERT_FALSE(Dialogs::Requests().empty());
    EXPECT_EQ(Dialogs::Requests().back().suggestedName, "Serial Log.txt");
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(qvtest::readFile(path), ""); // an empty text writes an empty file

    w->fldText()->Text("{ not valid json");
    // Saves over the file written above, so the new text must replace the old content.
    Dialogs::QueueFileAnswer(std::make_shared<FolderItem>(path));
    w->Cmd_SaveAs();
    EXPECT_EQ(qvtest::readFile(path), "{ not valid json");
    EXPECT_TRUE(w->MenuAction("FileSave")); // claimed, writes nothing
}

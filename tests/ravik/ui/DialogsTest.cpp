/*
 * Runs dialogs against a script instead of a user. Answers are queued first, the file dialogs take
 * them in the order they were queued, and the dialogs leave a list of requests that is compared at
 * the end. A file dialog that finds the queue empty throws, so an unplanned dialog shows up as an
 * error.
 */
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Dialogs.h"

#include "tests/support/qt/QtTest.h"

using namespace ravik;

class DialogsTest : public qvtest::QtTest {};

TEST_F(DialogsTest, ScriptRecordsRequestsAndGivesQueuedAnswers)
{
    auto chosen = std::make_shared<FolderItem>(home.file("chosen.txt"));
    Dialogs::QueueFileAnswer(chosen);
    // A queued null is an answer too and means cancelled; only a missing answer throws.
    Dialogs::QueueFileAnswer(nullptr);

    // The message box uses up no file answer, so the chosen file is still first for the open
    // dialog.
    MessageBox(QStringLiteral("Hello"));
    EXPECT_EQ(ShowOpenFileDialog(QStringLiteral("text/plain")), chosen);
    SaveFileDialog save;
    save.Title = QStringLiteral("Save As");
    save.SuggestedFileName = QStringLiteral("a.bin");
    save.InitialFolder = std::make_shared<FolderItem>(home.path());
    save.Left = 50;
    save.Top = 60;
    EXPECT_EQ(save.ShowModal(), nullptr); // cancelled

    std::vector<DialogRequest> const& requests = Dialogs::Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, DialogRequest::Kind::Message);
    EXPECT_EQ(requests[0].text, QStringLiteral("Hello"));
    EXPECT_EQ(requests[1].kind, DialogRequest::Kind::OpenFile);
    EXPECT_EQ(requests[1].filter, QStringLiteral("text/plain"));
    EXPECT_EQ(requests[2].kind, DialogRequest::Kind::SaveFile);
    EXPECT_EQ(requests[2].suggestedName, QStringLiteral("a.bin"));
    EXPECT_EQ(requests[2].initialFolder, home.path());
    EXPECT_EQ(requests[2].left, 50);
    EXPECT_EQ(requests[2].top, 60);
}

TEST_F(DialogsTest, FileDialogWithoutAScriptedAnswerFails)
{
    EXPECT_THROW(ShowSaveFileDialog(QString(), QStringLiteral("x")), RuntimeException);
}

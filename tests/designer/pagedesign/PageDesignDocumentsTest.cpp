// Design files through the page designer's commands: saving, reopening
// after a restart, refused files, the unsaved-changes question and saves
// that replace a file whole.

#include "tests/designer/pagedesign/PageDesignerFixture.h"

#include "ravik/ui/Picture.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

// Drives the page designer window through its own commands and checks the outcome in three places:
// the design held in memory, the bytes on disk and the preferences. Dialog and message box answers
// are queued before the command that will ask for them, so the order of those lines matters. A
// design is compared either by pointer, to show that a refused command left the same object in
// place, or by its full document text, to show that nothing was lost on the way. The constant here
// is a small valid Display design without pages, which the refusal cases bend into bad files.
QByteArray const Minimal = R"({"type":"CPageProject","value":{"designerType":"Display","width":320,"height":240,)"
                           R"("widthScreen":320,"heightScreen":240,"pages":[]}})";

} // namespace

// Three saves and a restart in one run: the later steps need the file binding and the preferences
// that the earlier ones left behind.
TEST_F(PageDesignerTest, ASavedDesignReopensInItsModeAfterARestart)
{
    ASSERT_TRUE(designer->Init_DesignerDisplay(QString(), QString()));
    designer->design()->pages[0]->name = QStringLiteral("Main");
    designer->Cmd_PageNew();
    ASSERT_TRUE(designer->HasUnsavedChanges());

    // Save without a file asks for one, proposing the mode's name, and then
    // works on that file.
    QString const path = home.file(QStringLiteral("hall.disp"));
    // A new design has no file, so Save opens the file dialog. The answer has to be waiting by
    // then.
    ravik::Dialogs::QueueFileAnswer(item(path));
    ASSERT_TRUE(designer->Cmd_DesignSave());
    EXPECT_EQ(ravik::Dialogs::Requests().back().suggestedName, "myDesign.disp");
    ASSERT_NE(designer->pFile, nullptr);
    EXPECT_EQ(designer->pFile->NativePath(), path);
    EXPECT_EQ(designer->Title(), "hall.disp");
    EXPECT_EQ(designer->design()->version, 1);
    EXPECT_FALSE(designer->HasUnsavedChanges());
    QString const saved = DesignFile::Text(designer->design());
    QByteArray const bytes = qvtest::readFile(path);
    // The file is the document's text in UTF-8 plus one closing newline. The bytes are kept to
    // prove further down that the first file is not written again.
    EXPECT_EQ(bytes, saved.toUtf8() + '\n');
    EXPECT_FALSE(QFileInfo::exists(DesignFile::PartName(path)));

    // Save As binds the window to the new file: a later Save leaves the
    // first file as it was.
    QString const copy = home.file(QStringLiteral("copy.disp"));
    ravik::Dialogs::QueueFileAnswer(item(copy));
    ASSERT_TRUE(designer->Cmd_DesignSaveAs());
    designer->Cmd_PageNew();
    // With a file bound, Save must not ask. The number of requests before and after the save shows
    // that.
    std::size_t const asked = ravik::Dialogs::Requests().size();
    ASSERT_TRUE(designer->Cmd_DesignSave());
    EXPECT_EQ(ravik::Dialogs::Requests().size(), asked);
    EXPECT_EQ(qvtest::readFile(path), bytes);
    // Three pages: the one a new design starts with, the one added before the first save and the
    // one added after Save As.
    EXPECT_EQ(FromFile(copy)->pages.size(), 3u);

    // Closing keeps the file as the mode's last work; the next run's
    // Display set-up opens it, the very document.
    QString const last = DesignFile::Text(designer->design());
    // The position is set before closing, so the window that opens later can show it came back.
    designer->Left(120);
    designer->Top(90);
    designer->Close();
    qvtest::flushEvents();
    // Reads the preferences file into a new object, so the value checked next must have reached
    // the disk and not just the old object's memory.
    startPreferences();
    EXPECT_EQ(prefs->GetString(QStringLiteral("Display_lastWorkFile"), QString()), copy);
    auto again = ravik::DesktopWindow::Implicit<winDesignerDisplay>();
    // The fixture still holds the closed window, so a different pointer proves a new one. On the
    // old object the checks below could pass without any file being read.
    ASSERT_NE(again, designer);
    ASSERT_TRUE(again->Init_DesignerDisplay(QString(), QString()));
    EXPECT_EQ(DesignFile::Text(again->design()), last);
    EXPECT_EQ(again->Title(), "copy.disp");
    ASSERT_NE(again->pFile, nullptr);
    EXPECT_EQ(again->pFile->NativePath(), copy);
    EXPECT_EQ(again->BoxPages()->SelectedRowIndex(), 0);
    EXPECT_EQ(again->fldInfo()->Text(), "copy.disp, 320x240, 1x, Main");
    EXPECT_EQ(QPoint(again->Left(), again->Top()), QPoint(120, 90));
    EXPECT_FALSE(again->HasUnsavedChanges());

    // New forgets the last work file.
    ASSERT_TRUE(again->Cmd_DesignNew());
    // New unbinds the window as well as clearing the preference. Otherwise the next Save would
    // write the empty design over copy.disp.
    EXPECT_EQ(again->pFile, nullptr);
    EXPECT_EQ(again->Title(), "Display Designer");
    startPreferences();
    // The fallback differs from the expected value, so a missing entry would fail here: the key
    // has to be present and cleared.
    EXPECT_EQ(prefs->GetString(QStringLiteral("Display_lastWorkFile"), QStringLiteral("unset")), QString());
}

TEST_F(PageDesignerTest, AMobileLastWorkFileOpensOnceAndAnOpenedDesignIsTheOneShown)
{
    ASSERT_TRUE(designer->Init_DesignerMobile());
    designer->design()->pages[0]->name = QStringLiteral("Last");
    QString const last = home.file(QStringLiteral("last.mobi"));
    // Writing directly bypasses the window: the design gets no file and still counts as changed.
    // That is why the second set-up below asks its question.
    DesignFile::Write(last, designer->design());
    designer->design()->pages[0]->name = QStringLiteral("Other");
    QString const other = home.file(QStringLiteral("other.mobi"));
    DesignFile::Write(other, designer->design());
    // Set by hand in place of a closed window, so that the next Mobile set-up finds a last work
    // file.
    prefs->SetString(QStringLiteral("Mobile_lastWorkFile"), last);

    std::size_t const boxes = ravik::Dialogs::Requests().size();
    answerMessageBox(QStringLiteral("Discard"));
    ASSERT_TRUE(designer->Init_DesignerMobile());
    EXPECT_EQ(designer->design()->pages[0]->name, "Last");
    EXPECT_EQ(designer->Title(), "last.mobi");

    ravik::Dialogs::QueueFileAnswer(item(other));
    // Without an item the command takes its file from the dialog. The design just loaded is
    // unchanged, so no question comes before it.
    ASSERT_TRUE(designer->Cmd_DesignOpen(nullptr));
    EXPECT_EQ(designer->design()->pages[0]->name, "Other");
    EXPECT_EQ(designer->pFile->NativePath(), other);
    EXPECT_EQ(designer->Title(), "other.mobi");
    EXPECT_DOUBLE_EQ(designer->Pane()->magnify, 1.0);
    // One question (the changed design at the start), one open dialog.
    EXPECT_EQ(ravik::Dialogs::Requests().size(), boxes + 2);
}

TEST_F(PageDesignerTest, FilesThatHoldNoUsableDesignAreRefusedAndNothingChanges)
{
    ASSERT_TRUE(designer->Init_DesignerDisplay(QString(), QString()));
    QString const good = home.file(QStringLiteral("good.disp"));
    qvtest::writeFile(good, Minimal);
    ASSERT_TRUE(designer->Cmd_DesignOpen(item(good)));
    // Kept to compare by pointer: a refused file must leave this very object in place, not an
    // equal copy.
    std::shared_ptr<CPageProject> const shown = designer->design();

    // One byte over the limit, to meet the size check at its edge. The inner block closes the file
    // before the designer tries to open it.
    QString const big = home.file(QStringLiteral("big.disp"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(DesignFile::MaxBytes + 1)); // sparse: no disk is filled
    }
    // A folder with a design's name exists but cannot be read as a file, so it must give the same
    // reason as a missing one.
    QDir(home.path()).mkdir(QStringLiteral("folder.disp"));
    struct Case {
        char const* name;
        QByteArray content; // empty: the file is made above or not at all
        char const* reason;
    };
    QByteArray sizes = Minimal;
    // Just the design's width changes: the quote after the word keeps "widthScreen" from matching.
    // 9000 lies above the upper bound of 8192.
    sizes.replace("\"width\":320", "\"width\":9000");
    // The rows go from files that cannot be read, through text that is not JSON, to JSON with the
    // wrong content. The cut at 40 bytes ends inside the key "designerType". The bad page is an
    // element, a known type in a place where a page belongs.
    Case const cases[] = {
        {"missing.disp", {}, "could not be opened"},
        {"folder.disp", {}, "could not be opened"},
        {"big.disp", {}, "more than the 512 MB"},
        {"text.disp", "this is no JSON", "no valid JSON"},
        {"truncated.disp", Minimal.left(40), "no valid JSON"},
        {"array.disp", "[1,2]", "no page design"},
        {"led.disp", R"({"type":"CNeoProject","value":{}})", "holds a \"CNeoProject\""},
        {"unknown.disp", R"({"type":"Nonsense","value":{}})", "holds a \"Nonsense\""},
        {"badpage.disp",
         R"({"type":"CPageProject","value":{"pages":[{"type":"CPageElement","value":{}}]}})", "damaged"},
        {"sizes.disp", sizes, "outside 0 to 8192"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QString const path = home.file(QLatin1String(c.name));
        // The first three rows have no content and are skipped here. Writing them would create the
        // missing file and replace the oversized one.
        if (!c.content.isEmpty())
            qvtest::writeFile(path, c.content);
        EXPECT_FALSE(designer->Cmd_DesignOpen(item(path)));
        QString const message = lastRequestText();
        EXPECT_TRUE(message.contains(QLatin1String(c.name))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
        // Design, file and title are checked together, because a refusal halfway through opening
        // could leave the old design bound to the new file.
        EXPECT_EQ(designer->design(), shown);
        EXPECT_EQ(designer->pFile->NativePath(), good);
        EXPECT_EQ(designer->Title(), "good.disp");
    }

    // A cancelled open dialog changes nothing either.
    ravik::Dialogs::QueueFileAnswer(nullptr);
    EXPECT_FALSE(designer->Cmd_DesignOpen(nullptr));
    EXPECT_EQ(designer->design(), shown);
    EXPECT_EQ(designer->pFile->NativePath(), good);

    // A design of no known type takes the mode it opens in.
    QByteArray odd = Minimal;
    odd.replace("\"Display\"", "\"Wall\"");
    QString const wall = home.file(QStringLiteral("wall.disp"));
    qvtest::writeFile(wall, odd);
    ASSERT_TRUE(designer->Cmd_DesignOpen(item(wall)));
    EXPECT_EQ(designer->mode(), "Display");
    ravik::Dialogs::QueueFileAnswer(item(home.file(QStringLiteral("wall2.disp"))));
    // Saving must also work after the unknown type was replaced by the window's mode.
    EXPECT_TRUE(designer->Cmd_DesignSaveAs());
}

TEST_F(PageDesignerTest, AChangedDesignIsNotReplacedOrClosedWithoutTheQuestion)
{
    ASSERT_TRUE(designer->Init_DesignerDashboard());
    std::shared_ptr<CPageProject> const first = designer->design();
    // Adding a page is the change used throughout: it marks the design unsaved and can be counted
    // later.
    auto change = [this] { designer->Cmd_PageNew(); };
    change();

    // Cancel keeps everything; each way of replacing or closing asks.
    struct Way {
        // Each way returns true when it went through. For the two closing ways that is whether the
        // window ended up closed, so false means the design was kept in all five.
        char const* what;
        std::function<bool()> run;
    };
    std::vector<Way> const ways = {
        {"New", [this] { return designer->Cmd_DesignNew(); }},
        {"Open", [this] { return designer->Cmd_DesignOpen(nullptr); }},
        {"a mode", [this] { return designer->Init_DesignerDisplay(QString(), QString()); }},
        {"closing", [this] {
             designer->widget()->close();
             return designer->IsClosed();
         }},
        {"File > Close", [this] {
             designer->MenuAction(QStringLiteral("FileClose"));
             return designer->IsClosed();
         }},
    };
    // One change serves all the ways, since Cancel must leave the design both in place and unsaved
    // for the next one.
    for (Way const& way : ways) {
        SCOPED_TRACE(way.what);
        QString asked;
        answerMessageBox(QStringLiteral("Cancel"), &asked);
        EXPECT_FALSE(way.run());
        EXPECT_EQ(asked, "Save the changes to the design?");
        EXPECT_EQ(designer->design(), first);
        EXPECT_TRUE(designer->HasUnsavedChanges());
    }
    // Quitting is refused while the user keeps the design.
    answerMessageBox(QStringLiteral("Cancel"));
    // Here true stands for the quit being held back, the reverse of the ways above.
    EXPECT_TRUE(designer->MenuAction(QStringLiteral("FileQuit")));

    // Discard drops the changes.
    answerMessageBox(QStringLiteral("Discard"));
    ASSERT_TRUE(designer->Init_DesignerDisplay(QString(), QString()));
    // The first design is still held by this test, so its address cannot be reused and the
    // comparison is reliable.
    EXPECT_NE(designer->design(), first);
    EXPECT_EQ(designer->mode(), "Display");

    // Save stores them first; a save cancelled in its dialog keeps the
    // design.
    change();
    answerMessageBox(QStringLiteral("Save"));
    // Two answers for one command: Save in the question, then a cancelled file dialog, since this
    // design has no file yet. New must then give up as well, leaving both pages.
    ravik::Dialogs::QueueFileAnswer(nullptr);
    EXPECT_FALSE(designer->Cmd_DesignNew());
    EXPECT_EQ(designer->design()->pages.size(), 2u);
    QString const path = home.file(QStringLiteral("kept.disp"));
    answerMessageBox(QStringLiteral("Save"));
    ravik::Dialogs::QueueFileAnswer(item(path));
    ASSERT_TRUE(designer->Cmd_DesignNew());
    EXPECT_EQ(designer->design()->pages.size(), 1u);
    // The file holds the two pages from before New, while the window shows a fresh design with
    // one. The save therefore ran before the replacement.
    EXPECT_EQ(FromFile(path)->pages.size(), 2u);

    // Nothing changed: nothing is asked.
    ASSERT_TRUE(designer->Init_DesignerMobile());
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
}

TEST_F(PageDesignerTest, ASaveReplacesTheFileWholeOrLeavesItAndTellsWhy)
{
    ASSERT_TRUE(designer->Init_DesignerDisplay(QString(), QString()));
    QString const path = home.file(QStringLiteral("room.disp"));
    ravik::Dialogs::QueueFileAnswer(item(path));
    ASSERT_TRUE(designer->Cmd_DesignSaveAs());

    // What a save cut short leaves beside the file is replaced by the next.
    qvtest::writeFile(DesignFile::PartName(path), "half a docu");
    designer->Cmd_PageNew();
    ASSERT_TRUE(designer->Cmd_DesignSave());
    EXPECT_FALSE(QFileInfo::exists(DesignFile::PartName(path)));
    EXPECT_EQ(FromFile(path)->pages.size(), 2u);

    // A folder that takes no files: the message names the file and the
    // reason, the old document stays whole, the design stays unsaved.
    QString const lockedDir = home.file(QStringLiteral("locked"));
    QDir(home.path()).mkdir(QStringLiteral("locked"));
    QString const lockedFile = lockedDir + QStringLiteral("/room.disp");
    // Written before the folder is locked, as no file can be created there afterwards.
    DesignFile::Write(lockedFile, designer->design());
    QByteArray const kept = qvtest::readFile(lockedFile);
    qvtest::Unchangeable const locked(lockedDir);
    // Skipping leaves the test at this point; the checks on the leftover part file have already
    // run.
    if (!locked.active())
        GTEST_SKIP() << "no way to make a folder unchangeable here";
    // Opening needs no write access to the folder, so it succeeds and binds the window to a file
    // that it then cannot replace.
    ASSERT_TRUE(designer->Cmd_DesignOpen(item(lockedFile)));
    designer->Cmd_PageNew();
    EXPECT_FALSE(designer->Cmd_DesignSave());
    EXPECT_TRUE(lastRequestText().contains(QDir::toNativeSeparators(lockedFile))) << lastRequestText().toStdString();
    EXPECT_EQ(qvtest::readFile(lockedFile), kept);
    EXPECT_TRUE(designer->HasUnsavedChanges());
}

TEST_F(PageDesignerTest, ADesignWithPicturesReadsBackToTheSameDocument)
{
    ASSERT_TRUE(designer->Init_DesignerDashboard());
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    CPage& page = *designer->design()->pages[0];
    // Set on the model directly, without the window's commands, since this test is about the
    // document format.
    page.backImage = std::make_shared<ravik::Picture>(image);
    auto element = std::make_shared<CPageElement>();
    element->type = QStringLiteral("Image");
    element->name = QStringLiteral("logo");
    page.arrayElements.push_back(element);
    QString const written = DesignFile::Text(designer->design());
    std::shared_ptr<CPageProject> const back = DesignFile::FromText(written, QStringLiteral("same.dash"));
    ASSERT_NE(back->pages.at(0)->backImage, nullptr);
    EXPECT_EQ(back->pages[0]->backImage->image().size(), QSize(64, 48));
    // The picture has one colour throughout, so any pixel would do. An exact 200 means the colour
    // survived the trip unaltered.
    EXPECT_EQ(QColor(back->pages[0]->backImage->image().pixel(5, 5)).green(), 200);
    // Writing the design again covers what the checks above do not name, such as the element and
    // its fields.
    EXPECT_EQ(DesignFile::Text(back), written);
}

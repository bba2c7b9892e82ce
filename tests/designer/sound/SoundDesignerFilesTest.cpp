/*
 * Tests the sound designer's file list and its FileOpenMidi command with real files and links on
 * disk. A test fills the Midi folder, opens the window through the main bar, and compares the
 * list, the song field and the recorded dialog requests with what is expected. The list is
 * compared as strings, so that one check covers order, depth, icon and expandability. File choices
 * are scripted: the answer is queued before the command runs, and the requests are read
 * afterwards.
 */
#include "tests/designer/sound/SoundDesignerTestSupport.h"

#include "designer/ui/IconSet.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Dialogs.h"

#include <QDir>
#include <QFile>

using ravik::DialogRequest;

namespace {

using SoundDesignerFilesTest = SoundDesignerAppTest;

// Each row as "<depth spaces><text> [+ when expandable] (folder|text)".
QStringList rows(ravik::DesktopListBox const& box)
{
    QStringList out;
    for (int row = 0; row < box.RowCount(); ++row) {
        // An image that is neither of the two becomes "?", so a wrong icon shows up as a readable
        // difference between the lists.
        QString const picture = box.RowImageAt(row) == folder_closed_x16() ? QStringLiteral("folder")
                                : box.RowImageAt(row) == text_x16()        ? QStringLiteral("text")
                                                                           : QStringLiteral("?");
        // The "+" says that a row can be expanded, not that it is collapsed: an open folder keeps
        // it. Whether a folder is open shows only in the deeper rows after it, such as " d.txt
        // (text)" at depth 1.
        out << QString(box.RowDepthAt(row), QLatin1Char(' ')) + box.CellTextAt(row, 0)
                   + (box.RowExpandableAt(row) ? QStringLiteral(" +") : QString()) + QStringLiteral(" (") + picture
                   + QLatin1Char(')');
    }
    return out;
}

// Gives the first row with that text, or -1. An entry inside a folder has a row only once that
// folder is expanded, and expanding shifts the rows below, so callers look the index up again each
// time.
int rowOf(ravik::DesktopListBox const& box, QString const& text)
{
    for (int row = 0; row < box.RowCount(); ++row)
        if (box.CellTextAt(row, 0) == text)
            return row;
    return -1;
}

std::vector<DialogRequest> requestsOf(DialogRequest::Kind kind)
{
    std::vector<DialogRequest> found;
    for (DialogRequest const& request : ravik::Dialogs::Requests())
        if (request.kind == kind)
            found.push_back(request);
    return found;
}

TEST_F(SoundDesignerFilesTest, TheListShowsTheMidiFoldersVisibleEntriesAndExpandsItsFolders)
{
    ASSERT_TRUE(started);
    qvtest::writeFile(midiFile(QStringLiteral("a.txt")), "C5,1");
    qvtest::writeFile(midiFile(QStringLiteral(".hidden")), "");
    qvtest::writeFile(midiFile(QStringLiteral(".git/config")), "");
    qvtest::writeFile(midiFile(QStringLiteral("Songs/b.mid")), "MThd");
    qvtest::writeFile(midiFile(QStringLiteral("Songs/Inner/c.txt")), "D5,1");
    ASSERT_TRUE(QDir().mkpath(midiFile(QStringLiteral("Empty"))));
    qvtest::writeFile(home.file(QStringLiteral("Elsewhere/d.txt")), "E5,1");
    // QFile::link takes the target first and the link's own name second: "Linked" is created in
    // the Midi folder and points to Elsewhere.
    ASSERT_TRUE(QFile::link(home.file(QStringLiteral("Elsewhere")), midiFile(QStringLiteral("Linked"))));

    std::shared_ptr<winDesignerSound> const window = openThroughMainBar();
    ASSERT_TRUE(window);
    ravik::DesktopListBox& box = *window->BoxFiles();
    // A link stands for the folder it points to.
    QStringList const top = {"Empty + (folder)", "Elsewhere + (folder)", "Songs + (folder)", "a.txt (text)"};
    // Folders come before files. Elsewhere stands after Empty, although it sorts before it, which
    // fits the place of the link's own name, Linked.
    EXPECT_EQ(rows(box), top);
    EXPECT_EQ(box.RowTagAt(rowOf(box, QStringLiteral("a.txt"))).ObjectValue<ravik::FolderItem>()->NativePath(),
              midiFile(QStringLiteral("a.txt")));

    // Songs has to be expanded before Inner, which has no row until then.
    box.RowExpandedAt(rowOf(box, QStringLiteral("Songs")), true);
    box.RowExpandedAt(rowOf(box, QStringLiteral("Inner")), true);
    box.RowExpandedAt(rowOf(box, QStringLiteral("Empty")), true);
    box.RowExpandedAt(rowOf(box, QStringLiteral("Elsewhere")), true);
    // Empty gains no child rows and still keeps its "+".
    EXPECT_EQ(rows(box), (QStringList{"Empty + (folder)", "Elsewhere + (folder)", " d.txt (text)", "Songs + (folder)",
                                      " Inner + (folder)", "  c.txt (text)", " b.mid (text)", "a.txt (text)"}));

    // Selecting or double-clicking a row does nothing.
    box.SelectedRowIndex(rowOf(box, QStringLiteral("c.txt")));
    box.DoublePressed.Raise(box, rowOf(box, QStringLiteral("c.txt")));
    // The melody constant separates lines with \r while the field returns \n, so the constant is
    // converted before comparing.
    EXPECT_EQ(window->fldSong()->Text(), QString(winDesignerSound::StartingMelody).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());

    // A new opening lists the top level once more, once, and collapsed.
    openThroughMainBar();
    // box still refers to the list of the window opened first, so this also shows that the second
    // opening refilled that same list.
    EXPECT_EQ(rows(box), top);

    // A Midi folder that is a link is listed where it points.
    QString const midi = Globals::folderMidi->NativePath();
    // The real folder is moved away first, because a link can't be created under a name that is
    // taken.
    ASSERT_TRUE(QDir().rename(midi, home.file(QStringLiteral("OldMidi"))));
    ASSERT_TRUE(QFile::link(home.file(QStringLiteral("Elsewhere")), midi));
    openThroughMainBar();
    EXPECT_EQ(rows(box), QStringList{"d.txt (text)"});
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
}

TEST_F(SoundDesignerFilesTest, AnEmptyOrMissingMidiFolderListsNothingAndSaysNothing)
{
    ASSERT_TRUE(started);
    std::shared_ptr<winDesignerSound> window = openThroughMainBar();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->BoxFiles()->RowCount(), 0);

    qvtest::writeFile(midiFile(QStringLiteral("kept.txt")), "C5,1");
    // Opening again while the window is open reads the folder anew: the row count of the same
    // window goes from 0 to 1.
    openThroughMainBar();
    ASSERT_EQ(window->BoxFiles()->RowCount(), 1);
    // Gone while the window is open: the rows stay as they were.
    ASSERT_TRUE(QDir(Globals::folderMidi->NativePath()).removeRecursively());
    openThroughMainBar();
    EXPECT_EQ(window->BoxFiles()->RowCount(), 1);

    // Gone before the window opens: no rows.
    window->Close();
    // The variable takes the newly opened window, since the count checked next must come from its
    // list and not from the closed window's.
    window = openThroughMainBar();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->BoxFiles()->RowCount(), 0);
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
}

TEST_F(SoundDesignerFilesTest, OpenMidiPutsTheChosenFilesTextIntoTheSongOrSaysWhyNot)
{
    ASSERT_TRUE(started);
    std::shared_ptr<winDesignerSound> const window = openThroughMainBar();
    ASSERT_TRUE(window);
    // Exactly the largest size that is accepted; the case after it adds one byte, "C", to go over
    // the limit.
    QByteArray const limit(int(winDesignerSound::MaxSongFileBytes), ' ');
    struct Case {
        char const* what;
        char const* file; // nullptr: the chooser is cancelled
        // A QByteArray carries its length, which the binary case needs: its zero bytes would end a
        // plain C string after "MThd".
        QByteArray content;
        // The song afterwards; nullptr: the song before.
        char const* song;
        char const* message;
    };
    std::vector<Case> const cases = {
        {"a text file", "tune.txt", "A4,1 B4,1\nREST,1 C5,2\n", "A4,1 B4,1\nREST,1 C5,2\n", nullptr},
        {"a file of another type, UTF-8", "song.mid", "C4,1 \xc3\xa9", "C4,1 \xc3\xa9", nullptr},
        {"a cancelled choice", nullptr, "", nullptr, nullptr},
        {"a file of just 1 MB", "long.txt", limit, limit.constData(), nullptr},
        {"a file over 1 MB", "longer.txt", limit + "C", nullptr, "The file \"longer.txt\" is larger than 1 MB and was not opened."},
        {"a binary file", "sound.mid", QByteArray("MThd\0\0\0\x06", 8), nullptr,
         "The file \"sound.mid\" is not a text file and was not opened."},
        {"text that is not UTF-8", "latin.txt", "C4,1 \xe9t\xe9", nullptr,
         "The file \"latin.txt\" is not a text file and was not opened."},
    };
    for (Case const& c : cases) {
        // The text differs for each case, so a song left over from an earlier case can't pass for
        // an unchanged one.
        QString const before = QStringLiteral("G4,1 before ") + QString::fromLatin1(c.what);
        window->fldSong()->Text(before);
        // A new script for each case keeps earlier requests out of the counts below, which expect
        // exactly one chooser.
        ravik::Dialogs::EndScript();
        ravik::Dialogs::BeginScript();
        std::shared_ptr<ravik::FolderItem> chosen;
        if (c.file) {
            qvtest::writeFile(midiFile(QString::fromLatin1(c.file)), c.content);
            chosen = std::make_shared<ravik::FolderItem>(midiFile(QString::fromLatin1(c.file)));
        }
        // Queued before the command, which asks for the file while it runs. A null item stands for
        // cancelling.
        ravik::Dialogs::QueueFileAnswer(chosen);
        EXPECT_TRUE(choose(*window, QStringLiteral("FileOpenMidi"))) << c.what;

        std::vector<DialogRequest> const opened = requestsOf(DialogRequest::Kind::OpenFile);
        ASSERT_EQ(opened.size(), 1u) << c.what;
        EXPECT_EQ(opened[0].text, "Select Files");
        EXPECT_EQ(opened[0].actionCaption, "Select Files");
        EXPECT_EQ(opened[0].cancelCaption, "Cancel");
        EXPECT_EQ(opened[0].prompt, "Select one or more files");
        EXPECT_EQ(opened[0].initialFolder, Globals::folderMidi->NativePath());
        EXPECT_FALSE(opened[0].multipleSelection);
        // A cancelled choice and a refused file must both leave the song as it was.
        EXPECT_EQ(window->fldSong()->Text(), c.song ? QString::fromUtf8(c.song) : before) << c.what;
        std::vector<DialogRequest> const messages = requestsOf(DialogRequest::Kind::Message);
        ASSERT_EQ(messages.size(), c.message ? 1u : 0u) << c.what;
        if (c.message) {
            EXPECT_EQ(messages[0].text, QString::fromLatin1(c.message)) << c.what;
        }
    }
}

} // namespace

// The log window: its tabs, entries, filters, search, contextual menu,
// automatic scrolling, line cap, place and flag across closing and a
// restart, and its place beside the main window.

#include "designer/app/AppSettings.h"
#include "designer/dialogs/winText.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/monitor/winLog.h"
#include "designer/shell/App.h"
#include "designer/ui/SecondaryWindow.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/designer/monitor/MonitorFixture.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <functional>

using ravik::Dialogs;

namespace {

// The text area gives only its scroll position. The bar also knows its maximum, which the tests
// need to tell whether the end is in view. The cast is unchecked and relies on the area's widget
// being a QPlainTextEdit.
QScrollBar& scrollBarOf(ravik::DesktopTextArea& area)
{
    return *static_cast<QPlainTextEdit*>(area.widget())->verticalScrollBar();
}

// Whether the characters from start on are marked as a search hit.
bool marked(ravik::DesktopTextArea& area, int start, int length)
{
    // The style is read through the selection, so this moves the selection of the area. A test
    // that cares about the selection has to look at it first.
    area.SelectionStart(start);
    area.SelectionLength(length);
    return area.SelectionBold() && area.SelectionUnderline() && area.SelectionTextColor() == ravik::Color::RGB(0, 0, 255);
}

// Not the opposite of marked(): every one of the three marks must be missing, so a range that is
// bold but black is neither marked nor plain.
bool plain(ravik::DesktopTextArea& area, int start, int length)
{
    area.SelectionStart(start);
    area.SelectionLength(length);
    return !area.SelectionBold() && !area.SelectionUnderline() && area.SelectionTextColor() == ravik::Color::RGB(0, 0, 0);
}

// The answer is queued first because the menu takes it as soon as it is shown. The result tells
// whether the chosen entry was handled.
bool choose(ravik::DesktopTextArea& area, QString const& entry)
{
    Dialogs::QueueChoice(entry);
    return area.ShowContextualMenu(10, 10);
}

} // namespace

class LogWindowTest : public MonitorFixture {};

TEST_F(LogWindowTest, OpensHiddenOnTheAPITabBesideTheMainWindowAndRecordsThatPlace)
{
    auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    // The width of the real screen decides the place. With 1920 pixels and a main window 1000
    // wide, the left edge is 1920 - 654 - 10 - 1000 = 256; the log window then starts at 1266 and
    // ends exactly at 1920.
    int const available = QGuiApplication::primaryScreen()->availableGeometry().width();
    // Placed so that the log window fits to its right.
    int const mainLeft = available - 654 - 10 - main->Width();
    // The main window is moved before the log window is made, since the log window takes its place
    // when it is created.
    main->Left(mainLeft);
    main->Top(40);
    auto log = logWindow();
    EXPECT_FALSE(log->Visible());
    EXPECT_EQ(log->Title(), "Log Manager");
    EXPECT_EQ(QSize(log->Width(), log->Height()), QSize(654, 343));
    EXPECT_EQ(log->TabPanel1()->SelectedPanelIndex(), winLog::TabAPI);
    EXPECT_EQ(log->TabPanel1()->TabCount(), 3);
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_EQ(log->TabPanel1()->Caption(tab), (QStringList{"App", "Serial", "API"}[tab]));
    EXPECT_EQ(log->Left(), mainLeft + main->Width() + 10);
    EXPECT_EQ(log->Top(), 40);
    // The place is stored as soon as it is chosen, without a closing. The key is the window's
    // title in lower case, and the values are kept as text.
    EXPECT_EQ(prefs.store->values.value(QStringLiteral("log manager_left")).toInt(), log->Left());
    EXPECT_EQ(prefs.store->values.value(QStringLiteral("log manager_top")), "40");
    EXPECT_TRUE(log->autoScrolling);
    for (auto const& label : {log->Label1(), log->Label2(), log->Label3()})
        EXPECT_EQ(label->Text(), "Log Filter");

    // An entry for a window that is gone makes a new one, hidden, holding it.
    log->Close();
    // Lets the closing finish in the event loop before the window is asked for again.
    qvtest::flushEvents();
    logWindow()->Add_AppLog(QStringLiteral("while closed\n"));
    // The old window is still held by this test, so a new one cannot have the same address by
    // chance.
    EXPECT_NE(logWindow(), log);
    EXPECT_FALSE(logWindow()->Visible());
    EXPECT_EQ(logWindow()->fldAppLog()->Text(), "while closed\n");
}

TEST_F(LogWindowTest, EntriesKeepTheirOwnLineEndsAndEachTabsFilterActsOnNewEntriesLineByLine)
{
    struct Row {
        char const* filter;
        char const* entry;
        char const* shown;
    };
    // A filter keeps each line that contains it, in any case, together with its line end: "SEC"
    // makes "second\n" of "a\nsecond\nc". With no filter the entry is added unchanged, and no line
    // end is put after it. In the last row the two final arguments are masked on the way in.
    Row const rows[] = {
        {"", "one\n", "one\n"},
        {"", "no line end", "no line end"},
        {"", "", ""},
        {"line", "first LINE\nsecond\n", "first LINE\n"},
        {"SEC", "a\nsecond\nc", "second\n"},
        {"one", "one\n", "one\n"}, // the empty part after the last line end shows nothing
        {"zzz", "abc\n", ""},
        {"", "drv.sys.setUserData(\"u\",\"p\",\"d\",\"old1\",\"new1\")", "drv.sys.setUserData(\"u\",\"p\",\"d\",\"****\",\"****\")"},
    };
    // Each row gets a new window, so the text shown comes from its one entry only.
    for (Row const& row : rows) {
        SCOPED_TRACE(row.entry);
        auto log = logWindow();
        log->fldAppFilter()->Text(QString::fromUtf8(row.filter));
        log->Add_AppLog(QString::fromUtf8(row.entry));
        EXPECT_EQ(log->fldAppLog()->Text(), QString::fromUtf8(row.shown));
        log->Close();
        qvtest::flushEvents();
    }

    // A filter of one tab leaves the others alone, and a changed filter
    // does not filter what is shown.
    auto log = logWindow();
    log->fldSerialFilter()->Text(QStringLiteral("keep"));
    log->Add_SerialLog(QStringLiteral("keep this\ndrop this\n"));
    log->Add_APILog(QStringLiteral("drop this too\n"));
    // Set after the entries: "keep this" does not contain "other" and still stays.
    log->fldSerialFilter()->Text(QStringLiteral("other"));
    EXPECT_EQ(log->fldSerialLog()->Text(), "keep this\n");
    EXPECT_EQ(log->fldAPILog()->Text(), "drop this too\n");
}

// The window's own commands, each from the same start: every tab shows two
// lines, the window is shown on the App tab.
TEST_F(LogWindowTest, SearchContextualMenuAndClearAllAsOneTable)
{
    // act and check get the same window, and act may itself contain checks of what the command
    // returned.
    struct Case {
        char const* name;
        std::function<void(winLog&)> act;
        std::function<void(winLog&)> check;
    };
    // The first line takes places 0 to 9 with its line end, so the second starts at 10. "aaa" is
    // found at 0, 1 and 10, and "line" at 5 and 22; the ranges in the table follow from this.
    QString const two = QStringLiteral("aaaa line\nAAAb second line\n");
    Case const cases[] = {
        {"search marks every occurrence, overlapping and in any case",
         [](winLog& log) { log.fldAppSearch()->Text(QStringLiteral("aaa")); },
         [](winLog& log) {
             ravik::DesktopTextArea& area = *log.fldAppLog();
             EXPECT_TRUE(marked(area, 0, 4));  // at 0 and 1
             EXPECT_TRUE(marked(area, 10, 3)); // AAA
             EXPECT_TRUE(plain(area, 4, 6));
             EXPECT_TRUE(plain(area, 13, 10));
             EXPECT_TRUE(plain(*log.fldSerialLog(), 0, 4)); // only its own tab
         }},
        {"a short search changes nothing, marks included",
         [](winLog& log) {
             // Three characters are enough for a search and two are not. The marks of "line"
             // therefore stay through "li" and through the empty text.
             log.fldAppSearch()->Text(QStringLiteral("line"));
             log.fldAppSearch()->Text(QStringLiteral("li"));
             log.fldAppSearch()->Text(QString());
         },
         [](winLog& log) {
             EXPECT_TRUE(marked(*log.fldAppLog(), 5, 4));
             EXPECT_TRUE(marked(*log.fldAppLog(), 22, 4));
             EXPECT_TRUE(plain(*log.fldAppLog(), 0, 4));
         }},
        {"Clear Log empties only its own area",
         [](winLog& log) { EXPECT_TRUE(choose(*log.fldSerialLog(), QStringLiteral("Clear Log"))); },
         [two](winLog& log) {
             EXPECT_TRUE(log.fldSerialLog()->Text().isEmpty());
             EXPECT_EQ(log.fldAppLog()->Text(), two);
             EXPECT_EQ(log.fldAPILog()->Text(), two);
         }},
        {"Clear All empties the selected tab",
         [](winLog& log) {
             // The window starts each case on the App tab, so the tab is changed first to show
             // that the command follows the selection.
             log.TabPanel1()->SelectedPanelIndex(winLog::TabAPI);
             EXPECT_TRUE(log.MenuAction(QStringLiteral("EditClearAll")));
         },
         [two](winLog& log) {
             EXPECT_TRUE(log.fldAPILog()->Text().isEmpty());
             EXPECT_EQ(log.fldAppLog()->Text(), two);
             EXPECT_EQ(log.fldSerialLog()->Text(), two);
         }},
        {"Snapshot copies its log into the text window",
         [](winLog& log) {
             EXPECT_TRUE(choose(*log.fldSerialLog(), QStringLiteral("Snapshot")));
             // Added after the snapshot, so it would show up in the text window if that were a
             // view of the log and not a copy.
             log.Add_SerialLog(QStringLiteral("later\n"));
         },
         [two](winLog&) {
             auto text = winText::Instance();
             EXPECT_EQ(text->Title(), "Serial Log");
             EXPECT_EQ(text->fldText()->Text(), two);
             EXPECT_EQ(QSize(text->Width(), text->Height()), QSize(600, 500));
             EXPECT_EQ(text->fType, "txt");
         }},
        {"Snapshot of an empty log",
         [](winLog& log) {
             // The log is filled at the start of each case and has to be emptied first; the
             // snapshot then still opens the text window, with its title and no text.
             EXPECT_TRUE(choose(*log.fldAPILog(), QStringLiteral("Clear Log")));
             EXPECT_TRUE(choose(*log.fldAPILog(), QStringLiteral("Snapshot")));
         },
         [](winLog&) {
             EXPECT_EQ(winText::Instance()->Title(), "API Log");
             EXPECT_TRUE(winText::Instance()->fldText()->Text().isEmpty());
         }},
        {"Auto Scrolling on any tab turns the one flag over",
         [](winLog& log) { EXPECT_TRUE(choose(*log.fldSerialLog(), QStringLiteral("auto scrolling"))); },
         [](winLog& log) {
             // Turned off from the Serial tab and back on from the API tab, so both act on one
             // flag. The entry is also found when its name is given in lower case.
             EXPECT_FALSE(log.autoScrolling);
             EXPECT_TRUE(choose(*log.fldAPILog(), QStringLiteral("Auto Scrolling")));
             EXPECT_TRUE(log.autoScrolling);
         }},
    };
    for (Case const& one : cases) {
        SCOPED_TRACE(one.name);
        auto log = logWindow();
        log->Show();
        // The window opens on the API tab, so the App tab has to be chosen here.
        log->TabPanel1()->SelectedPanelIndex(winLog::TabApp);
        log->Add_AppLog(two);
        log->Add_SerialLog(two);
        log->Add_APILog(two);
        one.act(*log);
        one.check(*log);
        // The menu offers its three entries, unchecked.
        ravik::DesktopMenuItem base;
        // Fills an empty menu item directly, without showing a menu. Auto Scrolling has no check
        // mark even while the flag is on.
        EXPECT_TRUE(log->fldAppLog_ConstructContextualMenu(base));
        ASSERT_EQ(base.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(base.MenuAt(i)->Text(), (QStringList{"Clear Log", "Snapshot", "Auto Scrolling"}[i]));
            EXPECT_FALSE(base.MenuAt(i)->HasCheckMark());
        }
        // Closes the text window of a snapshot too, so the next case makes both anew.
        qvtest::closeAllWindows();
    }
}

TEST_F(LogWindowTest, AutoScrollingKeepsTheEndInViewAndWithoutItOnlyStreamDataScrolls)
{
    auto log = logWindow();
    log->Show();
    qvtest::flushEvents();
    ravik::DesktopTextArea& app = *log->fldAppLog();
    // Far more lines than the window shows, so there is something to scroll.
    for (int n = 0; n < 200; ++n)
        log->Add_AppLog(QStringLiteral("line %1\n").arg(n));
    qvtest::flushEvents();
    QScrollBar& bar = scrollBarOf(app);
    // With a maximum of 0 the next check would hold without any scrolling.
    ASSERT_GT(bar.maximum(), 0);
    EXPECT_EQ(bar.value(), bar.maximum());

    // The place near the top is set with the flag off; fifty more entries must leave it where the
    // user put it.
    log->autoScrolling = false;
    app.VerticalScrollPosition(5);
    for (int n = 0; n < 50; ++n)
        log->Add_AppLog(QStringLiteral("more %1\n").arg(n));
    qvtest::flushEvents();
    EXPECT_EQ(app.VerticalScrollPosition(), 5);

    // The flag is still off here, so only the kind of entry can have moved the view to the end.
    log->Add_SteamLog(QStringLiteral("cam"), QStringLiteral("frame\n"));
    qvtest::flushEvents();
    EXPECT_EQ(bar.value(), bar.maximum());
    log->TabPanel1()->SelectedPanelIndex(winLog::TabApp);
    // Marks eleven lines for the picture: "more 4" and "more 40" to "more 49".
    log->fldAppSearch()->Text(QStringLiteral("more 4"));
    qvtest::flushEvents();
    qvtest::screenshot(log->widget(), QStringLiteral("monitor-log-window"));
}

TEST_F(LogWindowTest, StreamDataShowsItsSourceInBoldAndIsNeitherFilteredNorFiled)
{
    // Filing is switched on and the filter matches nothing in these texts, so both would act on an
    // ordinary entry.
    prefs.store->SetBoolean(QStringLiteral("fldLogsApp"), true);
    auto log = logWindow();
    log->fldAppFilter()->Text(QStringLiteral("zzz"));
    log->Add_SteamLog(QStringLiteral("cam"), QStringLiteral("bytes\n"));
    log->Add_SteamLog(QString(), QStringLiteral("no source"));
    ravik::DesktopTextArea& app = *log->fldAppLog();
    // A space goes between source and text even when the source is empty, which is why the second
    // line begins with one.
    EXPECT_EQ(app.Text(), "cam bytes\n no source");
    app.SelectionStart(0);
    app.SelectionLength(3);
    EXPECT_TRUE(app.SelectionBold());
    app.SelectionStart(3);
    app.SelectionLength(app.TextLength() - 3);
    // Looks at one character at a time, so a single bold one is found and its place is named in
    // the failure.
    for (int at = 3; at < app.TextLength(); ++at) {
        app.SelectionStart(at);
        app.SelectionLength(1);
        EXPECT_FALSE(app.SelectionBold()) << at;
    }
    EXPECT_FALSE(exists(dayFile("App")));
}

TEST_F(LogWindowTest, EachTabKeepsThePreferenceNumberOfLinesWhileTheFileKeepsEveryEntry)
{
    // The text ends with a line end, and the empty line after it counts: "l5" to "l8" and that
    // line make five, so only four entries stay.
    prefs.store->SetInteger(winLog::LinesKey, 5);
    prefs.store->SetBoolean(QStringLiteral("fldLogsApp"), true);
    auto log = logWindow();
    QString filed;
    for (int n = 1; n <= 8; ++n) {
        log->Add_AppLog(QStringLiteral("l%1\n").arg(n));
        // The expected file grows with every entry, including those the tab has already dropped.
        filed += stamped(QStringLiteral("l%1\n").arg(n));
    }
    EXPECT_EQ(log->fldAppLog()->Text(), "l5\nl6\nl7\nl8\n");
    QFile file(dayFile("App"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), filed);
}

TEST_F(LogWindowTest, TextWithoutLineEndsIsHeldToTheCapByLinesAndCharacters)
{
    prefs.store->SetInteger(winLog::LinesKey, 10);
    // Counting lines alone would not hold text without line ends, so the limit in characters is
    // the number of lines times the longest line.
    int const cap = 10 * winLog::LongestLine;
    // Ten characters repeated cap / 5 times are twice the cap, so at least half of the entry has
    // to go. The closing words show that it went from the start.
    QString const huge = QStringLiteral("0123456789").repeated(cap / 5) + QStringLiteral("the end");
    struct Case {
        char const* name;
        std::function<void(winLog&)> add;
        QString lastText; // what the tab ends with
    } const cases[] = {
        {"2,000 entries without line ends",
         [](winLog& log) {
             // Without line ends these would all be one line, which a cap on lines alone would
             // never shorten.
             for (int n = 0; n < 2000; ++n)
                 log.Add_AppLog(QStringLiteral("Result (%1) from async execute:{\"a\":1}").arg(n));
         },
         QStringLiteral("Result (1999) from async execute:{\"a\":1}")},
        {"one entry longer than the tab keeps",
         [huge](winLog& log) {
             // A short line comes first, so the long entry meets a log that already holds
             // something.
             log.Add_AppLog(QStringLiteral("before\n"));
             log.Add_AppLog(huge);
         },
         QStringLiteral("the end")},
        {"stream data without line ends",
         [](winLog& log) {
             for (int n = 0; n < 2000; ++n)
                 log.Add_SteamLog(QStringLiteral("cam"), QStringLiteral("chunk %1 ").arg(n));
         },
         QStringLiteral("cam chunk 1999 ")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = logWindow();
        c.add(*log);
        QString const kept = log->fldAppLog()->Text();
        EXPECT_LE(kept.size(), cap);
        // Nine line ends make ten lines at most, as the part after the last one is a line too.
        EXPECT_LE(kept.count(QLatin1Char('\n')), 9);
        EXPECT_TRUE(kept.endsWith(c.lastText)) << kept.right(80).toStdString();
        // Whole lines went from the start; only a line longer than the cap
        // by itself loses its start.
        for (QString const& line : kept.split(QLatin1Char('\n')))
            EXPECT_LE(line.size(), line.endsWith(QStringLiteral("the end")) ? cap : winLog::LongestLine + 64);
        log->Close();
        qvtest::flushEvents();
    }
}

TEST_F(LogWindowTest, AfterASearchNoHitStaysSelectedAndTypingChangesNoLog)
{
    auto log = logWindow();
    log->TabPanel1()->SelectedPanelIndex(winLog::TabApp);
    // The test works with real clicks and keys, which need the window to be active.
    ASSERT_TRUE(qvtest::activate(log->widget()));
    QString const text = QStringLiteral("first needle\nsecond line\nlast needle here\n");
    log->Add_AppLog(text);
    ravik::DesktopTextArea& app = *log->fldAppLog();
    auto* area = static_cast<QPlainTextEdit*>(app.widget());

    // The user clicks into the log, then types the search.
    qvtest::click(area->viewport(), QPoint(30, 8));
    // The click goes to the middle of the field's height, wherever the style puts its edges.
    auto* search = log->fldAppSearch()->widget();
    qvtest::click(search, QPoint(10, search->height() / 2));
    // The keys go to the widget that received the focus, which need not be the field's outer
    // widget.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("needle"));
    qvtest::flushEvents();
    EXPECT_EQ(log->fldAppSearch()->Text(), QStringLiteral("needle"));
    // Has to come before marked(), which selects text itself.
    EXPECT_FALSE(area->textCursor().hasSelection());
    // The first line takes 13 characters and the second 12, so the third starts at 25 and its
    // "needle" at 30.
    EXPECT_TRUE(marked(app, 6, 6));
    EXPECT_TRUE(marked(app, 30, 6));

    // Back in the log, keys that would edit a text change nothing.
    qvtest::click(area->viewport(), QPoint(30, 8));
    // Were the focus elsewhere, the keys below would miss the log and the unchanged text would
    // prove nothing.
    ASSERT_EQ(QApplication::focusWidget(), area);
    // Selecting all before typing and cutting is the hardest case: in a text that could be edited,
    // the next key would replace the whole log.
    for (QKeySequence const& keys : {QKeySequence(Qt::Key_X), QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::Key_Delete),
                                    QKeySequence(Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_A),
                                    QKeySequence(Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::Key_X)})
        qvtest::pressKeys(keys);
    qvtest::flushEvents();
    EXPECT_EQ(app.Text(), text);
}

TEST_F(LogWindowTest, ClosingStoresPlaceAndFlagAndTheNextWindowStartsEmptyThere)
{
    auto log = logWindow();
    log->Show();
    log->Add_AppLog(QStringLiteral("gone with the window\n"));
    log->Left(123);
    log->Top(77);
    // The width is changed to show that it is not kept: the next window is back at 654.
    log->Width(800);
    log->autoScrolling = false;
    log->Visible(false); // hiding keeps everything and stores nothing
    EXPECT_NE(prefs.store->values.value(QStringLiteral("log manager_left")), "123");
    EXPECT_EQ(log->fldAppLog()->Text(), "gone with the window\n");

    // The command closes the window and still returns false, so the result does not tell whether
    // it closed.
    EXPECT_FALSE(log->MenuAction(QStringLiteral("FileClose")));
    EXPECT_TRUE(log->IsClosed());
    EXPECT_EQ(prefs.store->values.value(QStringLiteral("log manager_left")), "123");
    EXPECT_EQ(prefs.store->values.value(QStringLiteral("log manager_top")), "77");
    EXPECT_EQ(prefs.store->values.value(QStringLiteral("log manager_autoscrolling")), "False");
    qvtest::flushEvents();

    auto again = logWindow();
    EXPECT_NE(again, log);
    EXPECT_TRUE(again->fldAppLog()->Text().isEmpty());
    // The next window takes the stored place; beside the main window is only where it goes without
    // one.
    EXPECT_EQ(QPoint(again->Left(), again->Top()), QPoint(123, 77));
    EXPECT_EQ(again->Width(), 654);
    EXPECT_FALSE(again->autoScrolling);
    EXPECT_EQ(again->TabPanel1()->SelectedPanelIndex(), winLog::TabAPI);
}

// Where the screen has no room beside the main window, the log window opens
// where it covers the least of it, clear of its device list; that place is
// the screen's, not the user's, and is kept only once the user moves it.
TEST_F(LogWindowTest, WithoutRoomBesideTheMainWindowItCoversTheLeastOfItAndKeepsThatPlaceOnlyOnceMoved)
{
    // A fixed area makes the expected place independent of the real screen.
    SecondaryWindow::ScreenArea = [] { return QRect(0, 0, 1280, 1024); };
    auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    main->Left(30);
    main->Top(40);
    auto log = logWindow();
    // The lower right corner of the area: 1280 - 654 = 626 and 1024 - 343 = 681.
    EXPECT_EQ(QRect(log->Left(), log->Top(), log->Width(), log->Height()), QRect(626, 681, 654, 343));
    EXPECT_FALSE(prefs.store->values.contains(QStringLiteral("log manager_left")));
    log->Close();
    EXPECT_FALSE(prefs.store->values.contains(QStringLiteral("log manager_left")));

    // Nothing was stored, so the same place has to be worked out a second time.
    auto again = logWindow();
    EXPECT_EQ(QPoint(again->Left(), again->Top()), QPoint(626, 681));
    // Moving one edge is enough to make the place the user's: both values are then stored, the top
    // as it was computed.
    again->Left(700);
    again->Close();
    EXPECT_EQ(prefs.store->values.value(QStringLiteral("log manager_left")), "700");
    EXPECT_EQ(prefs.store->values.value(QStringLiteral("log manager_top")), "681");
}

// Made before the main window opens (an entry at the start), the window is
// placed when it is first shown; closed without ever being shown it keeps
// no place.
TEST_F(LogWindowTest, AWindowMadeBeforeTheMainWindowIsPlacedWhenShownAndKeepsNoPlaceUnshown)
{
    // Wide enough for both windows: with the main window at 20, there is room for the log window
    // as long as the main window is at most 1876 wide.
    SecondaryWindow::ScreenArea = [] { return QRect(0, 0, 2560, 1440); };
    auto early = logWindow();
    early->Add_AppLog(QStringLiteral("starting\n"));
    // Closed before any main window exists, so it was never placed and has nothing to store.
    early->Close();
    EXPECT_FALSE(prefs.store->values.contains(QStringLiteral("log manager_left")));
    qvtest::flushEvents();

    // Made before the main window once more; only Show() below can give it its place.
    auto log = logWindow();
    auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    main->Left(20);
    main->Top(55);
    log->Show();
    EXPECT_EQ(QPoint(log->Left(), log->Top()), QPoint(20 + main->Width() + 10, 55));
}

TEST_F(LogWindowTest, TheMainWindowsResizeMovesTheLogWindowBesideItOnlyWhereItFits)
{
    auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    auto log = logWindow();
    int const available = QGuiApplication::primaryScreen()->availableGeometry().width();
    // Placed so that the log window just fits to its right.
    main->Left(available - 654 - 10 - main->Width());
    // Raises the event itself, without a real change of size, so the place is the only thing that
    // differs between the two halves of the test.
    main->Resized.Raise();
    EXPECT_EQ(log->Left(), available - 654);
    // Kept because the case without room has to leave the top alone as well.
    int const top = log->Top();

    // A place the handler would never choose, so any move shows.
    log->Left(5);
    // With 653 in place of 654 the log window would end one pixel beyond the screen, and that is
    // enough to leave it where it is.
    main->Left(available - 653 - 10 - main->Width()); // one pixel too far
    main->Resized.Raise();
    EXPECT_EQ(log->Left(), 5);
    EXPECT_EQ(log->Top(), top);
}

// The application itself, started and quit twice in one home.
class LogWindowRestartTest : public qvtest::QtTest {
protected:
    LogWindowRestartTest()
    {
        // Needed before the first App is opened; the network stays off in both runs.
        enterEnginePluginOnce();
        AppSettings::networkAtStart = false;
    }
    // Stops the engine before letting go of it. The check is for a test that ended before the
    // application had made one.
    ~LogWindowRestartTest() override
    {
        if (Globals::qvSys)
            Globals::qvSys->Stop();
        Globals::qvSys.reset();
        Globals::Prefs.reset();
    }
};

TEST_F(LogWindowRestartTest, PlaceAndFlagSurviveARestartAlsoWhenTheRunEndsWithTheWindowOpen)
{
    {
        // This App lives in its own block and is gone before the second one is made, as after a
        // real quit.
        App app;
        ASSERT_TRUE(app.Cmd_Open());
        auto log = ravik::DesktopWindow::Implicit<winLog>();
        ASSERT_TRUE(log->Visible());
        log->Left(141);
        log->Top(92);
        // The flag starts on, so one choice turns it off; a value that differs from the default
        // shows that it was really read back.
        ASSERT_TRUE(choose(*log->fldAPILog(), QStringLiteral("Auto Scrolling")));
        // The log window is still open, so its place and flag can be stored only by this closing.
        app.Cmd_Close(); // the closing that ends every run
        EXPECT_TRUE(log->IsClosed());
    }
    // Lets the closed windows go, so that the second run makes its own log window.
    qvtest::flushEvents();
    App again;
    ASSERT_TRUE(again.Cmd_Open());
    auto log = ravik::DesktopWindow::Implicit<winLog>();
    EXPECT_EQ(QPoint(log->Left(), log->Top()), QPoint(141, 92));
    EXPECT_FALSE(log->autoScrolling);
    // The second run is closed as well, so its App does not go out of scope while still open.
    again.Cmd_Close();
}

// The editor control's layout, painting, scrolling, cursor, edit timer,
// wheel and drop, in a window as the hosts embed it.
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopRectangle.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/designer/codeeditor/EditorWindow.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

// Place within the parent and size of a control, printed as "0,20,636,173" when a comparison
// fails.
struct Bounds {
    int left, top, width, height;
    friend bool operator==(Bounds, Bounds) = default;
    friend std::ostream& operator<<(std::ostream& out, Bounds b)
    {
        return out << b.left << "," << b.top << "," << b.width << "," << b.height;
    }
};

Bounds boundsOf(ravik::DesktopUIControl const& control)
{
    return {control.Left(), control.Top(), control.Width(), control.Height()};
}

// Joins without a closing line break, so a count of 3 gives "a\na\na", three lines and no empty
// fourth.
QString lines(int count, QString const& each = QStringLiteral("a"))
{
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << each;
    return all.join(QLatin1Char('\n'));
}

// Tests open their own windows here, because the mode and the text differ between them. The window
// returned by withText has to be kept for as long as its editor is used.
class EditorViewTest : public qvtest::QtTest {
protected:
    // Opens a document holding the text in the editor of a new window.
    std::shared_ptr<EditorWindow> withText(QString const& text, EditorSetup const& setup = EditorSetup())
    {
        auto window = openEditor(setup);
        window->editor->Cmd_Open(QString(), text, nullptr, true, false);
        return window;
    }
};

TEST_F(EditorViewTest, OpensEmptyWithTheLayoutOfItsMode)
{
    struct Case {
        bool multi;
        Bounds text, scrY;
    };
    // In multi-document mode the text starts at 20 to leave room for the tabs and ends at 193
    // instead of 195. The horizontal scrollbar starts at 195 in both modes.
    for (Case const c : {Case{false, {0, 0, 636, 195}, {636, 0, 15, 195}},
                         Case{true, {0, 20, 636, 173}, {636, 20, 15, 173}}}) {
        SCOPED_TRACE(c.multi ? "multi-document" : "single-document");
        auto window = openEditor(EditorSetup().multiDocument(c.multi));
        Ctrl_CodeFinal& editor = *window->editor;
        EXPECT_EQ(boundsOf(*editor.CnvText()), c.text);
        EXPECT_EQ(boundsOf(*editor.ScrY()), c.scrY);
        EXPECT_EQ(boundsOf(*editor.ScrX()), (Bounds{0, 195, 636, 15}));
        // Even while hidden the list has its final place, the bottom 200 pixels of a control 210
        // high.
        EXPECT_EQ(boundsOf(*editor.LBErrors()), (Bounds{0, 10, 649, 200}));
        EXPECT_FALSE(editor.LBErrors()->Visible());
        EXPECT_EQ(editor.CnvNavigator()->Visible(), c.multi);
        EXPECT_EQ(editor.CnvNavigator()->Enabled(), c.multi);
        EXPECT_EQ(editor.ButPrev()->Visible(), c.multi);
        EXPECT_FALSE(editor.ButPrev()->Enabled());
        EXPECT_EQ(editor.ButNext()->Visible(), c.multi);
        // Both dictionaries exist in multi-document mode alone, so code shared by the modes has to
        // check for null.
        EXPECT_EQ(editor.multiDictionary != nullptr, c.multi);
        EXPECT_EQ(editor.navHelper != nullptr, c.multi);
        if (c.multi) {
            EXPECT_EQ(editor.multiDictionary->KeyCount(), 0);
        }
        EXPECT_EQ(editor.currentEdit, nullptr);
        EXPECT_EQ(editor.tabHelper, "    ");
        EXPECT_EQ(editor.RectAutoComp()->FillColor(), ravik::Color(0x606060));
        EXPECT_FALSE(editor.RectAutoComp()->Visible());
        // The value before a document is shown. It has one nine fewer than the 999999999 found
        // once the last line fits on screen, so the two must not be mixed up.
        EXPECT_EQ(editor.bottomLine, 99999999);

        // The view has the canvas's size and stays transparent without a
        // document.
        ASSERT_NE(editor.imgNext, nullptr);
        EXPECT_EQ(editor.imgNext->Width(), c.text.width);
        EXPECT_EQ(editor.imgNext->Height(), c.text.height);
        // Asks for a repaint while there is no document; the view has to come through it
        // untouched.
        editor.drawText(-1);
        EXPECT_EQ(pixel(*editor.imgNext, 10, 10).Alpha(), 255);
        // The canvas shows this very picture, not a copy, so the pixels read from imgNext are
        // those on the canvas.
        EXPECT_EQ(editor.CnvText()->Backdrop(), editor.imgNext);

        // The code font is monospaced ("Courier", or the system's stand-in
        // for it) and its "x" gives the character width.
        ViewMetrics const view(editor);
        EXPECT_GT(view.width("x"), 5);
        EXPECT_EQ(view.width("i"), view.width("W"));
        // The character width is stored without its fraction, so 7.8 would be kept as 7. Places in
        // long lines have to be measured rather than multiplied from it.
        EXPECT_EQ(editor.charWidth, std::int64_t(view.width("x")));
        if (!c.multi) {
            qvtest::screenshot(window->widget(), QStringLiteral("CodeEditor_Empty"));
        }
    }
}

TEST_F(EditorViewTest, TheTabHelperHasTabulatorLengthBlanks)
{
    // Zero is allowed and gives an empty helper. The length is set before the window opens, so the
    // helper is already built from it when it is read.
    for (std::int64_t length : {0, 5}) {
        auto window = openEditor(EditorSetup().beforeOpening([length](Ctrl_CodeFinal& e) { e.TabulatorLength = length; }));
        EXPECT_EQ(window->editor->tabHelper, QString(int(length), QLatin1Char(' ')));
    }
}

TEST_F(EditorViewTest, ResizingMovesTheChildrenByTheirEdgesAndRebuildsTheView)
{
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi-document" : "single-document");
        auto window = withText(lines(3), EditorSetup().multiDocument(multi));
        Ctrl_CodeFinal& editor = *window->editor;
        Bounds const text = boundsOf(*editor.CnvText());
        Bounds const scrY = boundsOf(*editor.ScrY());
        Bounds const navigator = boundsOf(*editor.CnvNavigator());
        // The control grows from 649 by 210 to 749 by 310, 100 in each direction. The canvas takes
        // up both, the vertical scrollbar moves right and gets taller, the horizontal one moves
        // down and gets wider, and the tab strip gets wider but not taller.
        editor.SetBounds(0, 0, 749, 310);
        EXPECT_EQ(boundsOf(*editor.CnvText()), (Bounds{text.left, text.top, text.width + 100, text.height + 100}));
        EXPECT_EQ(boundsOf(*editor.ScrY()), (Bounds{scrY.left + 100, scrY.top, 15, scrY.height + 100}));
        EXPECT_EQ(boundsOf(*editor.ScrX()), (Bounds{0, 295, 736, 15}));
        // Tied to the bottom edge: it moves down by 100 and keeps its height of 200.
        EXPECT_EQ(boundsOf(*editor.LBErrors()), (Bounds{0, 110, 749, 200}));
        EXPECT_EQ(boundsOf(*editor.CnvNavigator()), (Bounds{0, 0, navigator.width + 100, 24}));
        // The buttons keep to the left edge and do not move or grow.
        EXPECT_EQ(boundsOf(*editor.ButPrev()), (Bounds{10, 0, 33, 20}));
        EXPECT_EQ(boundsOf(*editor.ButNext()), (Bounds{43, 0, 33, 20}));
        EXPECT_EQ(boundsOf(*editor.RectAutoComp()), (Bounds{299, 348, 300, 160}));
        EXPECT_EQ(editor.imgNext->Width(), editor.CnvText()->Width());
        EXPECT_EQ(editor.imgNext->Height(), editor.CnvText()->Height());
        // The new view is painted: white text area, numbers in the gutter.
        EXPECT_TRUE(isWhite(pixel(*editor.imgNext, 700, 250)));
        ViewMetrics const view(editor);
        // The numbers end near x 45, so ink at 40 or beyond shows that the gutter was drawn as
        // well.
        EXPECT_GE(rightmostInk(*editor.imgNext, 0, 50, int(view.baseline(0) - view.h0), int(view.baseline(0))), 40);
    }
}

TEST_F(EditorViewTest, TheErrorListShortensTheCanvasOnce)
{
    auto window = withText(lines(3));
    Ctrl_CodeFinal& editor = *window->editor;
    // Held to compare identity: a rebuilt view would be another object, even with the same
    // content.
    auto const view = editor.imgNext;
    editor.Cmd_SetErrorBox(true);
    // The second call must change nothing, or the canvas would lose another 200.
    editor.Cmd_SetErrorBox(true);
    // The height really becomes -5. It is not cut off at 0, as hiding the list adds the 200 back
    // and would then end at 200 instead of 195.
    EXPECT_EQ(editor.CnvText()->Height(), 195 - 200);
    EXPECT_EQ(editor.ScrY()->Height(), 195 - 200);
    EXPECT_TRUE(editor.LBErrors()->Visible());
    EXPECT_TRUE(editor.LBErrors()->Enabled());
    EXPECT_EQ(editor.imgNext, view);
    // A canvas without area leaves the view as it is.
    editor.Cmd_Resizing();
    EXPECT_EQ(editor.imgNext, view);
    editor.Cmd_SetErrorBox(false);
    // Hiding twice must not add the 200 a second time either.
    editor.Cmd_SetErrorBox(false);
    EXPECT_EQ(editor.CnvText()->Height(), 195);
    EXPECT_EQ(editor.ScrY()->Height(), 195);
    EXPECT_FALSE(editor.LBErrors()->Visible());
    EXPECT_FALSE(editor.LBErrors()->Enabled());
}

// The number column is checked by its ink. The row count comes from the measured font, so the test
// holds for fonts of different heights as long as twelve lines do not fit.
TEST_F(EditorViewTest, LinesAreNumberedFromZeroEndingAtX45AndScrollWithinTheirRange)
{
    auto window = withText(lines(12));
    Ctrl_CodeFinal& editor = *window->editor;
    ViewMetrics const view(editor);
    std::int64_t const rows = view.rowsFitting(195);
    ASSERT_LT(rows, 12);
    EXPECT_EQ(editor.bottomLine, rows - 1);
    EXPECT_EQ(editor.ScrY()->MaximumValue(), 12 - rows);

    // Scrolled to the end every remaining line fits: the range stays.
    editor.ScrY()->Value(int(12 - rows));
    EXPECT_EQ(editor.bottomLine, 999999999);
    EXPECT_EQ(editor.ScrY()->MaximumValue(), 12 - rows);

    // " 2" (padded to the width of "11") and "11" both end at x 45.
    auto inkOfRow = [&](std::int64_t row, bool leftmost) {
        int const top = int(view.baseline(row) - view.h0);
        int const bottom = int(view.baseline(row)) + 1;
        if (!leftmost)
            return rightmostInk(*editor.imgNext, 0, 50, top, bottom);
        for (int x = 0; x < 50; ++x) {
            for (int y = top; y <= bottom; ++y) {
                if (!isWhite(pixel(*editor.imgNext, x, y)))
                    return x;
            }
        }
        return -1;
    };
    std::int64_t const lastRow = rows - 1;
    // After scrolling, the first row shows a number of one digit and the last row shows 11, the
    // pair that tells right alignment from left alignment.
    for (std::int64_t row : {std::int64_t(0), lastRow}) {
        EXPECT_LE(inkOfRow(row, false), 45) << row;
        EXPECT_GE(inkOfRow(row, false), 45 - int(view.width("0"))) << row;
    }
    // The shorter number has to start further right by about one digit; half a digit is asked for,
    // to leave room for the shapes of the glyphs.
    EXPECT_GT(inkOfRow(0, true), inkOfRow(lastRow, true) + int(view.width("1")) / 2);
    // In dark grey, whatever colour numbers in the script take.
    int const rowTop = int(view.baseline(0) - view.h0);
    EXPECT_TRUE(showsColour(*editor.imgNext, 0, 50, rowTop, int(view.baseline(0)), ravik::Color(0x404040)));
    // The digits look like numbers of the script, so this makes sure they do not go through the
    // syntax colours.
    EXPECT_FALSE(showsColour(*editor.imgNext, 0, 50, rowTop, int(view.baseline(0)), editor.NumberColor));
    EXPECT_LT(inkOfRow(lastRow, true), 45 - int(view.width("11")) + 3);

    // A document of one line shows its "0" there as well.
    editor.SetCurrentText("x");
    editor.ScrY()->Value(0);
    EXPECT_LE(inkOfRow(0, false), 45);
    EXPECT_GE(inkOfRow(0, true), 45 - int(view.width("0")) - 1);
    // No number may appear below the last line of the document.
    EXPECT_EQ(inkOfRow(1, false), -1);
}

TEST_F(EditorViewTest, TheSelectionBandCoversTheSelectedStretchOnly)
{
    // Lines of blanks draw no ink, so the band shows bare.
    auto window = withText(lines(6, QString(10, QLatin1Char(' '))));
    Ctrl_CodeFinal& editor = *window->editor;
    ViewMetrics const view(editor);
    double const cell = view.width(" ");
    // Turns a column into a pixel, with the text starting at x 50: for cells 8 wide, column 3.5
    // lies at 78, the middle of the fourth cell.
    auto colourAt = [&](std::int64_t row, double column) {
        return pixel(*editor.imgNext, 50 + column * cell, view.baseline(row) - view.h0 / 2);
    };
    struct Case {
        editstate::Cursor start, end;
        // Row and column (in cells, the middle of one) of probes inside and
        // outside the band.
        std::vector<std::pair<std::int64_t, double>> inside, outside;
    };
    for (Case const& c : {Case{{2, 3}, {4, 5}, {{2, 3.5}, {3, 0.5}, {3, 25}, {4, 4.5}}, {{1, 5}, {2, 2.5}, {4, 5.5}, {5, 1}}},
                          Case{{1, 0}, {3, 0}, {{1, 0.2}, {2, 9}}, {{3, 0.5}, {0, 1}}},
                          Case{{2, 2}, {2, 4}, {{2, 2.5}, {2, 3.5}}, {{2, 1.5}, {2, 4.5}}}}) {
        SCOPED_TRACE(testing::Message() << "from " << c.start.line << "," << c.start.column);
        // SelLine and SelPosition are the fixed end and EditLine and EditPosition the cursor.
        // Setting the fields paints nothing, hence the drawText call after them.
        editor.currentEdit->SelLine = c.start.line;
        editor.currentEdit->SelPosition = c.start.column;
        editor.currentEdit->EditLine = c.end.line;
        editor.currentEdit->EditPosition = c.end.column;
        editor.drawText(-1);
        for (auto const& [row, column] : c.inside) {
            EXPECT_EQ(colourAt(row, column), editor.SelectionColor) << row << " " << column;
        }
        for (auto const& [row, column] : c.outside) {
            EXPECT_TRUE(isWhite(colourAt(row, column))) << row << " " << column;
        }
    }
}

TEST_F(EditorViewTest, SyntaxColoursLandOnTheirPieces)
{
    QString const line = QStringLiteral("for x = 12; \"s\" // c");
    auto window = withText(line);
    Ctrl_CodeFinal& editor = *window->editor;
    ViewMetrics const view(editor);
    int const top = int(view.baseline(0) - view.h0);
    int const bottom = int(view.baseline(0)) + 2;
    // Gives the pixels a piece covers, from the measured width of the text before it. "12" starts
    // at index 8, so with cells 8 wide it spans 114 to 130. The first match counts, so a piece
    // must not occur earlier in the line.
    auto span = [&](QString const& piece) {
        qsizetype const at = line.indexOf(piece);
        return std::pair<int, int>(int(50 + view.width(line.left(at))), int(50 + view.width(line.left(at + piece.size()))));
    };
    struct Case {
        char const* piece;
        ravik::Color colour;
    };
    for (Case const& c : {Case{"for", editor.KeywordColor}, Case{"x", editor.VarColor}, Case{"12", editor.NumberColor},
                          Case{"\"s\"", editor.StringColor}, Case{"// c", editor.CommentColor}}) {
        auto const [from, to] = span(c.piece);
        EXPECT_TRUE(showsColour(*editor.imgNext, from, to, top, bottom, c.colour)) << c.piece;
        // No piece is drawn in a colour of another.
        for (ravik::Color other : {editor.KeywordColor, editor.NumberColor, editor.StringColor}) {
            if (other != c.colour) {
                EXPECT_FALSE(showsColour(*editor.imgNext, from, to, top, bottom, other)) << c.piece;
            }
        }
    }
    // Separators are black; nothing lies left of x 50 but the numbers.
    auto const [from, to] = span(" = ");
    EXPECT_TRUE(showsColour(*editor.imgNext, from, to, top, bottom, ravik::Color(0x000000)));
}

TEST_F(EditorViewTest, TheHorizontalRangeFollowsTheWidestLineOnScreen)
{
    // Three blanks, the "W" and 196 letters make 200 characters, far wider than the canvas.
    auto window = withText(QStringLiteral("   W") + QString(196, QLatin1Char('a')));
    Ctrl_CodeFinal& editor = *window->editor;
    ViewMetrics const view(editor);
    // The fewest characters that reach the right edge.
    auto reaching = [&](std::int64_t n) {
        std::int64_t k = 1;
        while (view.width(QString(int(k), QLatin1Char('a'))) + 50 < editor.imgNext->Width())
            ++k;
        return std::min(k, n);
    };
    std::int64_t const k = reaching(200);
    // Two more than the characters that do not fit: 200 with 74 on screen give 128.
    EXPECT_EQ(editor.ScrX()->MaximumValue(), 200 - k + 2);
    int const top = int(view.baseline(0) - view.h0);
    int const bottom = int(view.baseline(0));
    // Before scrolling the three blanks stand at the left, so there is no ink until the "W".
    EXPECT_EQ(rightmostInk(*editor.imgNext, 50, int(50 + 3 * view.width(" ")), top, bottom), -1);

    // Scrolled by three the "W" is the first character shown, at x 50.
    editor.ScrX()->Value(3);
    EXPECT_GE(rightmostInk(*editor.imgNext, 50, int(50 + view.width("W")), top, bottom), 50);
    // The gutter does not move.
    EXPECT_GE(rightmostInk(*editor.imgNext, 0, 50, top, bottom), 40);

    // A value beyond the new maximum is pulled back two below it.
    editor.ScrX()->Value(editor.ScrX()->MaximumValue());
    editor.SetCurrentText(QString(150, QLatin1Char('a')));
    EXPECT_EQ(editor.ScrX()->Value(), 150 - k);
    EXPECT_EQ(editor.ScrX()->MaximumValue(), 150 - k + 2);
    // A value within it stays.
    editor.ScrX()->Value(5);
    // One character fewer lowers the maximum by one, so the range is worked out anew while the
    // value of 5 still lies within it.
    editor.SetCurrentText(QString(149, QLatin1Char('a')));
    EXPECT_EQ(editor.ScrX()->Value(), 5);
    // Without a line wider than the text area the range goes.
    editor.SetCurrentText(QStringLiteral("short"));
    EXPECT_EQ(editor.ScrX()->Value(), 0);
    EXPECT_EQ(editor.ScrX()->MaximumValue(), 0);
}

TEST_F(EditorViewTest, TheWheelScrollsByLinesWithinTheRange)
{
    auto window = withText(lines(3));
    Ctrl_CodeFinal& editor = *window->editor;
    // Nothing to scroll.
    EXPECT_FALSE(editor.Event_MouseWheel(10, 10, 0, 3));
    editor.SetCurrentText(lines(40));
    int const maximum = editor.ScrY()->MaximumValue();
    ASSERT_GE(maximum, 10);
    // A sideways turn is declined too, and the vertical position stays.
    EXPECT_FALSE(editor.Event_MouseWheel(10, 10, 4, 0));
    EXPECT_EQ(editor.ScrY()->Value(), 0);

    struct Case {
        int from, delta, to;
    };
    // The sum is held within the range: 2 - 5 would be -3 and becomes 0, and two lines before the
    // end a step of 5 stops at the maximum. 3 + 2 lies inside and stays 5.
    for (Case const c : {Case{2, -5, 0}, Case{maximum - 2, 5, maximum}, Case{3, 2, 5}}) {
        editor.ScrY()->Value(c.from);
        EXPECT_TRUE(editor.Event_MouseWheel(10, 10, 0, c.delta));
        EXPECT_EQ(editor.ScrY()->Value(), c.to) << c.from << " " << c.delta;
        std::int64_t const rows = ViewMetrics(editor).rowsFitting(195);
        // Scrolling has to renew bottomLine as well. Once the last of the 40 lines is on screen it
        // takes the large value.
        EXPECT_EQ(editor.bottomLine, c.to + rows < 40 ? c.to + rows - 1 : 999999999);
    }

    // A notch of a real wheel over the text scrolls the platform's lines per
    // notch down. (The canvas leaves the wheel to the control; an event made
    // here goes to the control directly, as Qt passes on only real ones.)
    editor.ScrY()->Value(0);
    QWidget* control = editor.widget();
    // A vertical angle of -120 is one notch towards the user.
    QWheelEvent notch(QPointF(30, 30), control->mapToGlobal(QPointF(30, 30)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &notch);
    // The number of lines per notch is a setting of the platform, so it is asked for and not
    // written down here.
    EXPECT_EQ(editor.ScrY()->Value(), std::min(maximum, QApplication::wheelScrollLines()));
}

TEST_F(EditorViewTest, DroppedTextReplacesTheSelectionAsOneSnapshot)
{
    auto window = withText(QStringLiteral("one\ntwo\nthree\nfour"));
    Ctrl_CodeFinal& editor = *window->editor;
    CEditData& document = *editor.currentEdit;
    editstate::load(document, {{"one", "two", "three", "four"}, {2, 2}, {0, 1}});
    std::size_t const snapshots = document.History.size();

    // Plays both steps of a drag. Qt offers no drop to a widget that refused the drag on entering,
    // so the drop is not sent in that case.
    auto drop = [&](QMimeData const& data) {
        QWidget* target = editor.widget();
        QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    QMimeData text;
    text.setText(QStringLiteral("X\nY"));
    EXPECT_TRUE(drop(text));
    // The text goes where the selection was, not to the point of the drop, and the cursor ends up
    // behind the "Y".
    EXPECT_EQ(editstate::stateOf(document), (editstate::EditState{{"oX", "Yree", "four"}, {1, 1}, editstate::NoSelection}));
    EXPECT_TRUE(document.isChanged);
    // Removing the selection and inserting the text count as one step, so a single undo can bring
    // back both.
    EXPECT_EQ(document.History.size(), snapshots + 1);
    EXPECT_EQ(document.History.back().joined(), "oX\nYree\nfour");

    // Files are not taken, even when they carry their paths as text.
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.txt"))});
    file.setText(QStringLiteral("/tmp/x.txt"));
    EXPECT_FALSE(drop(file));
    EXPECT_EQ(document.getText(), "oX\nYree\nfour");

    // Without a document a drop changes nothing.
    editor.SetSaved(true, QString());
    editor.Cmd_Close(QString());
    ASSERT_EQ(editor.currentEdit, nullptr);
    // What the drop answers is left open here; it has to pass without a document appearing.
    drop(text);
    EXPECT_EQ(editor.currentEdit, nullptr);
}

TEST_F(EditorViewTest, TheCursorBlinksAtItsMeasuredPlace)
{
    struct Case {
        char const* line;
        std::int64_t position;
        int scrolled;
        // The prefix whose width places the cursor; none: not drawn.
        std::optional<QString> prefix;
    };
    // A long first line gives the horizontal scrollbar a range, without which the scrolled cases
    // could not be set. The cursor is tested on the second line.
    QString const wide = QStringLiteral("\t") + QString(190, QLatin1Char('a'));
    // An empty prefix puts the cursor at x 50, no prefix means it is out of view. The tab fills
    // four columns, so position 1 of the tabbed line is column 4: scrolled by 4 it is at the left
    // edge, scrolled by 5 it is gone.
    for (Case const& c : {Case{"abc", 0, 0, QString()}, Case{"abc", 2, 0, QStringLiteral("ab")},
                          Case{"\tx", 1, 0, QStringLiteral("    ")}, Case{"\tx", 1, 5, std::nullopt},
                          Case{"\tx", 1, 4, QString()}}) {
        SCOPED_TRACE(testing::Message() << c.line << " at " << c.position << " scrolled " << c.scrolled);
        auto window = withText(wide + QLatin1Char('\n') + QString::fromUtf8(c.line));
        Ctrl_CodeFinal& editor = *window->editor;
        editor.ScrX()->Value(c.scrolled);
        editor.currentEdit->EditLine = 1;
        editor.currentEdit->EditPosition = c.position;
        ViewMetrics const view(editor);
        int const y = int(view.baseline(1) - view.h / 2);
        int const x = c.prefix ? int(50 + std::trunc(view.width(*c.prefix))) : -1;
        // The flag tells what the next tick does, not what is on screen: it is true before the
        // tick that draws the cursor and false while the cursor shows.
        ASSERT_TRUE(editor.cursorOn);
        editor.EditorTimer_Action();
        EXPECT_FALSE(editor.cursorOn);
        if (c.prefix) {
            EXPECT_EQ(pixel(*editor.imgNext, x, y), ravik::Color(0x000000));
            // Two pixels to the right the view is white again, so the cursor is a thin line and
            // not a block.
            EXPECT_TRUE(isWhite(pixel(*editor.imgNext, x + 2, int(view.baseline(1) + 1))));
        } else {
            EXPECT_EQ(rightmostInk(*editor.imgNext, 50, 60, y, y), -1);
        }
        editor.EditorTimer_Action();
        EXPECT_TRUE(editor.cursorOn);
        if (c.prefix) {
            // The second tick has to give back the background, not just turn the flag.
            EXPECT_TRUE(isWhite(pixel(*editor.imgNext, x, y)));
        }
    }
}

TEST_F(EditorViewTest, TypingPausesTakeTheSnapshotOnTheFifthTickUnlessTextIsSelected)
{
    auto window = withText(QStringLiteral("abc"));
    Ctrl_CodeFinal& editor = *window->editor;
    CEditData& document = *editor.currentEdit;
    // Puts the text into the document without a key press, so the count is set to 0 by hand.
    auto typed = [&](QString const& text) {
        document.insertText(text);
        editor.historyTimeCounter = 0;
    };
    auto ticks = [&](int count) {
        for (int i = 0; i < count; ++i)
            editor.EditorTimer_Action();
    };
    std::size_t const before = document.History.size();

    typed("d");
    // Four ticks take the count from 0 to 4 and record nothing. The fifth takes the snapshot and
    // sets it to -1, which means that no pause is being counted.
    ticks(4);
    EXPECT_EQ(document.History.size(), before);
    EXPECT_EQ(editor.historyTimeCounter, 4);
    ticks(1);
    EXPECT_EQ(document.History.size(), before + 1);
    EXPECT_EQ(document.History.back().joined(), "dabc");
    EXPECT_EQ(editor.historyTimeCounter, -1);

    // Typing again before the fifth tick starts the count again.
    typed("e");
    ticks(3);
    // Three ticks had passed and four more follow. Had the count gone on, the snapshot would have
    // come at the second of them.
    typed("f");
    ticks(4);
    EXPECT_EQ(document.History.size(), before + 1);
    ticks(1);
    EXPECT_EQ(document.History.back().joined(), "defabc");

    // A selection holds the count and the blinking.
    typed("g");
    ticks(2);
    // Selects from the start of the line to the cursor. The count is at 2 by now and has to stay
    // there however many ticks pass.
    document.SelLine = 0;
    document.SelPosition = 0;
    bool const cursor = editor.cursorOn;
    ticks(6);
    EXPECT_EQ(editor.historyTimeCounter, 2);
    EXPECT_EQ(editor.cursorOn, cursor);
    // A position of -1 means no selection. The count goes on from 2, so two ticks reach 4 and the
    // third takes the snapshot.
    document.SelPosition = -1;
    ticks(2);
    EXPECT_EQ(document.History.back().joined(), "defabc");
    ticks(1);
    EXPECT_EQ(document.History.back().joined(), "defgabc");

    // A tick whose text equals the latest snapshot adds none and ends the
    // count all the same.
    std::size_t const now = document.History.size();
    // Set to 4 so that the next tick is the one that would record.
    editor.historyTimeCounter = 4;
    ticks(1);
    EXPECT_EQ(document.History.size(), now);
    EXPECT_EQ(editor.historyTimeCounter, -1);
}

TEST_F(EditorViewTest, IsEventImplementedTellsWhichEventsTheHostHandles)
{
    auto window = openEditor(EditorSetup().beforeOpening([](Ctrl_CodeFinal& editor) {
        // The one handler added at the start, so a yes for other names would show that the answer
        // does not follow the handlers.
        editor.Data_Close.AddHandler([](std::shared_ptr<CEditData>) { return std::int64_t(1); });
    }));
    Ctrl_CodeFinal& editor = *window->editor;
    EXPECT_TRUE(editor.IsEventImplemented("Data_Close"));
    // Names are compared without regard to case.
    EXPECT_TRUE(editor.IsEventImplemented("data_close"));
    for (char const* name : {"Opening", "Data_Store", "Data_Reload", "Data_Build", "Data_New", "Data_Open",
                             "ConstructContextualMenu", "ContextualMenuItemSelected", "Data_Closing", "Paint"})
        EXPECT_FALSE(editor.IsEventImplemented(name)) << name;
    // A handler added later counts from then on, so the answer is worked out at the call and not
    // kept from the opening.
    editor.Opening.AddHandler([] {});
    EXPECT_TRUE(editor.IsEventImplemented("Opening"));
}

} // namespace

// The editor control's keys: typing and editing with the formatting aids,
// the Command shortcuts, the jumps between fields and parameters, the arrow
// keys with and without Shift, and the scrolling that keeps the cursor in
// view. The other cursor keys and the indenting of lines have files of their
// own.
#include "designer/codeeditor/Ctrl_CodeFinal.h"

#include "designer/codeeditor/ScriptLineScan.h"
#include "designer/codeeditor/ViewLayout.h"
#include "designer/core/TextChars.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Keyboard.h"
#include "ravik/ui/Picture.h"

#include <cmath>

namespace {

// The codes of the keys that type no character.
namespace Key {
constexpr char16_t Backspace = 8;
constexpr char16_t Tab = 9;
constexpr char16_t Return = 13;
constexpr char16_t Escape = 27;
constexpr char16_t Left = 28;
constexpr char16_t Right = 29;
constexpr char16_t Up = 30;
constexpr char16_t Down = 31;
constexpr char16_t Delete = 127;
constexpr char16_t Home = 1;
constexpr char16_t End = 4;
constexpr char16_t PageUp = 11;
constexpr char16_t PageDown = 12;
// The last code of the control characters; those no key above names have
// no meaning here.
constexpr char16_t LastControlCode = 30;
} // namespace Key

// A negative count gives an empty string, so a depth below zero cannot reach the QString
// constructor.
QString tabs(std::int64_t count)
{
    return QString(qsizetype(std::max<std::int64_t>(count, 0)), QLatin1Char('\t'));
}

// Counts characters as TextChars does, not UTF-16 units, which is the measure cursor and selection
// positions use. The line must exist.
std::int64_t lineLength(CEditData const& document, std::int64_t line)
{
    return TextChars::charCount(document.CurrentText.at(line));
}

// One step of a point (line, position) by an arrow key; a step out of the
// document leaves it.
void movePoint(CEditData const& document, char16_t code, std::int64_t& line, std::int64_t& position)
{
    std::int64_t const last = document.CurrentText.size() - 1;
    switch (code) {
    case Key::Left:
        if (position >= 1) {
            --position;
        } else if (line >= 1) {
            --line;
            position = lineLength(document, line);
        }
        break;
    case Key::Right:
        if (position < lineLength(document, line)) {
            ++position;
        } else if (line < last) {
            ++line;
            position = 0;
        }
        break;
    case Key::Up:
        if (line >= 1) {
            --line;
            position = std::min(position, lineLength(document, line));
        }
        break;
    case Key::Down:
        if (line < last) {
            ++line;
            position = std::min(position, lineLength(document, line));
        }
        break;
    default:
        break;
    }
}

} // namespace

bool Ctrl_CodeFinal::Event_KeyDown(QString const& key)
{
    return Ev_KeyDown(key);
}

// Runs one key against the current document and reports it handled on every path. Cases that end
// in break have gone through the editing route and share the afterEdit(true) at the bottom; cases
// that return have done their own repaint or need none. A new case has to pick one of the two.
bool Ctrl_CodeFinal::Ev_KeyDown(QString const& key)
{
    if (!currentEdit)
        return true;
    // The document stays alive while the key acts, whatever the repaints do.
    std::shared_ptr<CEditData> const document = currentEdit;
    CEditData& d = *document;
    // Works on the cursor as it stands before this key acts. An empty key does this scroll and
    // nothing else.
    followCursorSideways();
    if (key.isEmpty())
        return true;
    // Only the first UTF-16 unit chooses the case; the default case still inserts the whole key
    // string.
    char16_t const code = key.at(0).unicode();
    autoClosers_.forgetStale(d);
    // The destructor calls keyDone on every return below, after the key has acted. It holds
    // references, so it has to be declared after the document pointer in order to be destroyed
    // before it.
    struct KeyDone {
        AutoClosers& closers;
        std::shared_ptr<CEditData> const& document;
        ~KeyDone() { closers.keyDone(document); }
    } const keyDone{autoClosers_, document};
    // Tested before everything else, so arrows, Home and End mean something different with Command
    // held, and a Command key without a shortcut types nothing.
    if (ravik::Keyboard::CommandKey()) {
        commandShortcut(code);
        return true;
    }
    // autoBoxStatus is -2 after Escape has dismissed the completion list, -1 when there is no
    // list, and from 0 up the index of the chosen row. The value is read here, before the key can
    // change it.
    bool const popupOpen = autoBoxStatus >= 0;
    bool const aids = FormatHelper;
    // A quote or closing bracket typed right before the partner the aids
    // put in steps over it.
    if (aids && (code == u'"' || code == u')' || code == u']') && autoClosers_.takeAtCursor(d, key.at(0))) {
        // Nothing is inserted, the cursor only passes the character already there, so afterEdit is
        // told to leave the history count alone.
        ++d.EditPosition;
        afterEdit(false);
        return true;
    }
    switch (code) {
    case Key::Backspace:
        d.removeText(true);
        // A list dismissed with Escape is not reopened here; otherwise the expression left of the
        // cursor is read again from the shortened text.
        if (autoBoxStatus > -2) {
            autoBoxSValue = d.getExpressionLeft(-1, -1, false);
            autoBoxStatus = autoBoxSValue.isEmpty() ? -1 : 0;
        }
        break;
    case Key::Tab:
        // Tab is tried in a fixed order: accept the completion, outdent with Shift, jump or indent
        // with a selection, jump to the next parameter, and last insert a tab character.
        if (popupOpen) {
            autoComplete(autoBoxStatus);
            return true;
        }
        if (ravik::Keyboard::ShiftKey()) {
            indentLines(true);
            return true;
        }
        if (d.SelPosition >= 0) {
            // A selected expression (a template's field) passes the Tab on
            // to the next one; any other selection has its lines indented.
            if (!fieldJump()) {
                indentLines(false);
                return true;
            }
        } else if (d.inString(-1, -1) || !parameterJump()) {
            d.insertText(key);
        }
        break;
    case Key::Return:
        if (popupOpen) {
            autoComplete(autoBoxStatus);
            historyTimeCounter = 0;
            return true;
        }
        // With the aids on, the new line starts at the current depth: a depth of 2 inserts a
        // newline and two tabs.
        d.insertText(aids ? QLatin1Char('\n') + tabs(d.getBeginTabs(-1)) : QStringLiteral("\n"));
        break;
    case Key::Escape:
        // The first Escape sets -2, which keeps the list shut while the word goes on. A second one
        // returns to -1, and afterEdit may then open the list again at once if an expression ends
        // at the cursor.
        if (autoBoxStatus > -2) {
            autoBoxStatus = -2;
            drawText(-1);
            return true;
        }
        autoBoxStatus = -1;
        afterEdit(false);
        return true;
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down:
        if (arrowKeys(code))
            drawText(-1);
        return true;
    case Key::Home:
        moveCaret(CaretMove::LineStart);
        return true;
    case Key::End:
        moveCaret(CaretMove::LineEnd);
        return true;
    case Key::PageUp:
        moveCaret(CaretMove::PageUp);
        return true;
    case Key::PageDown:
        moveCaret(CaretMove::PageDown);
        return true;
    case u';':
        d.insertText(aids && !d.inString(-1, -1) ? QStringLiteral(";\n") + tabs(d.getBeginTabs(-1))
                                                 : QStringLiteral(";"));
        break;
    case u'"':
        // Outside a string both quotes go in and the cursor steps back between them; the pair is
        // registered only then, with the cursor in its final place. Inside a string the quote is
        // escaped instead, since the closing quote put in by the aids was already dealt with
        // above.
        if (aids && !d.inString(-1, -1)) {
            d.insertText(QStringLiteral("\"\""));
            --d.EditPosition;
            autoClosers_.added(document);
        } else {
            d.insertText(aids ? QStringLiteral("\\\"") : QStringLiteral("\""));
        }
        break;
    case u'(':
    case u'[':
        if (aids && !d.inString(-1, -1)) {
            QString const closing = code == u'(' ? QStringLiteral(")") : QStringLiteral("]");
            // The selected text is read before insertText changes the document, so a selected abc
            // becomes (abc), with the cursor just before the closing bracket.
            d.insertText(key.left(1) + d.getSelectedText() + closing);
            --d.EditPosition;
            autoClosers_.added(document);
        } else {
            d.insertText(key);
        }
        break;
    case u'{':
        if (aids && !d.inString(-1, -1))
            insertBlock();
        else
            d.insertText(key);
        break;
    // Delete has code 127, above LastControlCode, so without its own case it would be inserted as
    // text.
    case Key::Delete:
        d.removeText(false);
        break;
    default:
        // The other control characters have no meaning here: handled, and
        // nothing changes.
        if (code <= Key::LastControlCode)
            return true;
        d.insertText(key);
        break;
    }
    afterEdit(true);
    return true;
}

void Ctrl_CodeFinal::followCursorSideways()
{
    followSideways(currentEdit->EditLine, currentEdit->EditPosition);
}

// Scrolls horizontally until the given point can be seen. ScrX counts characters of the text as
// shown by shownText, not characters of the document line, so the position is converted first. A
// line outside the document is ignored.
void Ctrl_CodeFinal::followSideways(std::int64_t line, std::int64_t position)
{
    CEditData const& d = *currentEdit;
    if (line < 0 || line >= d.CurrentText.size())
        return;
    QString const shown = shownText(TextChars::firstChars(d.CurrentText.at(line), position));
    // When the point lies at or left of the first visible column, the view moves to three columns
    // before it: scrolled to 20 with the point at 12, it goes to 9.
    qsizetype const column = TextChars::charCount(shown);
    if (ScrX()->Value() >= column)
        ScrX()->Value(int(column - 3));
    if (!imgNext)
        return;
    ravik::Graphics& g = imgNext->Graphics();
    double const room = g.Width() - ViewLayout::TextLeft;
    // Read after the possible scroll above, so the width is measured from the new left edge.
    QString const visible = TextChars::afterFirstChars(shown, ScrX()->Value());
    auto const tooWide = [&](qsizetype dropped) {
        QString const rest = TextChars::afterFirstChars(visible, dropped);
        return !rest.isEmpty() && std::trunc(g.TextWidth(rest)) >= room;
    };
    if (!tooWide(0))
        return;
    // The fewest characters to drop from the left for the rest to fit; the
    // view then scrolls two columns further.
    qsizetype low = 1;
    qsizetype high = TextChars::charCount(visible);
    while (low < high) {
        qsizetype const middle = (low + high) / 2;
        if (tooWide(middle))
            low = middle + 1;
        else
            high = middle;
    }
    ScrX()->Value(int(ScrX()->Value() + low + 2));
}

// The caller returns right after this without afterEdit, so each command that changes the text has
// to call textChanged and drawText itself.
void Ctrl_CodeFinal::commandShortcut(char16_t code)
{
    CEditData& d = *currentEdit;
    switch (code) {
    case u'a': {
        // Selects only: the clipboard keeps what it holds.
        std::int64_t const last = d.CurrentText.size() - 1;
        d.SelLine = 0;
        d.SelPosition = 0;
        d.EditLine = last;
        d.EditPosition = lineLength(d, last);
        drawText(-1);
        return;
    }
    case u'c':
        Cmd_Copy();
        return;
    case Key::Home:
        moveCaret(CaretMove::DocumentStart);
        return;
    case Key::End:
        moveCaret(CaretMove::DocumentEnd);
        return;
    case Key::Left:
        moveCaret(CaretMove::WordLeft);
        return;
    case Key::Right:
        moveCaret(CaretMove::WordRight);
        return;
    case u'v':
        Cmd_Paste();
        return;
    case u'x':
        Cmd_Cut();
        return;
    case u'7':
        toggleComment();
        textChanged();
        drawText(-1);
        return;
    case u'z':
        if (ravik::Keyboard::ShiftKey())
            d.redo();
        else
            d.undo();
        textChanged();
        drawText(-1);
        return;
    default:
        return;
    }
}

// Each line is switched on its own, so a mixed selection is swapped: "//a" and "b" become "a" and
// "//b". The mark counts only at the very start of a line; behind a tab it is not seen and the
// line gets another one in front.
void Ctrl_CodeFinal::toggleComment()
{
    CEditData& d = *currentEdit;
    std::int64_t const first = d.SelPosition > -1 ? d.SelLine : d.EditLine;
    d.isChanged = true;
    QLatin1String const mark("//");
    for (std::int64_t i = std::max<std::int64_t>(first, 0); i <= d.EditLine && i < d.CurrentText.size(); ++i) {
        QString const& line = d.CurrentText.at(i);
        d.CurrentText.set(i, line.startsWith(mark) ? line.mid(2) : mark + line);
    }
}

// Returns false, with nothing changed, when the selection is not the expression ending at the
// cursor; the caller then indents lines instead. True means the Tab is used up, even if no further
// expression was found.
bool Ctrl_CodeFinal::fieldJump()
{
    CEditData& d = *currentEdit;
    QString const selected = d.getSelectedText();
    bool const withDots = ravik::same(selected, d.getExpressionLeft(-1, -1, false));
    if (!withDots && !ravik::same(selected, d.getExpressionLeft(-1, -1, true)))
        return false;
    // The next expression after the cursor: with the whole dotted one
    // selected, the next part; with its last part selected, the next whole.
    for (std::int64_t i = d.EditLine; i < d.CurrentText.size(); ++i) {
        std::u32string const chars = TextChars::codePoints(d.CurrentText.at(i));
        // The cursor's line is searched from the cursor on, later lines from their start. Indexing
        // code points keeps p in the same unit as EditPosition.
        for (std::int64_t p = i == d.EditLine ? d.EditPosition : 0; p < std::int64_t(chars.size()); ++p) {
            std::u32string_view const found = ScriptLineScan::expressionRight(chars, p, withDots);
            if (found.empty())
                continue;
            d.SelLine = i;
            d.SelPosition = p;
            d.EditLine = i;
            d.EditPosition = p + std::int64_t(found.size());
            return true;
        }
    }
    // The last expression of the document: the selection stays.
    return true;
}

// Acts only with the cursor directly before a comma, and selects what lies between it and the next
// comma or closing bracket on the same line. In "f(a,b,c)" with the cursor at 3, the next stop is
// at 5, so 4 to 5 is selected: the "b". Otherwise it returns false and moves nothing.
bool Ctrl_CodeFinal::parameterJump()
{
    CEditData& d = *currentEdit;
    std::u32string const chars = TextChars::codePoints(d.CurrentText.at(d.EditLine));
    std::size_t const at = std::size_t(std::max<std::int64_t>(d.EditPosition, 0));
    if (at >= chars.size() || chars[at] != U',')
        return false;
    std::size_t const end = chars.find_first_of(U",)", at + 1);
    if (end == std::u32string::npos)
        return false;
    d.SelLine = d.EditLine;
    d.SelPosition = std::int64_t(at) + 1;
    d.EditPosition = std::int64_t(end);
    return true;
}

void Ctrl_CodeFinal::insertBlock()
{
    CEditData& d = *currentEdit;
    // Taken before the insertion, since the new brace would change what is measured.
    std::int64_t const depth = d.getBeginTabs(-1);
    // Inside a block the new one is a statement and ends with ";"; the
    // whole script is one statement, after which ";" is refused.
    QString const end = d.cursorInBlock() ? QStringLiteral("};\n") : QStringLiteral("}\n");
    d.insertText(QStringLiteral("{\n") + tabs(depth + 1) + QLatin1Char('\n') + tabs(depth) + end);
    // The inserted text ends with a newline, leaving the cursor three lines below the opening
    // brace; two up is the empty inner line. At depth 1 that line holds two tabs, so the cursor
    // goes to column 2.
    d.EditLine -= 2;
    d.EditPosition = depth + 1;
}

// Brings the completion state, the picture and the vertical scroll in line with the cursor. Pass
// true when the text may have changed: it restarts the history count and calls textChanged.
void Ctrl_CodeFinal::afterEdit(bool resetsHistoryCount)
{
    CEditData& d = *currentEdit;
    if (resetsHistoryCount) {
        historyTimeCounter = 0;
        textChanged();
    }
    std::int64_t const comment = d.commentPosition(d.EditLine);
    // No completion is offered with a selection, in a string, or at or behind the start of a
    // comment; commentPosition gives -1 for a line without one.
    if (d.SelPosition >= 0 || d.inString(-1, -1)) {
        autoBoxStatus = -1;
    } else if (comment != -1 && d.EditPosition >= comment) {
        autoBoxStatus = -1;
    } else if (d.getExpressionRight(-1, -1, false).isEmpty()) {
        autoBoxSValue = d.getExpressionLeft(-1, -1, false);
        if (!autoBoxSValue.isEmpty()) {
            if (autoBoxStatus != -2)
                autoBoxStatus = 0;
        } else {
            // A word has just been finished.
            d.updateDictionary();
            autoBoxStatus = -1;
        }
    }
    drawText(-1);
    followCursorDownwards();
}

void Ctrl_CodeFinal::followCursorDownwards()
{
    if (!imgNext)
        return;
    CEditData const& d = *currentEdit;
    double const h = imgNext->Graphics().TextHeight();
    auto const rows = std::int64_t((CnvText()->Height() - ViewLayout::FirstBaseline) / (h + ViewLayout::RowGap));
    // The highest first line that still fills the view: 100 lines with 30 rows give 69. The
    // maximum is only lowered here; it is raised below when the cursor needs it.
    std::int64_t const beyond = d.CurrentText.size() - 1 - rows;
    if (beyond < ScrY()->MaximumValue())
        ScrY()->MaximumValue(int(std::max<std::int64_t>(beyond, 0)));
    if (bottomLine < d.EditLine) {
        // The cursor's line comes to the bottom row.
        std::int64_t const top = d.EditLine - (bottomLine - ScrY()->Value());
        if (ScrY()->MaximumValue() < top)
            ScrY()->MaximumValue(int(top));
        ScrY()->Value(int(top));
    } else if (d.EditLine < ScrY()->Value()) {
        ScrY()->Value(int(d.EditLine));
    }
}

// Moves the cursor, one end of the selection, or the chosen completion row, and returns whether
// the caller has to repaint.
bool Ctrl_CodeFinal::arrowKeys(std::int64_t code)
{
    CEditData& d = *currentEdit;
    if (!cursorOn)
        drawCursor();
    bool const shift = ravik::Keyboard::ShiftKey();
    bool repaint = shift;
    // A new selection starts with both ends at the cursor. selBackwards records which end the
    // arrows move: the Sel end for Left and Up, the Edit end otherwise.
    if (shift && d.SelPosition < 0) {
        d.SelLine = d.EditLine;
        d.SelPosition = d.EditPosition;
        d.selBackwards = code == Key::Left || code == Key::Up;
    }
    // The selection is dropped but the move still starts from its Edit end: with columns 2 to 5
    // selected, Left goes to 4.
    if (!shift && d.SelPosition >= 0) {
        d.SelPosition = -1;
        repaint = true;
    }
    if (code == Key::Left || (code == Key::Right && autoBoxStatus >= 0)) {
        autoBoxStatus = -1;
        repaint = true;
    }
    auto const key = char16_t(code);
    if (shift && d.selBackwards) {
        movePoint(d, key, d.SelLine, d.SelPosition);
        // The moved start scrolls up into view, never down.
        if (d.SelLine < ScrY()->Value())
            ScrY()->Value(ScrY()->Value() - 1);
    } else {
        // With the list open, Up and Down choose a row and leave the cursor alone. The choice
        // wraps: of three rows, Up from 0 goes to 2 and Down from 2 to 0.
        if ((code == Key::Up || code == Key::Down) && autoBoxStatus >= 0) {
            auto const last = std::int64_t(autoBoxResult.size()) - 1;
            if (code == Key::Up)
                autoBoxStatus = autoBoxStatus - 1 < 0 ? last : autoBoxStatus - 1;
            else
                autoBoxStatus = autoBoxStatus + 1 > last ? 0 : autoBoxStatus + 1;
            return true;
        }
        movePoint(d, key, d.EditLine, d.EditPosition);
        // One line of scrolling is enough, since an arrow moves the point by at most one line.
        if (d.EditLine > bottomLine)
            ScrY()->Value(ScrY()->Value() + 1);
        if (d.EditLine < ScrY()->Value())
            ScrY()->Value(ScrY()->Value() - 1);
    }
    tidyKeySelection();
    return repaint;
}

// Restores the order other methods count on: the Sel end comes before the Edit end, and an empty
// selection is stored as SelPosition -1.
void Ctrl_CodeFinal::tidyKeySelection()
{
    CEditData& d = *currentEdit;
    if (d.SelLine == d.EditLine && d.SelPosition == d.EditPosition)
        d.SelPosition = -1;
    if (d.SelPosition == -1) {
        drawCursor();
    } else if (d.EditLine < d.SelLine || (d.EditLine == d.SelLine && d.EditPosition < d.SelPosition)) {
        std::swap(d.EditLine, d.SelLine);
        std::swap(d.EditPosition, d.SelPosition);
        d.selBackwards = !d.selBackwards;
    }
}

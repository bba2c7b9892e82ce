/*
 * Puts a text-area interface over QPlainTextEdit, with a character cap and a selection that code
 * can change in bulk. Such changes are made on a held cursor, selection_, while styles gather in
 * pendingStyle_; a zero-delay timer then runs showSelection(), which applies them and hands the
 * cursor to the widget. Until then the selection getters read the held cursor. Pending styles
 * belong to the selection they were set on, so they are flushed before it moves or the text is set
 * or extended.
 */
#include "ravik/ui/DesktopTextArea.h"

#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopMenuItem.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace ravik {

DesktopTextArea::DesktopTextArea()
    : DesktopUIControl(new QPlainTextEdit)
    , FontSettings(widget())
    , deferred_(std::make_unique<QObject>())
{
    QObject::connect(area(), &QPlainTextEdit::textChanged, area(), [this] {
        if (TextChanged.IsHandled())
            Guard([this] { TextChanged.Raise(*this); });
    });
    area()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(area(), &QPlainTextEdit::customContextMenuRequested, area(), [this](QPoint at) {
        // A handler replaces the standard menu even when it adds no entries; no menu shows then.
        if (ConstructContextualMenu.IsHandled()) {
            Guard([this, at] { ShowContextualMenu(at.x(), at.y()); });
            return;
        }
        std::unique_ptr<QMenu> const standard(area()->createStandardContextMenu());
        standard->exec(area()->viewport()->mapToGlobal(at));
    });
}

DesktopTextArea::~DesktopTextArea() = default;

QPlainTextEdit* DesktopTextArea::area() const
{
    return static_cast<QPlainTextEdit*>(widget());
}

QString DesktopTextArea::Text() const
{
    return area()->toPlainText();
}

void DesktopTextArea::Text(QString const& text)
{
    applyPendingStyle();
    area()->setPlainText(maximumCharacters_ > 0 && text.size() > maximumCharacters_ ? text.right(maximumCharacters_) : text);
    trimToCharacterCap();
}

void DesktopTextArea::AddText(QString const& text)
{
    applyPendingStyle();
    QTextCursor end(area()->document());
    end.movePosition(QTextCursor::End);
    // The empty format is passed explicitly because insertText() without one takes over the style
    // of the text before the cursor.
    if (maximumCharacters_ > 0 && text.size() > maximumCharacters_)
        end.insertText(text.right(maximumCharacters_), QTextCharFormat());
    else
        end.insertText(text, QTextCharFormat());
    trimToCharacterCap();
}

void DesktopTextArea::MaximumCharacterCount(int characters)
{
    maximumCharacters_ = std::max(0, characters);
    trimToCharacterCap();
}

int DesktopTextArea::LastLineLength() const
{
    return area()->document()->lastBlock().length() - 1;
}

void DesktopTextArea::trimToCharacterCap()
{
    int const excess = TextLength() - maximumCharacters_;
    if (maximumCharacters_ <= 0 || excess <= 0)
        return;
    // Whole lines: up to the start of the line after the excess, unless
    // that line is the last one.
    QTextDocument* const document = area()->document();
    // Looking up excess - 1, the last character that must go, keeps a cut at a line start from
    // taking a line too many. Take lines of 4, 4 and 4 characters, 14 with their line ends, and a
    // cap of 9: the excess is 5, character 4 is the first line's end, so 5 go and 9 stay. With a
    // cap of 10 the excess is 4, yet the same 5 go.
    QTextBlock const cut = document->findBlock(excess - 1);
    int end = excess;
    if (cut.isValid() && cut.next().isValid())
        end = cut.next().position();
    QTextCursor start(document);
    start.setPosition(end, QTextCursor::KeepAnchor);
    start.removeSelectedText();
}

int DesktopTextArea::TextLength() const
{
    // The document counts a final paragraph separator even when it is empty; that one is not part
    // of the text.
    return area()->document()->characterCount() - 1;
}

bool DesktopTextArea::ReadOnly() const
{
    return area()->isReadOnly();
}

void DesktopTextArea::ReadOnly(bool readOnly)
{
    area()->setReadOnly(readOnly);
}

bool DesktopTextArea::HasBorder() const
{
    return area()->frameShape() != QFrame::NoFrame;
}

void DesktopTextArea::HasBorder(bool border)
{
    area()->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

bool DesktopTextArea::HasVerticalScrollbar() const
{
    return area()->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void DesktopTextArea::HasVerticalScrollbar(bool has)
{
    area()->setVerticalScrollBarPolicy(has ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

bool DesktopTextArea::HasHorizontalScrollbar() const
{
    return area()->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void DesktopTextArea::HasHorizontalScrollbar(bool has)
{
    area()->setHorizontalScrollBarPolicy(has ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Without the bar long lines wrap, as they could not be scrolled into view. This also changes
    // what LineNumber() counts.
    area()->setLineWrapMode(has ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

void DesktopTextArea::BackgroundColor(Color color)
{
    backgroundColor_ = color;
    QPalette palette = area()->palette();
    palette.setColor(QPalette::Base, color.toQColor());
    area()->setPalette(palette);
}

bool DesktopTextArea::AllowTabs() const
{
    return !area()->tabChangesFocus();
}

void DesktopTextArea::AllowTabs(bool allow)
{
    area()->setTabChangesFocus(!allow);
}

int DesktopTextArea::MaximumLineCount() const
{
    return area()->maximumBlockCount();
}

void DesktopTextArea::MaximumLineCount(int lines)
{
    // Setting a limit also switches off the document's undo history.
    area()->setMaximumBlockCount(std::max(0, lines));
}

int DesktopTextArea::LineNumber(int position) const
{
    QTextDocument const* const document = area()->document();
    QTextBlock block = document->findBlock(std::clamp(position, 0, TextLength()));
    if (!block.isValid())
        block = document->lastBlock();
    // The block's first line already counts the wrapped lines above it: if it is 3 and the
    // position lies on the block's second wrapped line, the result is 3 + 1 = 4. For a block with
    // no lines laid out yet, its first line is the answer.
    int line = block.firstLineNumber();
    if (QTextLayout const* const layout = block.layout(); layout && layout->lineCount() > 0) {
        QTextLine const inBlock = layout->lineForTextPosition(position - block.position());
        if (inBlock.isValid())
            line += inBlock.lineNumber();
    }
    return line;
}

int DesktopTextArea::VerticalScrollPosition() const
{
    // QPlainTextEdit scrolls vertically by lines, not pixels, so the bar's value is a line number.
    return area()->verticalScrollBar()->value();
}

void DesktopTextArea::VerticalScrollPosition(int line)
{
    area()->verticalScrollBar()->setValue(line);
}

QTextCursor const& DesktopTextArea::selection() const
{
    if (!selectionPending_)
        selection_ = area()->textCursor();
    return selection_;
}

void DesktopTextArea::holdSelection()
{
    // Only the first change of a batch copies the widget's cursor and queues the step; later ones
    // work on that same cursor.
    if (selectionPending_)
        return;
    selection_ = area()->textCursor();
    // Text added at the selection's end stays outside it.
    selection_.setKeepPositionOnInsert(true);
    selectionPending_ = true;
    QTimer::singleShot(0, deferred_.get(), [this] { showSelection(); });
}

QTextCursor& DesktopTextArea::changeSelection()
{
    // Must come before the cursor moves, or the styles would land on the new selection.
    applyPendingStyle();
    holdSelection();
    return selection_;
}

void DesktopTextArea::mergeStyle(QTextCharFormat const& format)
{
    // The styles set on one selection go to the document in one change.
    holdSelection();
    pendingStyle_.merge(format);
}

void DesktopTextArea::applyPendingStyle() const
{
    if (pendingStyle_.properties().isEmpty())
        return;
    // Emptied before the merge, because the merge raises TextChanged and a handler that reads the
    // selection's style would come back here. Without a selection the style is dropped.
    QTextCharFormat const style = pendingStyle_;
    pendingStyle_ = QTextCharFormat();
    if (selection_.hasSelection())
        selection_.mergeCharFormat(style);
}

void DesktopTextArea::showSelection()
{
    applyPendingStyle();
    if (!selectionPending_)
        return;
    selectionPending_ = false;
    QScrollBar* const vertical = area()->verticalScrollBar();
    QScrollBar* const horizontal = area()->horizontalScrollBar();
    // setTextCursor() scrolls to the cursor, so both bars are read before it and put back after
    // it.
    int const top = vertical->value();
    int const left = horizontal->value();
    QTextCursor shown = selection_;
    // The widget's own cursor has to advance as the user types, unlike the held one.
    shown.setKeepPositionOnInsert(false);
    area()->setTextCursor(shown);
    vertical->setValue(top);
    horizontal->setValue(left);
}

int DesktopTextArea::SelectionStart() const
{
    return selection().selectionStart();
}

void DesktopTextArea::SelectionStart(int start)
{
    // Moving without keeping the anchor empties the selection, so code sets the start first and
    // the length after it.
    changeSelection().setPosition(std::clamp(start, 0, TextLength()));
}

int DesktopTextArea::SelectionLength() const
{
    QTextCursor const& cursor = selection();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void DesktopTextArea::SelectionLength(int length)
{
    QTextCursor& cursor = changeSelection();
    int const start = cursor.selectionStart();
    cursor.setPosition(start);
    // The end is clamped to the text: start 8 and length 5 in a text of 10 characters select 2.
    cursor.setPosition(std::clamp(start + length, 0, TextLength()), QTextCursor::KeepAnchor);
}

QString DesktopTextArea::SelectedText() const
{
    // Line ends come as U+2029 here, not as the newlines that Text() returns.
    return selection().selectedText();
}

template <class Test>
bool DesktopTextArea::selectionAll(Test test) const
{
    applyPendingStyle();
    QTextCursor const& chosen = selection();
    if (!chosen.hasSelection())
        return false;
    QTextCursor probe(area()->document());
    for (int position = chosen.selectionStart(); position < chosen.selectionEnd(); ++position) {
        // charFormat() describes the character before the cursor, hence the + 1: a selection from
        // 2 to 5 is probed at 3, 4 and 5.
        probe.setPosition(position + 1);
        if (!test(probe.charFormat()))
            return false;
    }
    return true;
}

bool DesktopTextArea::SelectionBold() const
{
    return selectionAll([](QTextCharFormat const& f) { return f.fontWeight() >= QFont::Bold; });
}

void DesktopTextArea::SelectionBold(bool bold)
{
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    mergeStyle(format);
}

bool DesktopTextArea::SelectionUnderline() const
{
    return selectionAll([](QTextCharFormat const& f) { return f.fontUnderline(); });
}

void DesktopTextArea::SelectionUnderline(bool underline)
{
    QTextCharFormat format;
    format.setFontUnderline(underline);
    mergeStyle(format);
}

Color DesktopTextArea::SelectionTextColor() const
{
    applyPendingStyle();
    int const start = selection().selectionStart();
    // At the end of the text there is no character to ask, so the area's own colour is the answer,
    // as it is for a character with no colour set.
    if (start >= TextLength())
        return TextColor();
    QTextCursor probe(area()->document());
    probe.setPosition(start + 1);
    QBrush const brush = probe.charFormat().foreground();
    return brush.style() == Qt::NoBrush ? TextColor() : Color::fromQColor(brush.color());
}

void DesktopTextArea::SelectionTextColor(Color color)
{
    QTextCharFormat format;
    format.setForeground(color.toQColor());
    mergeStyle(format);
}

bool DesktopTextArea::ShowContextualMenu(int x, int y)
{
    DesktopMenuItem base;
    ConstructContextualMenu.Raise(*this, base, x, y);
    if (base.Count() == 0)
        return false;
    std::shared_ptr<DesktopMenuItem> const chosen = base.PopUp();
    return chosen && ContextualMenuItemSelected.Raise(*this, *chosen);
}

} // namespace ravik

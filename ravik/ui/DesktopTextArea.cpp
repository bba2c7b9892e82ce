#include "ravik/ui/DesktopTextArea.h"

#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopMenuItem.h"

#include <QContextMenuEvent>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace ravik {

namespace {

// The Qt text edit of an area: a right click goes to the area's own
// contextual menu events while it has a handler for them.
class AreaEdit : public QTextEdit {
public:
    void setOwner(DesktopTextArea* owner) { owner_ = owner; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (!owner_ || !owner_->ConstructContextualMenu.IsHandled()) {
            QTextEdit::contextMenuEvent(event);
            return;
        }
        QPoint const at = viewport()->mapTo(this, event->pos());
        // The area may close while its menu is open.
        QPointer<AreaEdit> const alive(this);
        Guard([&] { owner_->ShowContextualMenu(at.x(), at.y()); });
        if (alive)
            event->accept();
    }

private:
    DesktopTextArea* owner_ = nullptr;
};

} // namespace

DesktopTextArea::DesktopTextArea()
    : DesktopUIControl(new AreaEdit)
    , FontSettings(widget())
{
    static_cast<AreaEdit*>(widget())->setOwner(this);
    area()->setAcceptRichText(false);
    QObject::connect(area(), &QTextEdit::textChanged, area(), [this] { Guard([this] { TextChanged.Raise(*this); }); });
}

QTextEdit* DesktopTextArea::area() const
{
    return static_cast<QTextEdit*>(widget());
}

QString DesktopTextArea::Text() const
{
    return area()->toPlainText();
}

void DesktopTextArea::Text(QString const& text)
{
    area()->setPlainText(text);
}

void DesktopTextArea::AddText(QString const& text)
{
    QTextCursor end(area()->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

bool DesktopTextArea::AllowTabs() const
{
    return !area()->tabChangesFocus();
}

void DesktopTextArea::AllowTabs(bool allow)
{
    area()->setTabChangesFocus(!allow);
}

bool DesktopTextArea::ShowContextualMenu(int x, int y)
{
    DesktopMenuItem base;
    if (!ConstructContextualMenu.Raise(*this, base, x, y) || base.Count() == 0)
        return false;
    std::shared_ptr<DesktopMenuItem> const chosen = base.PopUp();
    return chosen && ContextualMenuItemSelected.Raise(*this, *chosen);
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
    area()->setLineWrapMode(has ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
}

void DesktopTextArea::BackgroundColor(Color color)
{
    backgroundColor_ = color;
    QPalette palette = area()->palette();
    palette.setColor(QPalette::Base, color.toQColor());
    area()->setPalette(palette);
}

int DesktopTextArea::SelectionStart() const
{
    return area()->textCursor().selectionStart();
}

void DesktopTextArea::SelectionStart(int start)
{
    QTextCursor cursor = area()->textCursor();
    cursor.setPosition(std::clamp(start, 0, int(Text().size())));
    area()->setTextCursor(cursor);
}

int DesktopTextArea::SelectionLength() const
{
    QTextCursor const cursor = area()->textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void DesktopTextArea::SelectionLength(int length)
{
    QTextCursor cursor = area()->textCursor();
    int const start = cursor.selectionStart();
    cursor.setPosition(start);
    cursor.setPosition(std::clamp(start + length, 0, int(Text().size())), QTextCursor::KeepAnchor);
    area()->setTextCursor(cursor);
}

QString DesktopTextArea::SelectedText() const
{
    return area()->textCursor().selectedText();
}

template <class Test>
bool DesktopTextArea::selectionAll(Test test) const
{
    QTextCursor const selection = area()->textCursor();
    if (!selection.hasSelection())
        return false;
    QTextCursor probe(area()->document());
    for (int position = selection.selectionStart(); position < selection.selectionEnd(); ++position) {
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
    area()->textCursor().mergeCharFormat(format);
}

bool DesktopTextArea::SelectionUnderline() const
{
    return selectionAll([](QTextCharFormat const& f) { return f.fontUnderline(); });
}

void DesktopTextArea::SelectionUnderline(bool underline)
{
    QTextCharFormat format;
    format.setFontUnderline(underline);
    area()->textCursor().mergeCharFormat(format);
}

Color DesktopTextArea::SelectionTextColor() const
{
    int const start = area()->textCursor().selectionStart();
    if (start >= Text().size())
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
    area()->textCursor().mergeCharFormat(format);
}

} // namespace ravik

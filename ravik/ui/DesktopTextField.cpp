/*
 * Puts a one-line text interface over QLineEdit and turns its text and focus changes into the
 * control's own events. Settings go straight to the widget, while the colour, alignment and
 * character limit are also kept in members, because their getters return those. An event filter
 * owned by the field watches the focus.
 */
#include "ravik/ui/DesktopTextField.h"

#include "ravik/core/UnhandledException.h"

#include <QEvent>
#include <QLineEdit>

namespace ravik {

// Raises FocusLost when the field's widget loses the keyboard focus.
class DesktopTextField::FocusWatch : public QObject {
public:
    // The owner's widget must exist already; it does, because the field's bases are constructed
    // before its members.
    explicit FocusWatch(DesktopTextField& owner) : owner_(owner) { owner.field()->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            Guard([this] { owner_.FocusLost.Raise(owner_); });
        else if (event->type() == QEvent::FocusIn)
            Guard([this] { owner_.FocusReceived.Raise(owner_); });
        // False lets the event go on to the line edit, which needs it for its own focus handling.
        return false;
    }

private:
    DesktopTextField& owner_;
};

DesktopTextField::DesktopTextField()
    : DesktopUIControl(new QLineEdit)
    , FontSettings(widget())
    , focusWatch_(std::make_unique<FocusWatch>(*this))
{
    QObject::connect(field(), &QLineEdit::textChanged, field(), [this] { Guard([this] { TextChanged.Raise(*this); }); });
}

DesktopTextField::~DesktopTextField()
{
    // Taken off before the base destructor hides the widget, so a focus loss caused by hiding
    // raises nothing. field() is null if Qt has already deleted the widget.
    if (QLineEdit* const shown = field())
        shown->removeEventFilter(focusWatch_.get());
}

QLineEdit* DesktopTextField::field() const
{
    return static_cast<QLineEdit*>(widget());
}

QString DesktopTextField::Text() const
{
    return field()->text();
}

void DesktopTextField::Text(QString const& text)
{
    field()->setText(text);
}

QString DesktopTextField::Hint() const
{
    return field()->placeholderText();
}

void DesktopTextField::Hint(QString const& hint)
{
    field()->setPlaceholderText(hint);
}

bool DesktopTextField::Password() const
{
    return field()->echoMode() == QLineEdit::Password;
}

void DesktopTextField::Password(bool masked)
{
    field()->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

bool DesktopTextField::ReadOnly() const
{
    return field()->isReadOnly();
}

void DesktopTextField::ReadOnly(bool readOnly)
{
    field()->setReadOnly(readOnly);
}

bool DesktopTextField::HasBorder() const
{
    return field()->hasFrame();
}

void DesktopTextField::HasBorder(bool border)
{
    field()->setFrame(border);
}

void DesktopTextField::BackgroundColor(Color color)
{
    backgroundColor_ = color;
    QPalette palette = field()->palette();
    palette.setColor(QPalette::Base, color.toQColor());
    field()->setPalette(palette);
}

void DesktopTextField::MaximumCharactersAllowed(int count)
{
    maximumCharacters_ = count;
    // A count of 0 or less gives the line edit's own default limit. Text over the limit loses its
    // end, the present text included: with 4, "abcdef" becomes "abcd".
    field()->setMaxLength(count > 0 ? count : 32767);
}

void DesktopTextField::TextAlignment(TextAlignments alignment)
{
    alignment_ = alignment;
    // Default and Left both end up here; only the stored value tells them apart.
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment == TextAlignments::Center)
        horizontal = Qt::AlignHCenter;
    else if (alignment == TextAlignments::Right)
        horizontal = Qt::AlignRight;
    field()->setAlignment(horizontal | Qt::AlignVCenter);
}

void DesktopTextField::SelectAll()
{
    field()->selectAll();
}

QString DesktopTextField::SelectedText() const
{
    return field()->selectedText();
}

} // namespace ravik

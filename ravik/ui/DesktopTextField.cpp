#include "ravik/ui/DesktopTextField.h"

#include "ravik/core/UnhandledException.h"

#include <QLineEdit>

namespace ravik {

DesktopTextField::DesktopTextField()
    : DesktopUIControl(new QLineEdit)
    , FontSettings(widget())
{
    QObject::connect(field(), &QLineEdit::textChanged, field(), [this] { Guard([this] { TextChanged.Raise(*this); }); });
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
    field()->setMaxLength(count > 0 ? count : 32767);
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

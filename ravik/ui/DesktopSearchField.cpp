/*
 * Wraps a Qt line edit that holds the text itself, so nothing has to be kept in step here.
 */
#include "ravik/ui/DesktopSearchField.h"

#include "ravik/core/UnhandledException.h"

#include <QLineEdit>

namespace ravik {

DesktopSearchField::DesktopSearchField()
    : DesktopUIControl(new QLineEdit)
    , FontSettings(widget())
{
    field()->setClearButtonEnabled(true);
    // Unlike textEdited, textChanged also comes when setText changes the text; setting the same
    // text again raises nothing.
    QObject::connect(field(), &QLineEdit::textChanged, field(), [this] { Guard([this] { TextChanged.Raise(*this); }); });
}

QLineEdit* DesktopSearchField::field() const
{
    return static_cast<QLineEdit*>(widget());
}

QString DesktopSearchField::Text() const
{
    return field()->text();
}

void DesktopSearchField::Text(QString const& text)
{
    field()->setText(text);
}

} // namespace ravik

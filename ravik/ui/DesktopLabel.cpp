/*
 * Shows plain text on a QLabel, keeping the caller's text and alignment here while wrapping and
 * selectability are read back from the QLabel itself.
 */
#include "ravik/ui/DesktopLabel.h"

#include <QLabel>

namespace ravik {

DesktopLabel::DesktopLabel()
    : DesktopUIControl(new QLabel)
    , FontSettings(widget())
{
    // Markup in the text, such as "<b>", is shown letter by letter.
    label()->setTextFormat(Qt::PlainText);
    applyAlignment();
}

QLabel* DesktopLabel::label() const
{
    return static_cast<QLabel*>(widget());
}

QString DesktopLabel::Text() const
{
    return text_;
}

void DesktopLabel::Text(QString const& text)
{
    text_ = text;
    // A carriage return breaks the line, as a line feed does.
    QString shown = text;
    // The pair must go first: replacing lone carriage returns first would turn "a\r\nb" into two
    // line breaks. text_ keeps the original, so Text() returns what was set.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    label()->setText(shown);
}

void DesktopLabel::TextAlignment(TextAlignments alignment)
{
    alignment_ = alignment;
    applyAlignment();
}

bool DesktopLabel::Multiline() const
{
    return label()->wordWrap();
}

void DesktopLabel::Multiline(bool multiline)
{
    label()->setWordWrap(multiline);
    applyAlignment();
}

bool DesktopLabel::Selectable() const
{
    return label()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
}

void DesktopLabel::Selectable(bool selectable)
{
    label()->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

// Wrapped text starts at the top, a single line is centred vertically. Both setters call this
// because the two settings share one QLabel property.
void DesktopLabel::applyAlignment()
{
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment_ == TextAlignments::Center)
        horizontal = Qt::AlignHCenter;
    else if (alignment_ == TextAlignments::Right)
        horizontal = Qt::AlignRight;
    label()->setAlignment(horizontal | (Multiline() ? Qt::AlignTop : Qt::AlignVCenter));
}

} // namespace ravik

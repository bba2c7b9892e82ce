/*
 * Turns colours into "&h" text and back; FromString restores the value ToString wrote.
 */
#include "ravik/core/Color.h"

#include "ravik/core/Exceptions.h"

namespace ravik {

QString Color::ToString() const
{
    // Padding keeps leading zeros: 0xFF gives "&h000000FF".
    return QStringLiteral("&h") + QString::number(value_, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

Color Color::FromString(QString const& text)
{
    QString const trimmed = text.trimmed();
    bool ok = false;
    uint value = 0;
    if (trimmed.startsWith(QStringLiteral("&h"), Qt::CaseInsensitive)) {
        QString const digits = trimmed.mid(2);
        // No digits, or nine, leave ok false and so reach the throw below.
        if (!digits.isEmpty() && digits.size() <= 8)
            value = digits.toUInt(&ok, 16);
    }
    if (!ok)
        throw TypeMismatchException(QStringLiteral("\"%1\" is not a colour").arg(text));
    return Color(value);
}

} // namespace ravik

#include "designer/pagedesign/ViewNumbers.h"

#include <QRegularExpression>

#include <cmath>

namespace ViewNumbers {

double Leading(QString const& text)
{
    static QRegularExpression const number(QStringLiteral("^\\s*([+-]?(\\d+(\\.\\d*)?|\\.\\d+))"));
    QRegularExpressionMatch const match = number.match(text);
    if (!match.hasMatch())
        return 0;
    // QString::toDouble reads the C locale's form, never the user's.
    bool ok = false;
    double const value = match.captured(1).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

std::int64_t LeadingInteger(QString const& text)
{
    double const value = std::trunc(Leading(text));
    if (!(value > -9.2e18 && value < 9.2e18))
        return 0;
    return std::int64_t(value);
}

QString Factor(double factor)
{
    // Tenths reached on the wheel carry binary noise that six digits hide.
    return QString::number(factor, 'g', 6);
}

} // namespace ViewNumbers

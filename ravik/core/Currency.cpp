/*
 * Converts amounts from and to doubles and decimal text, holding them as a signed 64-bit count of
 * ten-thousandths. Both readers throw on input they cannot hold instead of letting the count wrap.
 */
#include "ravik/core/Currency.h"

#include "ravik/core/Exceptions.h"

#include <cmath>

namespace ravik {

Currency Currency::FromDouble(double value)
{
    double const scaled = std::round(value * 10000.0);
    // Tested before the cast, whose result is undefined for NaN, infinity or a value beyond 64
    // bits.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        throw OutOfBoundsException(QStringLiteral("amount out of range"));
    return Currency(static_cast<std::int64_t>(scaled));
}

Currency Currency::FromString(QString const& text)
{
    QString const trimmed = text.trimmed();
    bool const negative = trimmed.startsWith(QLatin1Char('-'));
    QString const digits = negative || trimmed.startsWith(QLatin1Char('+')) ? trimmed.mid(1) : trimmed;
    qsizetype const point = digits.indexOf(QLatin1Char('.'));
    QString const whole = point < 0 ? digits : digits.left(point);
    QString const fraction = point < 0 ? QString() : digits.mid(point + 1);

    // A bare sign or point fails here, while "5." and ".5" pass. Fourteen whole digits give a
    // count of at most 999999999999999999, which fits. A second point ends up in the fraction and
    // fails the digit check.
    bool valid = !(whole.isEmpty() && fraction.isEmpty()) && whole.size() <= 14;
    for (QChar c : whole + fraction)
        valid = valid && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!valid)
        throw TypeMismatchException(QStringLiteral("\"%1\" is not an amount").arg(text));

    // Digits beyond the fourth decimal place are dropped.
    std::int64_t const wholeValue = whole.isEmpty() ? 0 : whole.toLongLong();
    // Padding gives the digits their place value: the 5 of "12.5" becomes 5000, for a count of
    // 125000.
    std::int64_t const fractionValue = fraction.left(4).leftJustified(4, QLatin1Char('0')).toLongLong();
    std::int64_t const raw = wholeValue * 10000 + fractionValue;
    return Currency(negative ? -raw : raw);
}

QString Currency::ToString() const
{
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart.
    std::uint64_t const magnitude = raw_ < 0 ? std::uint64_t(0) - std::uint64_t(raw_) : std::uint64_t(raw_);
    QString text = QString::number(magnitude / 10000);
    std::uint64_t const fraction = magnitude % 10000;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return raw_ < 0 ? QLatin1Char('-') + text : text;
}

} // namespace ravik

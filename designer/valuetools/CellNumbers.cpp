/*
 * Turns typed text into numbers in two steps: a pattern decides the accepted form, then Qt's
 * conversion checks the range. Failure at either step gives nullopt.
 */
#include "designer/valuetools/CellNumbers.h"

#include <QRegularExpression>

#include <cmath>

namespace CellNumbers {

namespace {

QString const IntegerPattern = QStringLiteral(R"(^\s*[+-]?\d+\s*$)");
QString const NumberPattern = QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)");

} // namespace

bool isNumber(QString const& text)
{
    return readDouble(text).has_value();
}

std::optional<std::int64_t> readInteger(QString const& text)
{
    static QRegularExpression const integer(IntegerPattern);
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // Twenty nines in a row match the pattern but exceed 64 bits, which clears ok.
    qlonglong const value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::int64_t(value);
}

std::optional<double> readDouble(QString const& text)
{
    static QRegularExpression const number(NumberPattern);
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    double const value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace CellNumbers

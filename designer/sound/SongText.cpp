/*
 * Cuts a song text into steps and reads their fields as numbers. Malformed input yields empty
 * fields or 0 instead of an error.
 */
#include "designer/sound/SongText.h"

#include <QRegularExpression>

#include <charconv>
#include <climits>
#include <cmath>

std::vector<SongStep> SplitSong(QString const& text)
{
    std::vector<SongStep> steps;
    for (QString const& piece : text.split(QLatin1Char(' '))) {
        QString const token = piece.trimmed();
        if (token.isEmpty())
            continue;
        QStringList const fields = token.split(QLatin1Char(','));
        // A token such as "60,200" gives Note 60, Duration 200 and an empty Velocity.
        auto const field = [&](qsizetype i) { return i < fields.size() ? fields[i] : QString(); };
        steps.push_back({field(0), field(1), field(2)});
    }
    return steps;
}

double FieldNumber(QString const& field)
{
    // Trailing text is ignored, so "12abc" reads as 12. Group 3 is the exponent, whose sign is
    // needed below.
    static QRegularExpression const leadingNumber(
        QStringLiteral(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?)"));
    QRegularExpressionMatch const match = leadingNumber.match(field);
    if (!match.hasMatch())
        return 0;
    QByteArray const digits = match.captured(0).trimmed().toLatin1();
    // from_chars takes no leading "+" and reads the same in every locale.
    char const* first = digits.constData();
    char const* const last = first + digits.size();
    if (*first == '+')
        ++first;
    double number = 0;
    // Out of range leaves number untouched, so the result is chosen here: "1e-400" gives 0,
    // "-1e400" gives -HUGE_VAL.
    if (std::from_chars(first, last, number).ec == std::errc::result_out_of_range) {
        // Too large a number waits as long as any can; too small is 0.
        bool const tiny = match.captured(3).contains(QLatin1Char('-'));
        return tiny ? 0 : (*first == '-' ? -HUGE_VAL : HUGE_VAL);
    }
    return number;
}

int FieldInteger(QString const& field)
{
    double const number = std::trunc(FieldNumber(field));
    // Clamped before the cast, since converting a double outside int's range is undefined. "-3.7"
    // gives -3, "1e12" gives INT_MAX.
    if (number >= double(INT_MAX))
        return INT_MAX;
    if (number <= double(INT_MIN))
        return INT_MIN;
    return int(number);
}

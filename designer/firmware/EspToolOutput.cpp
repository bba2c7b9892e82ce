#include "designer/firmware/EspToolOutput.h"

#include "designer/core/Function_Lib.h"
#include "ravik/core/TextCompare.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace EspToolOutput {

namespace {

// Field n (from 1) of the text cut at the separator; empty beyond the last.
QString field(QString const& text, QString const& separator, int n)
{
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseInsensitive).value(n - 1);
}

// The number a text starts with (blanks before it skipped), truncated
// toward zero; 0 when it starts with none.
std::int64_t leadingWholeNumber(QString const& text)
{
    static QRegularExpression const number(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?"));
    QRegularExpressionMatch const match = number.match(text);
    if (!match.hasMatch())
        return 0;
    double const value = std::trunc(match.captured(0).trimmed().toDouble());
    // Beyond any flash size; keeps the conversion defined.
    constexpr double Cap = 9.0e18;
    return std::int64_t(std::clamp(value, -Cap, Cap));
}

} // namespace

std::optional<Progress> ProgressOf(QString const& piece)
{
    QString const line = Function_Lib::nthFieldLast(piece.trimmed(), LineEnd).trimmed();
    QString const percent =
        Function_Lib::RegEx_FindSingle(line, QStringLiteral("(\\] )(.*)(\\%)"), 2, true, true, false).trimmed();
    QString const counts =
        Function_Lib::RegEx_FindSingle(line, QStringLiteral("(\\% )(.*)(bytes)"), 2, true, true, false);
    if (percent.isEmpty() || counts.isEmpty())
        return std::nullopt;
    return Progress{leadingWholeNumber(field(counts, QStringLiteral("/"), 1)),
                    leadingWholeNumber(field(counts, QStringLiteral("/"), 2)), percent};
}

QString ProgressText(Progress const& progress)
{
    auto kilo = [](std::int64_t bytes) { return QString::number(bytes / 1000); };
    return QStringLiteral("Writing ") + kilo(progress.done) + QLatin1Char('/') + kilo(progress.total)
           + QStringLiteral(" KB ") + progress.percent + QLatin1Char('%');
}

ChipReport::ChipReport(QString const& output)
{
    if (output.isEmpty())
        return;
    for (QString const& line : output.split(LineEnd)) {
        QString const key = line.left(20).trimmed().remove(QLatin1Char(':'));
        QString const value = line.size() > 20 ? line.mid(20).trimmed() : QString();
        auto const known = std::find_if(entries_.begin(), entries_.end(),
                                        [&](auto const& entry) { return ravik::same(entry.first, key); });
        if (known != entries_.end())
            known->second = value;
        else
            entries_.emplace_back(key, value);
    }
}

QString ChipReport::Value(QString const& key) const
{
    for (auto const& [name, value] : entries_) {
        if (ravik::same(name, key))
            return value;
    }
    return {};
}

QString ChipReport::FirstKey() const
{
    return entries_.empty() ? QString() : entries_.front().first;
}

QString ModelOf(QString const& chipType)
{
    QString const word = field(chipType, QStringLiteral(" "), 1);
    return field(word, QStringLiteral("-"), 1) + QLatin1Char('-') + field(word, QStringLiteral("-"), 2);
}

std::optional<QString> ChipRowOf(QString const& model, QString const& chipType)
{
    if (ravik::same(model, QStringLiteral("ESP32-s3")))
        return QString(model).remove(QLatin1Char('-'));
    for (char const* plain : {"ESP32-Pico", "ESP32-D0WDQ6", "ESP32-D0WD"}) {
        if (ravik::same(model, QLatin1String(plain)))
            return field(chipType, QStringLiteral("-"), 1);
    }
    return std::nullopt;
}

QString TextAfterPort(QString const& output, QString const& port)
{
    QString const pattern = QLatin1Char('(') + QRegularExpression::escape(port) + QStringLiteral(", )(.*)()");
    return Function_Lib::RegEx_FindSingle(output, pattern, 2, false, true, false).remove(LineEnd);
}

} // namespace EspToolOutput

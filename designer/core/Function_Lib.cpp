#include "designer/core/Function_Lib.h"

#include "designer/core/Globals_lib.h"
#include "designer/core/TextChars.h"
#include "ravik/core/TextCompare.h"

#include <QRegularExpression>

namespace Function_Lib {

namespace {

using namespace ravik;

template <class E>
bool isA(RuntimeException const& e)
{
    return dynamic_cast<E const*>(&e) != nullptr;
}

// Tested in order; the first class the exception belongs to names its kind.
struct ExceptionKind {
    bool (*matches)(RuntimeException const&);
    char const* text;
};

ExceptionKind const exceptionKinds[] = {
    {isA<TypeMismatchException>, "ERROR: TypeMismatchException in "},
    {isA<EndException>, "ERROR: EndException"},
    {isA<NilObjectException>, "ERROR: NilObjectException"},
    {isA<OutOfMemoryException>, "ERROR: OutOfMemoryException"},
    {isA<OLEException>, "ERROR: OLEException"},
    {isA<OutOfBoundsException>, "ERROR: OutOfBoundsException"},
    {isA<IllegalCastException>, "ERROR: IllegalCastException"},
    {isA<RegExException>, "ERROR: RegExException"},
    {isA<RegExSearchPatternException>, "ERROR: RegExException"},
    {isA<StackOverflowException>, "ERROR: StackOverFlowException"},
    {isA<ShellNotRunningException>, "ERROR: ShellNotRunningException"},
    {isA<KeyNotFoundException>, "ERROR: KeyNotFoundException"},
    {isA<InvalidParentException>, "ERROR: InvalidParentException"},
    {isA<ThreadAlreadyRunningException>, "ERROR: ThreadAlreadyRunningException"},
    {isA<ThreadEndException>, "ERROR: ThreadEndException"},
    {isA<UnsupportedFormatException>, "ERROR: UnsupportedFormatException"},
    {isA<XMLException>, "ERROR: XmlException"},
};

QString kindText(RuntimeException const& error)
{
    for (ExceptionKind const& kind : exceptionKinds) {
        if (kind.matches(error))
            return QString::fromLatin1(kind.text);
    }
    return QStringLiteral("Exception not found");
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString CheckError(RuntimeException const& error, QString const& tag)
{
    QString const stamp = ToString(DateTime::Now(), 1);
    QString text = kindText(error) + QStringLiteral(" Error#") + QString::number(error.ErrorNumber())
        + QLatin1Char(' ') + error.Message() + Globals_lib::cr + QStringLiteral("Code ") + tag;
    QStringList const stack = error.Stack();
    if (stack.size() > 1) {
        text += Globals_lib::cr + Globals_lib::cr;
        for (QString const& frame : stack) {
            if (!frame.isEmpty())
                text += frame + Globals_lib::cr;
        }
    }
    return stamp + QLatin1Char(' ') + text;
}

QString ToString(std::optional<DateTime> const& date, int format)
{
    if (!date)
        return {};
    QString const year = twoDigits(date->Year());
    QString const month = twoDigits(date->Month());
    QString const day = twoDigits(date->Day());
    QString const hour = twoDigits(date->Hour());
    QString const minute = twoDigits(date->Minute());
    QString const second = twoDigits(date->Second());
    switch (format) {
    case 0:
        return year + '-' + month + '-' + day;
    case 1:
        return year + '-' + month + '-' + day + ' ' + hour + ':' + minute + ':' + second;
    case 2:
        return hour + ':' + minute + ':' + second;
    case 3:
        return hour + ':' + minute;
    case 4:
        return year + month + day;
    case 5:
        return hour + minute + second;
    case 6:
        return year + month + day + hour + minute + second;
    default:
        return {};
    }
}

bool MatchLeft(QString const& text, QStringList const& prefixes)
{
    for (QString const& prefix : prefixes) {
        if (same(text.left(TextChars::unitsOfFirstChars(text, TextChars::charCount(prefix))), prefix))
            return true;
    }
    return false;
}

QString DeleteFirstChar(QString const& text, int count)
{
    return count <= 0 ? text : text.mid(TextChars::unitsOfFirstChars(text, count));
}

QString DeleteLastChar(QString const& text, int count)
{
    if (count <= 0)
        return text;
    qsizetype const keep = TextChars::charCount(text) - count;
    return keep <= 0 ? QString() : text.left(TextChars::unitsOfFirstChars(text, keep));
}

QString DeleteFirstLine(QString const& text, int count, QString const& lineEnd)
{
    QString const end = lineEnd.isEmpty() ? Globals_lib::cr : lineEnd;
    QStringList lines = text.split(end);
    if (count <= 0 || lines.size() < count)
        return text;
    lines.erase(lines.begin(), lines.begin() + count);
    return lines.join(end);
}

QString RegEx_FindSingle(QString const& text, QString const& pattern, int index, bool dotMatchesLineEnds,
                         bool greedy, bool caseSensitive)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (dotMatchesLineEnds)
        options |= QRegularExpression::DotMatchesEverythingOption;
    if (!greedy)
        options |= QRegularExpression::InvertedGreedinessOption;
    if (!caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression const expression(pattern, options);
    // A malformed pattern or an index beyond the sub-expressions gives the
    // empty text, never an error.
    if (!expression.isValid() || index < 0 || index > expression.captureCount())
        return {};
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    while (matches.hasNext()) {
        QRegularExpressionMatch const match = matches.next();
        if (match.capturedLength(0) > 0)
            return match.captured(index);
    }
    return {};
}

// Separators match as the framework's field functions match them, without
// regard to letter case.
QString nthFieldLast(QString const& text, QString const& separator)
{
    if (separator.isEmpty())
        return text;
    qsizetype const last = text.lastIndexOf(separator, -1, Qt::CaseInsensitive);
    return last < 0 ? text : text.mid(last + separator.size());
}

QString nthFieldDeleteLast(QString const& text, QString const& separator)
{
    if (separator.isEmpty())
        return {};
    qsizetype const last = text.lastIndexOf(separator, -1, Qt::CaseInsensitive);
    return last < 0 ? QString() : text.left(last);
}

} // namespace Function_Lib

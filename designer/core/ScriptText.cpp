#include "designer/core/ScriptText.h"

namespace ScriptText {

QString Literal(QString const& text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal += QLatin1Char('"');
    for (QChar const c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            literal += QLatin1Char('\\');
        literal += c;
    }
    literal += QLatin1Char('"');
    return literal;
}

bool IsIdentifier(QString const& name)
{
    if (name.isEmpty())
        return false;
    auto const letter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               c == QLatin1Char('_');
    };
    if (!letter(name.front()))
        return false;
    for (QChar const c : name) {
        if (!letter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    return true;
}

bool IsDeviceKey(QString const& key)
{
    if (key.isEmpty())
        return false;
    for (QChar const c : key) {
        bool const plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!plain)
            return false;
    }
    return true;
}

bool IsParameterList(QString const& text)
{
    if (text.size() < 2 || text.front() != QLatin1Char('(') || text.back() != QLatin1Char(')'))
        return false;
    static QString const marks = QStringLiteral("_,*.&[] ");
    for (QChar const c : QStringView(text).mid(1, text.size() - 2)) {
        bool const alnum = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!alnum && !marks.contains(c))
            return false;
    }
    return true;
}

} // namespace ScriptText

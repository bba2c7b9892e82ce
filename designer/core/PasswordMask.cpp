#include "designer/core/PasswordMask.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace {

QString const MaskedArgument = QStringLiteral("\"****\"");

// The end of the argument that starts at `from`: the position of the ","
// or ")" that closes it at depth 0, or -1 when the text ends first. String
// literals (with backslash escapes) and nested brackets are skipped.
qsizetype argumentEnd(QString const& text, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        QChar const c = text[i];
        if (c == QLatin1Char('"')) {
            for (++i; i < text.size() && text[i] != QLatin1Char('"'); ++i) {
                if (text[i] == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (depth == 0)
                return c == QLatin1Char(')') ? i : -1;
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            return i;
        }
    }
    return -1;
}

// The text with the arguments numbered in `masked` (from 1) of every call
// of `call` (letter case ignored, then "(" after optional blanks) masked.
QString maskCallArguments(QString const& text, QString const& call, std::initializer_list<int> masked)
{
    QString out;
    qsizetype done = 0;
    qsizetype at = text.indexOf(call, 0, Qt::CaseInsensitive);
    while (at >= 0) {
        qsizetype open = at + call.size();
        while (open < text.size() && text[open].isSpace())
            ++open;
        if (open >= text.size() || text[open] != QLatin1Char('(')) {
            at = text.indexOf(call, at + call.size(), Qt::CaseInsensitive);
            continue;
        }
        out += text.mid(done, open + 1 - done);
        qsizetype pos = open + 1;
        for (int arg = 1;; ++arg) {
            qsizetype const end = argumentEnd(text, pos);
            if (end < 0) {
                // An unclosed call: the rest may hold a password, so it is
                // masked as a whole.
                out += MaskedArgument;
                return out;
            }
            bool const secret = std::find(masked.begin(), masked.end(), arg) != masked.end();
            out += secret ? MaskedArgument : text.mid(pos, end - pos);
            out += text[end];
            pos = end + 1;
            if (text[end] == QLatin1Char(')'))
                break;
        }
        done = pos;
        at = text.indexOf(call, pos, Qt::CaseInsensitive);
    }
    out += text.mid(done);
    return out;
}

} // namespace

QString MaskUserDataPasswords(QString const& text)
{
    // Both calls are masked only where "(" follows their name.
    if (!text.contains(QLatin1Char('(')))
        return text;
    // A Wi-Fi driver's connect(network, password) carries the network's
    // password as its second argument; a one-argument connect (a serial
    // port's) keeps its argument.
    return maskCallArguments(maskCallArguments(text, QStringLiteral("setUserData"), {4, 5}),
                             QStringLiteral(".connect"), {2});
}

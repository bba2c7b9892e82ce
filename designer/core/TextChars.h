#pragma once

#include <QString>

#include <string>

// Counting a text in characters (code points), as the framework's texts
// count them: a pair of UTF-16 surrogates is one character.
namespace TextChars {

// The UTF-16 units that hold the first `count` characters; 0 for a count of 0
// or less, the whole text for a count beyond its end.
inline qsizetype unitsOfFirstChars(QString const& text, qsizetype count)
{
    qsizetype units = 0;
    for (qsizetype chars = 0; chars < count && units < text.size(); ++chars)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return units;
}

// The text's first `count` characters, and the text after them.
inline QString firstChars(QString const& text, qsizetype count)
{
    return text.left(unitsOfFirstChars(text, count));
}

inline QString afterFirstChars(QString const& text, qsizetype count)
{
    return text.mid(unitsOfFirstChars(text, count));
}

inline qsizetype charCount(QString const& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

// The characters of a text, one element each.
inline std::u32string codePoints(QString const& text)
{
    std::u32string chars;
    chars.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar const unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            chars.push_back(QChar::surrogateToUcs4(unit, text.at(i + 1)));
            ++i;
        } else {
            chars.push_back(unit.unicode());
        }
    }
    return chars;
}

inline QString fromCodePoints(std::u32string_view chars)
{
    return QString::fromUcs4(chars.data(), qsizetype(chars.size()));
}

} // namespace TextChars

/*
 * Dictionaries are turned into a compact text and back, and copied in depth, so that tests can
 * write and compare them as strings. The writer and the parser agree on the escapes, and "nil"
 * stands for a null pointer. A value that is neither a string nor a dictionary is shown only by
 * its type number, which the parser does not accept.
 */
#include "tests/designer/codeeditor/EditState.h"

#include <stdexcept>

namespace editstate {

namespace {

QString quoted(QString const& text)
{
    QString escaped = text;
    // Backslashes are doubled first. Done later, this would also double the ones added for quotes
    // and line feeds.
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("\""), QLatin1String("\\\""));
    escaped.replace(QLatin1String("\n"), QLatin1String("\\n"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A recursive descent parser: each method starts at at_, the next unread character, and leaves it
// behind what it consumed. Malformed text ends in std::invalid_argument.
class DictParser {
public:
    explicit DictParser(QString text)
        : text_(std::move(text))
    {
    }

    std::shared_ptr<ravik::Dictionary> dictionary()
    {
        expect('{');
        auto dict = std::make_shared<ravik::Dictionary>();
        if (peek() == '}') {
            ++at_;
            return dict;
        }
        // After a comma the loop demands another key, so "{}" is accepted but a comma before the
        // closing brace is not.
        while (true) {
            QString const key = string();
            expect(':');
            if (peek() == '{')
                dict->Value(key, dictionary());
            else
                dict->Value(key, string());
            if (peek() == '}') {
                ++at_;
                return dict;
            }
            expect(',');
        }
    }

    bool done()
    {
        skipBlanks();
        return at_ == text_.size();
    }

private:
    void skipBlanks()
    {
        while (at_ < text_.size() && text_[at_] == QLatin1Char(' '))
            ++at_;
    }
    // Skips blanks and throws at the end of the text, so on return at_ is a valid index.
    QChar peek()
    {
        skipBlanks();
        if (at_ >= text_.size())
            throw std::invalid_argument("dictionary text ends early");
        return text_[at_];
    }
    void expect(char c)
    {
        if (peek() != QLatin1Char(c))
            throw std::invalid_argument(std::string("dictionary text lacks ") + c);
        ++at_;
    }
    QString string()
    {
        expect('"');
        QString value;
        while (at_ < text_.size() && text_[at_] != QLatin1Char('"')) {
            // A backslash that is the very last character is taken literally; the missing closing
            // quote then throws below.
            if (text_[at_] == QLatin1Char('\\') && at_ + 1 < text_.size()) {
                ++at_;
                // An escaped n becomes a line feed, and any other escaped character stands for
                // itself, which covers the quote and the backslash.
                value += text_[at_] == QLatin1Char('n') ? QChar('\n') : text_[at_];
            } else {
                value += text_[at_];
            }
            ++at_;
        }
        expect('"');
        return value;
    }

    QString text_;
    qsizetype at_ = 0;
};

} // namespace

// Entries follow the order of Keys(), so two dictionaries give the same text only if their keys
// come in the same order.
QString dictText(std::shared_ptr<ravik::Dictionary> const& dict)
{
    if (!dict)
        return QStringLiteral("nil");
    QStringList entries;
    for (ravik::Variant const& key : dict->Keys()) {
        ravik::Variant const value = dict->Value(key);
        QString shown;
        if (value.IsA<ravik::Dictionary>())
            shown = dictText(value.ObjectValue<ravik::Dictionary>());
        else if (value.Type() == ravik::Variant::TypeString)
            shown = quoted(value.StringValue());
        else
            shown = QStringLiteral("<type %1>").arg(value.Type());
        entries << quoted(key.StringValue()) + QLatin1Char(':') + shown;
    }
    return QLatin1Char('{') + entries.join(QLatin1Char(',')) + QLatin1Char('}');
}

std::shared_ptr<ravik::Dictionary> parseDict(QString const& text)
{
    if (text == QLatin1String("nil"))
        return nullptr;
    DictParser parser(text);
    auto dict = parser.dictionary();
    // Trailing blanks are allowed; anything else after the closing brace is refused.
    if (!parser.done())
        throw std::invalid_argument("dictionary text goes on after its end");
    return dict;
}

// Nested dictionaries are copied too, so a later change inside one does not show in the copy.
std::shared_ptr<ravik::Dictionary> deepCopy(std::shared_ptr<ravik::Dictionary> const& dict)
{
    if (!dict)
        return nullptr;
    auto copy = std::make_shared<ravik::Dictionary>();
    for (ravik::Variant const& key : dict->Keys()) {
        ravik::Variant const value = dict->Value(key);
        if (value.IsA<ravik::Dictionary>())
            copy->Value(key, deepCopy(value.ObjectValue<ravik::Dictionary>()));
        else
            copy->Value(key, value);
    }
    return copy;
}

} // namespace editstate

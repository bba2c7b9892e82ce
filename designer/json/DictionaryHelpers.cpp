/*
 * Turns plain data trees into JSON and back, lays JSON text out in lines, copies trees and finds a
 * key by its value. The tree functions recurse into nested containers and build new ones for the
 * result, leaving the input as it was. Formatting takes two passes: breakLines marks the line
 * ends, then toFormatted indents the pieces between them. Exclude lists are read by keyNames and
 * matched by named, so the functions that take one treat it alike.
 */
#include "designer/json/DictionaryHelpers.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"

#include <QStringList>

#include <algorithm>

using ravik::Dictionary;
using ravik::JSONItem;
using ravik::Variant;

namespace Globals {

namespace {

// The reference returned is good only while the caller's pointer keeps the object alive.
template <class T>
T const& present(std::shared_ptr<T> const& object)
{
    if (!object)
        throw ravik::NilObjectException(QStringLiteral("no dictionary or JSON value given"));
    return *object;
}

QStringList keyNames(QString const& keyList)
{
    // Splitting an empty text would give one empty name, which would then leave out an entry whose
    // key is "". Nothing is trimmed: "a, b" names "a" and " b".
    return keyList.isEmpty() ? QStringList() : keyList.split(QLatin1Char(','));
}

bool named(QStringList const& names, QString const& key)
{
    return std::any_of(names.begin(), names.end(), [&](QString const& name) { return ravik::same(name, key); });
}

// Where the compact text gets its line breaks; a carriage return never
// stands unescaped inside a JSON string, so it can mark them.
QString breakLines(QString const& compact)
{
    QChar const br(13);
    QString broken;
    broken.reserve(compact.size() * 2);
    bool inString = false;
    bool escaped = false;
    bool afterString = false;
    for (qsizetype i = 0; i < compact.size(); ++i) {
        QChar const c = compact[i];
        if (inString) {
            broken += c;
            // A backslash covers exactly one following character, so the quote in \" does not end
            // the string, while in \\" the second backslash is used up and the quote does.
            if (escaped)
                escaped = false;
            else if (c == QLatin1Char('\\'))
                escaped = true;
            else if (c == QLatin1Char('"')) {
                inString = false;
                afterString = true;
            }
            continue;
        }
        // The mark lasts for one character, so a comma counts only directly after a closing quote:
        // "a":"x","b":1,"c":2 breaks after "x", and "b":1,"c":2 stays on one line.
        bool const followsString = afterString;
        afterString = false;
        if (c == QLatin1Char('"')) {
            inString = true;
            broken += c;
        } else if (c == QLatin1Char('{')) {
            broken += br;
            broken += c;
            broken += br;
        } else if (c == QLatin1Char('}')) {
            broken += br;
            broken += c;
            // A comma behind the brace is taken along by moving i forward, so "}," is one line
            // that still starts with its brace.
            if (i + 1 < compact.size() && compact[i + 1] == QLatin1Char(','))
                broken += compact[++i];
            broken += br;
        } else if (c == QLatin1Char(',') && followsString) {
            broken += c;
            broken += br;
        } else {
            broken += c;
        }
    }
    return broken;
}

} // namespace

std::shared_ptr<JSONItem> toJSON(std::shared_ptr<Dictionary> const& dict, QString const& excludeList)
{
    Dictionary const& tree = present(dict);
    QStringList const exclude = keyNames(excludeList);
    auto result = std::make_shared<JSONItem>();
    for (Variant const& key : tree.Keys()) {
        QString const k = key.StringValue();
        if (named(exclude, k))
            continue;
        Variant const v = tree.Value(k);
        // Dictionaries are tested first because they are objects too; the second test would drop
        // them along with the other objects.
        if (v.IsA<Dictionary>())
            result->Value(k, Variant(toJSON(v.ObjectValue<Dictionary>(), excludeList)));
        else if (!v.IsObject() && !v.IsArray())
            result->Value(k, v.StringValue());
    }
    return result;
}

QString toFormatted(std::shared_ptr<JSONItem> const& json)
{
    QChar const br(13);
    QString formatted;
    int level = 0;
    // Neighbouring braces put two breaks side by side; the empty parts between them are skipped,
    // so no blank lines appear.
    for (QString const& line : breakLines(present(json).ToString()).split(br, Qt::SkipEmptyParts)) {
        // A closing brace lowers the level before its own indentation and an opening one raises it
        // afterwards, so a pair lines up. {"a":{"b":1}} gives lines with 0, 1, 1, 2, 1 and 0 tabs.
        // Text inside a string cannot be mistaken for a brace here, as its line starts with the
        // quote.
        if (line.startsWith(QLatin1Char('}')))
            --level;
        if (level > 0)
            formatted += QString(level, QLatin1Char('\t'));
        formatted += line;
        formatted += br;
        if (line.startsWith(QLatin1Char('{')))
            ++level;
    }
    return formatted;
}

std::shared_ptr<Dictionary> toDictionary(std::shared_ptr<JSONItem> const& json)
{
    JSONItem const& item = present(json);
    auto result = std::make_shared<Dictionary>();
    // Calls back into toDictionary for a nested object or array: [10,{"a":1}] becomes "0" with 10
    // and "1" with a dictionary that holds "a".
    auto const nested = [](Variant const& value) {
        return value.IsA<JSONItem>() ? Variant(toDictionary(value.ObjectValue<JSONItem>())) : value;
    };
    if (item.IsArray()) {
        for (qsizetype i = 0; i < item.Count(); ++i)
            result->Value(QString::number(i), nested(item.ValueAt(i)));
    } else {
        for (QString const& name : item.Keys())
            result->Value(name, nested(item.Value(name)));
    }
    return result;
}

std::shared_ptr<Dictionary> DictionaryCopy(std::shared_ptr<Dictionary> const& source, QString const& keyList,
                                           bool deep)
{
    if (!source)
        return nullptr;
    QStringList const exclude = keyNames(keyList);
    auto copy = std::make_shared<Dictionary>();
    for (Variant const& key : source->Keys()) {
        QString const k = key.StringValue();
        if (named(exclude, k))
            continue;
        Variant const v = source->Value(k);
        // Nested dictionaries are copied whether deep is set or not; deep only decides if the key
        // list goes down with them. The empty list passed otherwise excludes nothing below the top
        // level.
        if (v.IsA<Dictionary>())
            copy->Value(k, Variant(DictionaryCopy(v.ObjectValue<Dictionary>(), deep ? keyList : QString(), deep)));
        else
            copy->Value(k, v);
    }
    return copy;
}

QString Dictionary_FindKeyByValue(std::shared_ptr<Dictionary> const& dict, QString const& text)
{
    Dictionary const& searched = present(dict);
    for (Variant const& key : searched.Keys()) {
        // Values are compared by text, so the integer 5 is found by "5". An empty result can also
        // be the text of a matching key that is itself empty.
        if (ravik::same(searched.Value(key).StringValue(), text))
            return key.StringValue();
    }
    return {};
}

} // namespace Globals

// The completion dictionary of a CEditData: built from a value tree, merged
// from the editors' replies and kept current with the names of the text.
//
// Values: a nested dictionary (a level reached by "."), or a text: a
// template that follows the completed name, the empty text for a plain name
// or function, or "*" for a name gathered from the document's own text.
#include "designer/codeeditor/CEditData.h"
#include "designer/codeeditor/KeywordBlock.h"
#include "designer/codeeditor/ScriptLineScan.h"

#include "designer/core/TextChars.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/host/QtHost.h"

#include <QHash>

#include <optional>
#include <unordered_set>

namespace {

QLatin1String const GatheredMark("*");

bool isGathered(ravik::Variant const& value)
{
    return value.Type() == ravik::Variant::TypeString && value.StringValue() == GatheredMark;
}

// The engine function a value of the tree's framework form stands for.
std::shared_ptr<qv2core::RI20::FunctionData const> completionFunction(ravik::Variant const& value)
{
    if (!value.IsObject())
        return nullptr;
    rvk::Variant const plugin = ravik::QtHost::toPlugin(value);
    if (!plugin.IsObject())
        return nullptr;
    return std::dynamic_pointer_cast<qv2core::RI20::FunctionData const>(plugin.ObjectValue());
}

// A function's parameter list as it follows its name: "(" and the list
// (a native function's list already begins after "xtern"), ")", without the
// "*" marks of in-out parameters.
QString completionTemplate(qv2core::RI20::FunctionData const& function)
{
    QString const params = QString::fromStdString(function.Params);
    QString text = params.startsWith(QLatin1String("xtern"), Qt::CaseInsensitive) ? params.mid(5)
                                                                                  : QLatin1Char('(') + params;
    text += QLatin1Char(')');
    text.remove(QLatin1Char('*'));
    return text;
}

} // namespace

// The greatest change stamp in the tree of dictionaries; none when a level
// is a kind of dictionary whose changes may go unstamped.
std::optional<std::uint64_t> CEditData::treeStamp(ravik::Dictionary const& dict)
{
    if (typeid(dict) != typeid(ravik::Dictionary))
        return std::nullopt;
    std::uint64_t greatest = dict.ChangeStamp();
    for (ravik::Variant const& value : dict.Values()) {
        if (!value.IsA<ravik::Dictionary>())
            continue;
        std::optional<std::uint64_t> const below = treeStamp(*value.ObjectValue<ravik::Dictionary>());
        if (!below)
            return std::nullopt;
        greatest = std::max(greatest, *below);
    }
    return greatest;
}

struct CEditData::GatheredNames {
    // The names written in one line, in order, each with its form without
    // letter case and that form's hash.
    struct LineNames {
        std::vector<QString> names;
        std::vector<QString> folded;
        std::vector<size_t> hashes;
    };

    static std::shared_ptr<LineNames const> namesOf(QString const& line)
    {
        auto found = std::make_shared<LineNames>();
        std::u32string const chars = TextChars::codePoints(line);
        for (std::u32string_view name : ScriptLineScan::names(chars)) {
            QString text = TextChars::fromCodePoints(name);
            QString folded = ravik::caseKey(text);
            found->hashes.push_back(qHash(folded));
            found->names.push_back(std::move(text));
            found->folded.push_back(std::move(folded));
        }
        return found;
    }

    // A name of a line, met while the names are told apart.
    struct NameRef {
        LineNames const* line;
        std::size_t index;
        QString const& folded() const { return line->folded[index]; }
    };
    struct NameRefHash {
        size_t operator()(NameRef const& ref) const { return ref.line->hashes[ref.index]; }
    };
    struct NameRefSame {
        bool operator()(NameRef const& a, NameRef const& b) const { return a.folded() == b.folded(); }
    };

    QHash<QString, std::shared_ptr<LineNames const>> byLine;
    // The last gathering: its dictionary, the names it entered (the first
    // spelling of each, in order) and the dictionary's stamp afterwards.
    std::weak_ptr<ravik::Dictionary> dict;
    QStringList entered;
    std::optional<std::uint64_t> stamp;
    // The line names the names were read from, kept alive with them.
    std::vector<std::shared_ptr<LineNames const>> sources;
};

std::shared_ptr<ravik::Dictionary> CEditData::createAutoDict(std::shared_ptr<ravik::Dictionary> const& tree,
                                                             bool keywords)
{
    auto result = std::make_shared<ravik::Dictionary>();
    if (tree) {
        for (ravik::Variant const& key : tree->Keys()) {
            ravik::Variant const value = tree->Value(key);
            QString const name = key.StringValue();
            if (value.IsA<ravik::Dictionary>())
                result->Value(name, createAutoDict(value.ObjectValue<ravik::Dictionary>(), false));
            else if (auto const function = completionFunction(value))
                result->Value(name + completionTemplate(*function), QString());
            else
                result->Value(name, QString());
        }
    }
    if (keywords) {
        std::pair<char const*, QString> const templates[] = {
            {"for", KeywordBlock("(i=0:i<1:i+=1) ")},
            {"foreach", KeywordBlock("(d:drv)")},
            {"while", KeywordBlock("(x==0)")},
            {"dowhile", KeywordBlock("(x==0)")},
            {"if", KeywordBlock("(x==0)")},
            {"NIL", QString()},
            {"true", QString()},
            {"false", QString()},
            {"return", QStringLiteral("(0);")},
            {"delay", QStringLiteral("(1000);")},
            {"wait", QStringLiteral("(\"name\",100);")},
            {"notify", QStringLiteral("(\"name\",value);")},
            {"func", QStringLiteral("(params)")},
            {"switch", KeywordBlock("(x) ")},
            {"case", QStringLiteral(" (0,1)")},
            {"default", QString()},
            {"continue", QStringLiteral(";")},
            {"break", QStringLiteral(";")},
            {"else", QString()},
        };
        for (auto const& [keyword, text] : templates)
            result->Value(QString::fromLatin1(keyword), text);
    }
    return result;
}

void CEditData::mergeAutoDict(std::shared_ptr<ravik::Dictionary> const& source)
{
    if (!source)
        return;
    if (!AutoDict)
        AutoDict = source;
    else
        mergeHelper(*AutoDict, *source);
}

void CEditData::mergeHelper(ravik::Dictionary& target, ravik::Dictionary const& source)
{
    for (ravik::Variant const& key : source.Keys()) {
        ravik::Variant const value = source.Value(key);
        if (value.IsA<ravik::Dictionary>() && target.HasKey(key)) {
            ravik::Variant const held = target.Value(key);
            if (held.IsA<ravik::Dictionary>()) {
                mergeHelper(*held.ObjectValue<ravik::Dictionary>(), *value.ObjectValue<ravik::Dictionary>());
                continue;
            }
        }
        target.Value(key, value);
    }
}

void CEditData::recDictClear(ravik::Dictionary* dict)
{
    if (!dict)
        return;
    std::vector<ravik::Variant> gone;
    for (ravik::Variant const& key : dict->Keys()) {
        ravik::Variant const value = dict->Value(key);
        if (value.IsA<ravik::Dictionary>()) {
            auto const nested = value.ObjectValue<ravik::Dictionary>();
            recDictClear(nested.get());
            if (nested->KeyCount() == 0)
                gone.push_back(key);
        } else if (isGathered(value)) {
            gone.push_back(key);
        }
    }
    for (ravik::Variant const& key : gone)
        dict->Remove(key);
}

void CEditData::updateDictionary()
{
    if (!AutoDict || !getExpressionLeft(-1, -1, false).isEmpty())
        return;
    if (!gathered_)
        gathered_ = std::make_shared<GatheredNames>();
    GatheredNames& cache = *gathered_;

    // Each name once, letter case ignored, in the order of first use; the
    // lines' names as read before while a line stays as it is.
    using LineNames = GatheredNames::LineNames;
    std::vector<std::shared_ptr<LineNames const>> sources;
    std::unordered_set<GatheredNames::NameRef, GatheredNames::NameRefHash, GatheredNames::NameRefSame> seen;
    QStringList found;
    CurrentText.forEachLine([&](qsizetype, QString const& line) {
        std::shared_ptr<LineNames const>& names = cache.byLine[line];
        if (!names)
            names = GatheredNames::namesOf(line);
        if (names->names.empty())
            return;
        sources.push_back(names);
        for (std::size_t i = 0; i < names->names.size(); ++i) {
            if (seen.insert(GatheredNames::NameRef{names.get(), i}).second)
                found << names->names[i];
        }
    });
    // Lines that are gone leave the cache once it has grown twice as large.
    if (cache.byLine.size() > 2 * CurrentText.size() + 256) {
        QHash<QString, std::shared_ptr<LineNames const>> current;
        CurrentText.forEachLine([&](qsizetype, QString const& line) { current.insert(line, cache.byLine.value(line)); });
        cache.byLine = std::move(current);
    }

    // The same names into a dictionary unchanged since they went in give
    // that very dictionary again.
    if (cache.dict.lock() == AutoDict && cache.stamp && treeStamp(*AutoDict) == cache.stamp && cache.entered == found)
        return;

    recDictClear(AutoDict.get());
    for (QString const& name : found) {
        QStringList const parts = name.split(QLatin1Char('.'));
        std::shared_ptr<ravik::Dictionary> level = AutoDict;
        bool reached = true;
        for (qsizetype i = 0; i + 1 < parts.size() && reached; ++i) {
            QString const& part = parts[i];
            if (level->HasKey(part)) {
                ravik::Variant const value = level->Value(part);
                if (value.IsA<ravik::Dictionary>()) {
                    level = value.ObjectValue<ravik::Dictionary>();
                    continue;
                }
                // A builder's entry (a template, a plain name, a function)
                // stays as it is, and the name goes no deeper.
                if (!isGathered(value)) {
                    reached = false;
                    continue;
                }
            }
            auto made = std::make_shared<ravik::Dictionary>();
            level->Value(part, made);
            level = std::move(made);
        }
        if (reached && !level->HasKey(parts.back()))
            level->Value(parts.back(), QString(GatheredMark));
    }
    cache.dict = AutoDict;
    cache.entered = std::move(found);
    cache.stamp = treeStamp(*AutoDict);
    cache.sources = std::move(sources);
}

// The completion dictionary of a CEditData: built from a value tree, merged
// from the editors' replies and kept current with the names of the text.
//
// Values: a nested dictionary (a level reached by "."), or a text: a
// template that follows the completed name, the empty text for a plain name
// or function, or "*" for a name gathered from the document's own text.
#include "designer/codeeditor/CEditData.h"
#include "designer/codeeditor/ScriptLineScan.h"

#include "designer/core/TextChars.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/host/QtHost.h"

#include <QSet>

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

QString keywordBlock(char const* head)
{
    return QString::fromLatin1(head) + QLatin1String(" {\n};");
}

} // namespace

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
            {"for", keywordBlock("(i=0:i<1:i+=1) ")},
            {"foreach", keywordBlock("(d:drv)")},
            {"while", keywordBlock("(x==0)")},
            {"dowhile", keywordBlock("(x==0)")},
            {"if", keywordBlock("(x==0)")},
            {"NIL", QString()},
            {"true", QString()},
            {"false", QString()},
            {"return", QStringLiteral("(0);")},
            {"delay", QStringLiteral("(1000);")},
            {"wait", QStringLiteral("(\"name\",100);")},
            {"notify", QStringLiteral("(\"name\",value);")},
            {"func", QStringLiteral("(params)")},
            {"switch", keywordBlock("(x) ")},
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
    recDictClear(AutoDict.get());

    // Each name once, letter case ignored, in the order of first use.
    std::vector<QString> found;
    QSet<QString> seen;
    CurrentText.forEachLine([&found, &seen](qsizetype, QString const& line) {
        std::u32string const chars = TextChars::codePoints(line);
        for (std::u32string_view name : ScriptLineScan::names(chars)) {
            QString text = TextChars::fromCodePoints(name);
            QString folded = ravik::caseKey(text);
            if (!seen.contains(folded)) {
                seen.insert(std::move(folded));
                found.push_back(std::move(text));
            }
        }
    });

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
}

/*
 * Builds completion dictionaries by walking a value tree in either of two forms: framework
 * dictionaries (CreateAutoDict) or the engine's own maps (CreateAutoDictOf). Both recurse into
 * nested maps, drop keys that are no identifiers and hand other values to addLeaf, which asks
 * CompletionSuffix for a parameter list. The engine walk settles numbers and switches itself,
 * without converting them. Keyword templates go in after the walk, at the top level only.
 */
#include "designer/catalogue/AutoDict.h"

#include "designer/core/ScriptText.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/ValueConversion.h"
#include "ravik/core/Dictionary.h"
#include "ravik/host/QtHost.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace {

// A block keyword's template: its head, a blank and "{", a line feed, "};".
QString completionBlock(char const* head) { return QString::fromLatin1(head) + QLatin1String(" {\n};"); }

// Params "a,b" gives "(a,b)". Params "xtern (a,b" already holds its opening bracket, so only the
// five letters are cut and the closing one is added: " (a,b)", with the blank kept.
std::optional<QString> completionSuffixOfFunction(qv2core::RI20::FunctionData const& function)
{
    QString const params = QString::fromStdString(function.Params);
    if (params.startsWith(QLatin1String("xtern"), Qt::CaseInsensitive))
        return params.mid(5) + QLatin1Char(')');
    return QLatin1Char('(') + params + QLatin1Char(')');
}

std::optional<QString> completionSuffixOfText(QString const& text)
{
    // The cut of 7 removes "extern" and the blank but leaves the bracket: "extern (a,b)" gives
    // "(a,b)".
    if (text.startsWith(QLatin1String("extern ("), Qt::CaseInsensitive) && text.endsWith(QLatin1Char(')')))
        return text.mid(7);
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')))
        return text;
    return std::nullopt;
}

// The parameter list a callable value carries, if it is one.
std::optional<QString> completionSuffix(ravik::Variant const& value)
{
    rvk::Variant const plugin = ravik::QtHost::toPlugin(value);
    if (plugin.IsObject()) {
        if (auto const* function = dynamic_cast<qv2core::RI20::FunctionData const*>(plugin.ObjectValue().get()))
            return completionSuffixOfFunction(*function);
        // An object that is no function data ends here and is never read as text.
        return std::nullopt;
    }
    if (value.Type() == ravik::Variant::TypeString)
        return completionSuffixOfText(value.StringValue());
    return std::nullopt;
}

// Adds the entry of one value that is no map: a callable's name with its
// parameter list, any other value's plain name.
void addLeaf(ravik::Dictionary& result, QString const& name, ravik::Variant const& value)
{
    std::optional<QString> const suffix = Globals::CompletionSuffix(value);
    if (suffix) {
        // The trimmed form is tried too because a native function's list can begin with a blank.
        // The key takes the untrimmed suffix, so that blank stays in it. A list that fails both
        // checks falls through to the plain name.
        if (ScriptText::IsParameterList(*suffix) || ScriptText::IsParameterList(suffix->trimmed())) {
            result.Value(name + *suffix, QString());
            return;
        }
    }
    result.Value(name, QString());
}

// The twenty keyword templates, replacing entries of the same key.
void addKeywordTemplates(ravik::Dictionary& result)
{
    QString const tab = QStringLiteral("\t");
    // Unlike the walk's entries, these keep what follows the keyword in the text and not in the
    // key: "while" has the text "(x==0) {", a line feed and "};".
    std::pair<char const*, QString> const templates[] = {
        {"for", completionBlock("(i=0,i<1,i+=1) ")},
        {"foreach", completionBlock("(d,drv)")},
        {"while", completionBlock("(x==0)")},
        {"dowhile", completionBlock("(x==0)")},
        {"if", completionBlock("(x==0)")},
        {"OK", QString()},
        {"NIL", QString()},
        {"true", QString()},
        {"false", QString()},
        {"return", QStringLiteral("(0);")},
        {"delay", QStringLiteral("(1000);")},
        {"wait", QStringLiteral("(\"name\",100);")},
        {"notify", QStringLiteral("(\"name\",value);")},
        {"func", QStringLiteral("(params)")},
        {"switch", QStringLiteral("(x) {\n") + tab + QStringLiteral("case (0) x=1;\n") + tab +
                       QStringLiteral("default  x = 2};")},
        {"case", QStringLiteral("(0)")},
        {"default", QStringLiteral(" ")},
        {"continue", QStringLiteral(";")},
        {"break", QStringLiteral(";")},
        {"else", QString()},
    };
    for (auto const& [key, text] : templates)
        result.Value(QString::fromLatin1(key), text);
}

// The texts of engine keys for one build, each converted and checked once:
// the same names recur under every device and driver, and their entries
// then share one text.
class NameTexts {
public:
    // The key as text, or nullptr when it is no identifier.
    QString const* of(std::string const& key)
    {
        // One lookup both finds and adds. A new key starts as nullopt and stays so when it is no
        // identifier, so rejected keys are not checked again either.
        auto [at, added] = known_.try_emplace(key);
        if (added) {
            QString name = QString::fromStdString(key);
            if (ScriptText::IsIdentifier(name))
                at->second = std::move(name);
        }
        // The pointer leads into the map's own element. An unordered_map keeps its elements in
        // place when it grows, so the pointer holds while deeper levels add further names, for as
        // long as this object lives.
        return at->second ? &*at->second : nullptr;
    }

private:
    std::unordered_map<std::string, std::optional<QString>> known_;
};

// The completion entries of an engine map, walked in place.
void addEntriesOf(ravik::Dictionary& result, qv2core::PNewValue const& tree, NameTexts& names)
{
    // Shared by both map kinds below. It holds result by reference, so each level of the recursion
    // makes its own for its own dictionary.
    auto addEntry = [&result, &names](std::string const& key, qv2core::Register const& slot) {
        QString const* const known = names.of(key);
        if (!known)
            return;
        QString const& name = *known;
        qv2core::PNewValue const child(const_cast<qv2core::Register*>(&slot));
        // The kind is judged on what Indirect returns, not on the slot itself.
        qv2core::Register const& inner = child.Indirect(true);
        if (inner.kind() == qv2core::K_MAP || inner.kind() == qv2core::K_CMAP) {
            auto nested = std::make_shared<ravik::Dictionary>();
            // The same names object goes down through all levels, which is what lets equal keys
            // share one text. The reference name, taken before this call, is still good after it.
            addEntriesOf(*nested, child, names);
            result.Value(name, ravik::Variant(nested));
            return;
        }
        // Numbers and switches carry no parameter list; everything else is
        // read as its framework form would be.
        qv2core::vtype const type = child.Type();
        // Relies on the order of vtype: whatever lies from V_BOOLEAN to V_DOUBLE gets the plain
        // key unread. A type with a parameter list placed between them would lose its list.
        if (type >= qv2core::V_BOOLEAN && type <= qv2core::V_DOUBLE)
            result.Value(name, QString());
        else
            addLeaf(result, name, ravik::QtHost::fromPlugin(qv2core::H_ValGetter(child)));
    };
    // A tree that is neither kind of map adds nothing. The reserved size is an upper bound, as
    // keys that are no identifiers are left out.
    qv2core::Register const& reg = tree.Indirect(true);
    if (reg.kind() == qv2core::K_MAP) {
        result.Reserve(reg.data.map->size());
        for (auto const& [key, slot] : *reg.data.map)
            addEntry(key, slot);
    } else if (reg.kind() == qv2core::K_CMAP) {
        result.Reserve(reg.data.cmap->size());
        for (auto const& [key, slot] : *reg.data.cmap)
            addEntry(std::string(key), slot);
    }
}

} // namespace

namespace Globals {

std::optional<QString> CompletionSuffix(ravik::Variant const& value)
{
    std::optional<QString> suffix = completionSuffix(value);
    // The marks go before addLeaf checks the list, so "(a*,b)" is checked and offered as "(a,b)".
    if (suffix)
        suffix->remove(QLatin1Char('*'));
    return suffix;
}

std::shared_ptr<ravik::Dictionary> CreateAutoDict(std::shared_ptr<ravik::Dictionary> const& source, bool keywords)
{
    auto result = std::make_shared<ravik::Dictionary>();
    if (source) {
        for (ravik::Variant const& key : source->Keys()) {
            QString const name = key.StringValue();
            // A skipped key takes everything beneath it along, even when its value is a
            // dictionary.
            if (!ScriptText::IsIdentifier(name))
                continue;
            ravik::Variant const value = source->Value(key);
            // Nested levels pass false, so the templates are not repeated inside each map.
            if (value.IsA<ravik::Dictionary>())
                result->Value(name, CreateAutoDict(value.ObjectValue<ravik::Dictionary>(), false));
            else
                addLeaf(*result, name, value);
        }
    }
    if (keywords)
        addKeywordTemplates(*result);
    return result;
}

std::shared_ptr<ravik::Dictionary> CreateAutoDictOf(qv2core::PNewValue const& tree, bool keywords)
{
    auto result = std::make_shared<ravik::Dictionary>();
    // Made anew for each build and shared by the whole walk. The entries hold their own QString,
    // so nothing in the result depends on it afterwards.
    NameTexts names;
    addEntriesOf(*result, tree, names);
    if (keywords)
        addKeywordTemplates(*result);
    return result;
}

} // namespace Globals

#include "designer/catalogue/AutoDict.h"

#include "designer/core/ScriptText.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/host/QtHost.h"

#include <optional>

namespace {

// A block keyword's template: its head, a blank and "{", a line feed, "};".
QString completionBlock(char const* head) { return QString::fromLatin1(head) + QLatin1String(" {\n};"); }

std::optional<QString> completionSuffixOfFunction(qv2core::RI20::FunctionData const& function)
{
    QString const params = QString::fromStdString(function.Params);
    if (params.startsWith(QLatin1String("xtern"), Qt::CaseInsensitive))
        return params.mid(5) + QLatin1Char(')');
    return QLatin1Char('(') + params + QLatin1Char(')');
}

std::optional<QString> completionSuffixOfText(QString const& text)
{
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
        return std::nullopt;
    }
    if (value.Type() == ravik::Variant::TypeString)
        return completionSuffixOfText(value.StringValue());
    return std::nullopt;
}

} // namespace

namespace Globals {

std::optional<QString> CompletionSuffix(ravik::Variant const& value)
{
    std::optional<QString> suffix = completionSuffix(value);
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
            if (!ScriptText::IsIdentifier(name))
                continue;
            ravik::Variant const value = source->Value(key);
            if (value.IsA<ravik::Dictionary>()) {
                result->Value(name, CreateAutoDict(value.ObjectValue<ravik::Dictionary>(), false));
                continue;
            }
            std::optional<QString> const suffix = CompletionSuffix(value);
            if (suffix) {
                if (ScriptText::IsParameterList(*suffix) || ScriptText::IsParameterList(suffix->trimmed())) {
                    result->Value(name + *suffix, QString());
                    continue;
                }
            }
            result->Value(name, QString());
        }
    }
    if (keywords) {
        QString const tab = QStringLiteral("\t");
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
            result->Value(QString::fromLatin1(key), text);
    }
    return result;
}

} // namespace Globals

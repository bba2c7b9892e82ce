#include "designer/macropage/MacroPaths.h"

#include "designer/app/AppGlobals.h"
#include "designer/core/Function_Lib.h"
#include "designer/core/Globals.h"
#include "designer/core/ScriptText.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/valuetools/ValuePaths.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"

#include <QStringList>

namespace MacroPaths {

bool isHome(QString const& path)
{
    return path.left(5).compare(QStringLiteral(":home"), Qt::CaseInsensitive) == 0;
}

QString lastField(QString const& path)
{
    return path.section(QLatin1Char('.'), -1);
}

QString parentOf(QString const& path)
{
    return Function_Lib::nthFieldDeleteLast(path, QStringLiteral("."));
}

QString driverField(QString const& path)
{
    QStringList const fields = path.split(QLatin1Char('.'));
    return fields.size() >= 2 ? fields[fields.size() - 2] : QString();
}

QString deviceOf(QString const& path)
{
    if (path.left(5) == QLatin1String(":dev."))
        return path.section(QLatin1Char('.'), 1, 1);
    return Globals::deviceDefault();
}

std::shared_ptr<qv2core::RI20::Value> entryAt(QString const& path)
{
    if (!Globals::qvGlobals || path.isEmpty())
        return nullptr;
    return ValuePaths::lookUp(Globals::qvGlobals, path);
}

bool isMacroAt(QString const& path)
{
    std::shared_ptr<qv2core::RI20::Value> const value = entryAt(path);
    return value && value->isA("RI20.Macro");
}

std::shared_ptr<ravik::Dictionary> dictionaryOf(qv2core::PNewValue const& value)
{
    try {
        return PaneProtocol::DictionaryOf(value);
    } catch (ravik::IllegalCastException const&) {
        return nullptr;
    }
}

QString homePathOf(QString const& path)
{
    if (path.left(5) != QLatin1String(":dev."))
        return path;
    // ":dev.<device>.drv.<driver>.<name>"
    QStringList const fields = path.mid(5).split(QLatin1Char('.'));
    if (fields.size() != 4 || fields[1] != QLatin1String("drv"))
        return {};
    if (!ScriptText::IsDeviceKey(fields[0]))
        return {};
    for (int i : {2, 3})
        if (!ScriptText::IsIdentifier(fields[i]))
            return {};
    return QStringLiteral(":home.mcr.") + fields[0] + QLatin1Char('.') + fields[2] + QLatin1Char('.') + fields[3];
}

QString storedText(QString const& params, QString const& code)
{
    if (params.isEmpty())
        return code;
    return QStringLiteral("func (") + params + QLatin1Char(')') + code;
}

Source splitSource(QString const& text)
{
    Source source;
    source.code = text;
    if (!text.startsWith(QLatin1String("func"), Qt::CaseInsensitive))
        return source;
    qsizetype const open = text.indexOf(QLatin1Char('('));
    qsizetype const close = text.indexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return source;
    source.hasHeader = true;
    source.params = text.mid(open + 1, close - open - 1);
    source.code = text.mid(close + 1);
    return source;
}

} // namespace MacroPaths

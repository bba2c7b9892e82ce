#include "designer/leddesign/LedScripts.h"

#include "designer/core/ColorHSB.h"
#include "designer/core/ScriptText.h"
#include "designer/leddesign/CGrid.h"
#include "ravik/core/Dictionary.h"

#include <algorithm>
#include <vector>

namespace LedScripts {

namespace {

ravik::Color deviceColour(ravik::Color colour, std::int64_t brightness)
{
    if (brightness < 100 && colour.Value() != 0)
        return Globals::Color_AdjustBrightness(colour, int(std::max<std::int64_t>(brightness, 0)));
    return colour;
}

} // namespace

std::shared_ptr<ravik::Dictionary> FramesMerge(std::shared_ptr<CGrid> const& grid,
                                               std::shared_ptr<CGrid> const& previous)
{
    if (!grid)
        return nullptr;
    auto result = std::make_shared<ravik::Dictionary>();
    std::shared_ptr<CGrid> const work = grid->CloneGrid();
    if (previous) {
        QString gone;
        previous->ForEachCellBackward([&](CCell const& before) {
            std::shared_ptr<CCell> const now = work->Cell(before.row, before.column);
            if (!now) {
                gone += QString::number(before.ledID);
                gone += QLatin1Char(',');
            } else if (deviceColour(before.ledColor, previous->brightness).Value()
                       == deviceColour(now->ledColor, grid->brightness).Value()) {
                work->Remove(before.row, before.column);
            }
        });
        if (!gone.isEmpty())
            result->Value(ravik::Variant(ravik::Color()), gone);
    }
    return work->toHWDictionary(result);
}

QString LedsToString(QString const& driver, ravik::Dictionary const& changes)
{
    // A frame can hold a colour per LED, so a call per LED: the text is
    // sized once and the lines are written straight into it.
    std::vector<ravik::Variant> const keys = changes.Keys();
    std::vector<ravik::Variant> const values = changes.Values();
    QString const head = QStringLiteral("drv.") + driver + QStringLiteral(".setLeds(");
    std::vector<QString> leds;
    leds.reserve(values.size());
    qsizetype size = 0;
    for (ravik::Variant const& value : values) {
        leds.push_back(value.StringValue());
        // The head, three channels of up to three digits, four commas, the
        // flag, the list and ");".
        size += head.size() + 9 + 4 + 1 + leds.back().size() + 2;
    }
    QString out(size, Qt::Uninitialized);
    QChar* at = out.data();
    auto put = [&at](QStringView text) {
        std::copy(text.begin(), text.end(), at);
        at += text.size();
    };
    auto putDecimal = [&at](unsigned value) {
        if (value >= 100)
            *at++ = QLatin1Char(char('0' + value / 100));
        if (value >= 10)
            *at++ = QLatin1Char(char('0' + value / 10 % 10));
        *at++ = QLatin1Char(char('0' + value % 10));
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::uint32_t const c = keys[i].ColorValue().Value();
        put(head);
        putDecimal((c >> 16) & 255);
        *at++ = QLatin1Char(',');
        putDecimal((c >> 8) & 255);
        *at++ = QLatin1Char(',');
        putDecimal(c & 255);
        put(i + 1 == keys.size() ? u",1," : u",0,");
        put(leds[i]);
        put(u");");
    }
    out.truncate(at - out.constData());
    return out;
}

QString SetLedsScript(QString const& driver, ravik::Dictionary const& changes)
{
    if (changes.KeyCount() == 0)
        return QStringLiteral(":{}");
    return QStringLiteral(":{me.result = ") + LedsToString(driver, changes) + QLatin1Char('}');
}

QString ClearScript(QString const& driver)
{
    return QStringLiteral(":me.result = drv.") + driver + QStringLiteral(".clear(1)");
}

QString FrameScript(QString const& driver, ravik::Dictionary const& changes)
{
    // An empty block compiles to nothing, which no driver takes as a
    // macro; an empty statement keeps the macro of an unchanged frame.
    if (changes.KeyCount() == 0)
        return QStringLiteral(":{\n;}");
    return QStringLiteral(":{\n") + LedsToString(driver, changes) + QLatin1Char('}');
}

QString InstallReceiveScript(QString const& driver, QString const& name)
{
    return QStringLiteral(":me.result=drv.") + driver + QStringLiteral(".addMacro(me.macro,\"") + name
           + QStringLiteral("\",false,me.keep)");
}

QString InstallResponseScript(QString const& device, QString const& driver, QString const& name)
{
    return QStringLiteral(":if (lib.val.isMacro(me.result) == true) dev.") + device + QStringLiteral(".drv.") + driver
           + QLatin1Char('.') + name + QStringLiteral(" = me.result");
}

QString TargetRefusal(QString const& device, QString const& driver)
{
    if (!ScriptText::IsIdentifier(device))
        return QStringLiteral("The device name \"%1\" cannot be used: use letters, digits and \"_\" only, "
                              "starting with a letter.")
            .arg(device);
    if (!ScriptText::IsIdentifier(driver))
        return QStringLiteral("The driver name \"%1\" cannot be used: use letters, digits and \"_\" only, "
                              "starting with a letter.")
            .arg(driver);
    return {};
}

QString FrameNameRefusal(QString const& name)
{
    if (ScriptText::IsIdentifier(name) && name.size() <= MaxFrameNameLength)
        return {};
    return QStringLiteral("The frame name \"%1\" cannot be a macro name: use up to %2 letters, digits and \"_\", "
                          "starting with a letter (Rename Frames gives frame0, frame1 ...).")
        .arg(name)
        .arg(MaxFrameNameLength);
}

} // namespace LedScripts

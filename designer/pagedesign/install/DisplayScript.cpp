#include "designer/pagedesign/install/DisplayScript.h"

#include "designer/app/Commands.h"
#include "designer/core/FontBlob.h"
#include "designer/core/PictureBlob.h"
#include "designer/core/ScriptText.h"
#include "designer/pagedesign/install/InstallEntries.h"
#include "designer/pagedesign/install/InstallSender.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "ravik/ui/Dialogs.h"
#include "engine/host/RI20Classes.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <utility>

using namespace InstallEntries;

namespace {

QString const End = QStringLiteral("\n");

QString num(std::int64_t value)
{
    return QString::number(value);
}

QString rgb(ravik::Color colour)
{
    return num(colour.Red()) + QLatin1Char(',') + num(colour.Green()) + QLatin1Char(',') + num(colour.Blue());
}

// The script's Boolean words are lower case; "True" would be an unknown
// name and reach the device as nothing.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool is(QString const& a, char const* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString beforeDot(QString const& name)
{
    return name.section(QLatin1Char('.'), 0, 0);
}

// Letters, digits, "_" and "-": a name the device keeps a file under.
bool plainFileName(QString const& name)
{
    static QRegularExpression const plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(name).hasMatch();
}

void requireIdentifier(QString const& name, QString const& what)
{
    if (!ScriptText::IsIdentifier(name))
        throw PrepRefused(QStringLiteral("The design cannot be installed: %1 \"%2\" is not a plain name (letters, digits and \"_\", not starting with a digit).")
                              .arg(what, name));
}

// The "MacroInstall" message of a macro named `name` on `driver`.
std::shared_ptr<RI20::Message> macroMessage(InstallTarget const& target, QString const& driver, QString const& name,
                                            QString const& macro)
{
    std::shared_ptr<RI20::Message> const message = Commands::GetQVM(target.device, {});
    Set(*message, "onReceive",
        Script(QStringLiteral(":me.result=drv.") + driver + QStringLiteral(".addMacro(me.macro,") + ScriptText::Literal(name)
               + QStringLiteral(",false,me.keep)")));
    Set(*message, "onResponse",
        Script(QStringLiteral(":if (lib.val.isMacro(me.result) == true) dev.") + target.device + QStringLiteral(".drv.")
               + driver + QLatin1Char('.') + name + QStringLiteral(" = me.result")));
    Set(*message, "macro", Script(macro));
    Set(*message, "name", Text(name));
    Set(*message, "driver", Text(driver));
    Set(*message, "keep", Flag(true));
    Set(*message, "cmd", Text(QStringLiteral("MacroInstall")));
    return message;
}

QString elementName(CPageElement const& element, QString const& where)
{
    return QStringLiteral("%1 %2-%3").arg(where, element.type, element.name);
}

} // namespace

DisplayScript::DisplayScript(InstallSender& queue, InstallTarget target) : queue_(queue), target_(std::move(target)) {}

void DisplayScript::CheckTarget(bool touchOnly) const
{
    if (!ScriptText::IsIdentifier(target_.device))
        throw PrepRefused(QStringLiteral("The design cannot be installed: the device \"%1\" is not a plain name; choose the install device in the settings.")
                              .arg(target_.device));
    requireIdentifier(target_.driver, QStringLiteral("the display driver"));
    if (!target_.touch.isEmpty() || touchOnly)
        requireIdentifier(target_.touch, QStringLiteral("the touch driver"));
}

QString DisplayScript::Set_Pen(ravik::Color colour, int width)
{
    if (colour == lastPen)
        return {};
    lastPen = colour;
    return QStringLiteral("me.setPen(") + rgb(colour) + QLatin1Char(',') + num(width) + QStringLiteral(");") + End;
}

QString DisplayScript::Set_Font(QString const& fontName, std::int64_t fontSize)
{
    QString const sizeText = num(fontSize);
    QString const file = Globals::Font_ToFileName(fontName, sizeText);
    QString result;
    if (file.compare(lastFont, Qt::CaseInsensitive) != 0) {
        result = QStringLiteral("me.setFont(") + ScriptText::Literal(file) + QStringLiteral(");") + End;
        lastFont = file;
    }
    QString const entry = fontName + QLatin1Char('.') + sizeText;
    if (fontsUsed.isEmpty())
        fontsUsed = entry;
    else if (!fontsUsed.split(QLatin1Char(',')).contains(entry, Qt::CaseInsensitive))
        fontsUsed += QLatin1Char(',') + entry;
    return result;
}

double DisplayScript::CalculateAlignment(CPageElement const* element, bool horizontal, std::int64_t alignment)
{
    if (!element)
        return 0;
    ravik::Picture picture(int(std::clamp<std::int64_t>(element->width, 1, 4096)),
                           int(std::clamp<std::int64_t>(element->height, 1, 4096)));
    ravik::Graphics& g = picture.Graphics();
    g.FontName(element->textFont);
    g.FontSize(double(element->textSize));
    g.Bold(element->textBold);
    g.Italic(element->textItalic);
    g.Underline(element->textUnderLine);
    double const tw = g.TextWidth(element->textValue);
    double const th = g.TextHeight();
    double const bw = double(element->borderWidth);
    switch (alignment) {
    case 0:
        return horizontal ? bw + 5 : bw + 5 + th;
    case 1:
        return horizontal ? double(element->width) - tw - bw - 5 : bw + 5 + th;
    case 2:
        return horizontal ? (double(element->width) - tw) / 2 : (double(element->height) - th) / 2 + th;
    default:
        return 0;
    }
}

QString DisplayScript::PictureFileName(QString const& name)
{
    return beforeDot(name.left(11));
}

void DisplayScript::Cmd_PrepScreen(CPageProject const& design, bool toSD)
{
    fontsUsed.clear();
    for (auto const& page : design.pages)
        Cmd_PrepScreenPage(*page, toSD);
    Cmd_PrepFonts(toSD);
}

void DisplayScript::Cmd_PrepScreenPage(CPage const& page, bool toSD)
{
    QString const where = QStringLiteral("page \"%1\"").arg(page.name);
    requireIdentifier(page.name, QStringLiteral("the page name"));
    lastFont.clear();
    lastPen = ravik::Color::RGB(0, 0, 0);
    QString macro = QStringLiteral(":{") + End;
    macro += QStringLiteral("me.clearScreen(true);") + End;
    macro += QStringLiteral("me.setBackground(") + rgb(page.backColor) + QStringLiteral(",1);") + End;
    if (!page.backImageName.isEmpty() && page.backImage) {
        QString const name = beforeDot(page.backImageName);
        macro += QStringLiteral("me.drawImage(0,0,") + ScriptText::Literal(PictureFileName(name)) + QStringLiteral(", false, true);")
                 + End;
        Cmd_PrepImage(name, page.backImage, float(page.backImage->Width()), float(page.backImage->Height()), toSD,
                      where);
    }
    for (auto const& element : page.arrayElements)
        elementLines(macro, *element, where, toSD);
    macro += QStringLiteral("me.update();") + End;
    if (!target_.touch.isEmpty())
        macro += QStringLiteral("drv.") + target_.touch + QLatin1Char('.') + page.name + QStringLiteral("();") + End;
    macro += QLatin1Char('}');
    queue_.Add(macroMessage(target_, target_.driver, page.name, macro));
}

void DisplayScript::elementLines(QString& text, CPageElement const& e, QString const& where, bool toSD)
{
    QString const B = boolText(e.toBuffer);
    auto box = [&](char const* call, QString const& extra) {
        return QLatin1String(call) + num(e.left) + QLatin1Char(',') + num(e.top) + QLatin1Char(',') + num(e.width)
               + QLatin1Char(',') + num(e.height) + QLatin1Char(',') + extra + B + QStringLiteral(");") + End;
    };
    auto border = [&] {
        if (e.borderWidth >= 1)
            text += Set_Pen(e.borderColor, 1) + box("me.drawRect(", {});
    };
    auto textCall = [&](std::int64_t horizontal, std::int64_t vertical, bool live) {
        std::int64_t const x = e.left + std::int64_t(std::trunc(CalculateAlignment(&e, true, horizontal)));
        std::int64_t const y = e.top + std::int64_t(std::trunc(CalculateAlignment(&e, false, vertical)));
        text += QStringLiteral("me.drawText(") + num(x) + QLatin1Char(',') + num(y) + QLatin1Char(',') + num(e.transparency)
                + QLatin1Char(',') + QString::number(e.textWrap) + QLatin1Char(',') + B;
        if (live) {
            requireIdentifier(e.driver, elementName(e, where) + QStringLiteral(": the driver"));
            requireIdentifier(e.variable, elementName(e, where) + QStringLiteral(": the variable"));
            text += QStringLiteral(",drv.") + e.driver + QStringLiteral(".var.") + e.variable + QStringLiteral(");") + End;
        } else {
            text += QLatin1Char(',') + ScriptText::Literal(e.textValue) + QStringLiteral(");") + End;
        }
    };
    if (is(e.type, "Button")) {
        text += Set_Pen(e.backColor, 1) + box("me.fillRoundRect(", num(e.radius) + QLatin1Char(','));
        border();
        text += Set_Pen(e.foreColor, 1);
        textCall(2, 2, false);
    } else if (is(e.type, "Image")) {
        QString const name = beforeDot(e.name);
        text += Set_Pen(e.backColor, 1) + box("me.fillRect(", {});
        border();
        text += QStringLiteral("me.drawImage(") + num(e.left) + QLatin1Char(',') + num(e.top) + QLatin1Char(',')
                + ScriptText::Literal(PictureFileName(name)) + QStringLiteral(", false, true);") + End;
        Cmd_PrepImage(name, e.backImage, float(e.width), float(e.height), toSD, elementName(e, where));
    } else if (is(e.type, "Line")) {
        text += Set_Pen(e.foreColor, 1) + QStringLiteral("me.drawLine(") + num(e.left) + QLatin1Char(',') + num(e.top)
                + QLatin1Char(',') + num(e.left + e.width) + QLatin1Char(',') + num(e.top + e.height) + QStringLiteral(");")
                + End;
    } else if (is(e.type, "Rectangle")) {
        text += Set_Pen(e.backColor, 1) + box("me.fillRect(", {});
        border();
    } else if (is(e.type, "RoundRectangle")) {
        text += Set_Pen(e.backColor, 1) + box("me.fillRect(", num(e.radius) + QLatin1Char(','));
        border();
    } else if (is(e.type, "Oval")) {
        text += Set_Pen(e.backColor, 1) + box("me.fillOval(", {});
        if (e.borderWidth >= 1)
            text += Set_Pen(e.borderColor, 1) + box("me.drawOval(", {});
    } else if (is(e.type, "Text")) {
        border();
        text += Set_Pen(e.foreColor, 1);
        text += Set_Font(e.textFont, e.textSize);
        textCall(e.textAlignment, 0, !e.device.isEmpty() && !e.driver.isEmpty() && !e.variable.isEmpty());
    }
}

void DisplayScript::Cmd_PrepImage(QString const& name, std::shared_ptr<ravik::Picture> const& picture, float width,
                                  float height, bool toSD, QString const& where)
{
    QString const file = PictureFileName(name);
    if (!plainFileName(file))
        throw PrepRefused(QStringLiteral("The design cannot be installed: the picture of %1 would be stored as \"%2\"; a device file name holds only letters, digits, \"_\" and \"-\".")
                              .arg(where, file));
    QByteArray const payload = Globals::Image_ToRGB565(picture, width, height, false);
    if (payload.isEmpty()) {
        // An empty picture would empty the device's file of that name.
        ravik::MessageBox(QStringLiteral("Failed to create image \"%1\" of %2; it is not installed.").arg(file, where));
        return;
    }
    queue_.transferDevice = target_.device;
    std::shared_ptr<RI20::Message> const message = Commands::GetQVM(target_.device, {});
    Set(*message, "toSD", Flag(toSD));
    Set(*message, "driver", Text(target_.driver));
    Set(*message, "onReceive",
        Script(QStringLiteral(":me.result = drv[me.driver].transferImage(me.w,me.h,me.name,true,me.toSD,me.data)")));
    Set(*message, "w", std::make_shared<RI20::Value>(rvk::Variant(width)));
    Set(*message, "h", std::make_shared<RI20::Value>(rvk::Variant(height)));
    Set(*message, "fileSize", Whole(payload.size()));
    Set(*message, "cmd", Text(QStringLiteral("UploadPixImage")));
    Set(*message, "transferData", Bytes(payload));
    Set(*message, "name", Text(file));
    queue_.Add(message);
}

void DisplayScript::Cmd_PrepFonts(bool toSD)
{
    queue_.transferDevice = target_.device;
    if (!fontsUsed.isEmpty()) {
        for (QString const& entry : fontsUsed.split(QLatin1Char(','))) {
            qsizetype const dot = entry.lastIndexOf(QLatin1Char('.'));
            QString const fontName = dot < 0 ? entry : entry.left(dot);
            static QRegularExpression const leading(QStringLiteral("^\\s*[+-]?\\d+"));
            QRegularExpressionMatch const match = leading.match(dot < 0 ? QString() : entry.mid(dot + 1));
            std::int64_t const size = match.hasMatch() ? match.captured(0).trimmed().toLongLong() : 0;
            QString const sizeName = num(size);
            QString const file = Globals::Font_ToFileName(fontName, sizeName);
            if (!plainFileName(file))
                throw PrepRefused(QStringLiteral("The design cannot be installed: the font \"%1\" at %2 would be stored as \"%3\"; a device file name holds only letters, digits, \"_\" and \"-\".")
                                      .arg(fontName, sizeName, file));
            QByteArray payload;
            try {
                payload = Globals::Font_ToPixel(fontName, int(size), 2);
            } catch (std::exception const& failure) {
                throw PrepRefused(QStringLiteral("The design cannot be installed: the font \"%1\" at %2 could not be made for the device:\n%3")
                                      .arg(fontName, sizeName, QString::fromUtf8(failure.what())));
            }
            std::shared_ptr<RI20::Message> const message = Commands::GetQVM(target_.device, {});
            Set(*message, "onReceive",
                Script(QStringLiteral(":me.result = drv[me.driver].transferFont(me.name,true,me.toSD,me.size,me.data)")));
            Set(*message, "fileSize", Whole(payload.size()));
            Set(*message, "transferData", Bytes(payload));
            Set(*message, "name", Text(file));
            Set(*message, "driver", Text(target_.driver));
            Set(*message, "cmd", Text(QStringLiteral("TransferFont")));
            Set(*message, "toSD", Flag(toSD));
            queue_.Add(message);
        }
    }
    fontsUsed.clear();
}

void DisplayScript::Cmd_PrepTough(CPageProject const& design, CPage const* only)
{
    QString dispatch = QStringLiteral(":func(button) {") + End + QStringLiteral("switch(button) {") + End;
    QString event = QStringLiteral(":{") + End + QStringLiteral("switch(me.var.button) {") + End;
    bool seen = false;
    // One dispatch case runs for every button of a name: names with two
    // different actions would run the first for both.
    std::map<QString, std::pair<QString, QString>> actions;
    std::vector<std::shared_ptr<RI20::Message>> pageMessages;
    for (auto const& page : design.pages) {
        if (only && page.get() != only)
            continue;
        requireIdentifier(page->name, QStringLiteral("the page name"));
        QString const where = QStringLiteral("page \"%1\"").arg(page->name);
        QString macro = QStringLiteral(":{") + End + QStringLiteral("me.clearAllButtons();") + End;
        for (auto const& e : page->arrayElements) {
            if (is(e->type, "Button") && e->action.isEmpty()) {
                ravik::MessageBox(QStringLiteral("Element ") + e->type + QLatin1Char('-') + e->name
                                  + QStringLiteral(" requires an action to a page or macro"));
                continue;
            }
            if (e->action.isEmpty() || !is(e->type, "Button"))
                continue;
            requireIdentifier(e->name, elementName(*e, where) + QStringLiteral(": the button name"));
            auto const [known, fresh] = actions.emplace(e->name.toLower(), std::make_pair(e->action.toLower(), e->actionParameters));
            if (!fresh && known->second != std::make_pair(e->action.toLower(), e->actionParameters))
                throw PrepRefused(QStringLiteral("The design cannot be installed: touch buttons named \"%1\" have different actions; give each button its own name (%2).")
                                      .arg(e->name, where));
            seen = true;
            QString const literal = ScriptText::Literal(e->name);
            macro += QStringLiteral("me.addButton(") + literal + QLatin1Char(',') + num(e->left) + QLatin1Char(',')
                     + num(e->top) + QLatin1Char(',') + num(e->width) + QLatin1Char(',') + num(e->height)
                     + QStringLiteral(",false);") + End;
            event += QStringLiteral("case(") + literal + QStringLiteral(") me.actButtons(") + literal + QStringLiteral(");") + End;
            if (is(e->action, "gotoPage")) {
                QString target = e->actionParameters;
                target.remove(QLatin1Char('"'));
                requireIdentifier(target, elementName(*e, where) + QStringLiteral(": the page it goes to"));
                if (fresh)
                    dispatch += QStringLiteral("case(") + literal + QStringLiteral(") drv.") + target_.driver + QLatin1Char('.')
                                + target + QStringLiteral("();") + End;
            } else if (is(e->action, "macro")) {
                if (fresh)
                    dispatch += QStringLiteral("case(") + literal + QStringLiteral(") ") + e->actionParameters + QLatin1Char(';') + End;
            }
        }
        macro += QLatin1Char('}');
        pageMessages.push_back(macroMessage(target_, target_.touch, page->name, macro));
    }
    // Refusals come before anything is queued.
    for (auto const& message : pageMessages)
        queue_.Add(message);
    dispatch += QStringLiteral("};") + End + QLatin1Char('}');
    event += QStringLiteral("};") + End + QLatin1Char('}');
    if (!seen)
        return;
    queue_.Add(macroMessage(target_, target_.touch, QStringLiteral("actButtons"), dispatch));

    auto qvEvent = std::make_shared<RI20::QVEvent>();
    qvEvent->Subscript(rvk::Variant("var"), Text(QStringLiteral("pressed")));
    qvEvent->Subscript(rvk::Variant("type"), Text(QStringLiteral("10")));
    qvEvent->Subscript(rvk::Variant("value"), Text(QString()));
    qvEvent->Subscript(rvk::Variant("code"), Script(event));
    qvEvent->Subscript(rvk::Variant("startEnabled"), Flag(true));
    std::shared_ptr<RI20::Message> const message = Commands::GetQVM(target_.device, {});
    Set(*message, ":cmd", Text(QStringLiteral("EventInstall")));
    Set(*message, ":event", qvEvent);
    Set(*message, ":name", Text(QStringLiteral("btn_press")));
    Set(*message, ":driver", Text(target_.touch));
    Set(*message, ":onReceive", Script(QStringLiteral(":me.result=drv[me.driver].addEvent(me.event, me.name)")));
    queue_.Add(message);
}

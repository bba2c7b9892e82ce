#include "designer/catalogue/CommandsMenu.h"

#include "designer/catalogue/BackgroundYield.h"
#include "designer/catalogue/TreeWalk.h"
#include "designer/core/ScriptText.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/DesktopMenuItem.h"

namespace {

void appendCommandItem(std::shared_ptr<ravik::DesktopMenuItem> const& menu, QString const& text)
{
    if (!menu)
        throw ravik::NilObjectException(QStringLiteral("no menu to fill with commands"));
    menu->AddMenu(std::make_shared<ravik::DesktopMenuItem>(text));
}

} // namespace

namespace Globals {

std::shared_ptr<ravik::DesktopMenuItem> Menu_CommandsAvailable(std::shared_ptr<ravik::DesktopMenuItem> const& menu,
                                                               std::shared_ptr<qv2core::RI20::Value> const& tree,
                                                               QString const& deviceDefault, QString const& device,
                                                               QString const& driver)
{
    if (driver.isEmpty()) {
        appendCommandItem(menu, QStringLiteral("Please select a driver"));
        return menu;
    }
    std::shared_ptr<qv2core::RI20::Value> const node =
        TreeWalk::isLocalDevice(device, deviceDefault)
            ? TreeWalk::child(tree, {QStringLiteral("drv"), driver})
            : TreeWalk::child(tree, {QStringLiteral("dev"), device, QStringLiteral("drv"), driver});
    if (!node)
        return menu;
    std::shared_ptr<rvk::Array> const names = node->Keys();
    if (!names)
        return menu;
    for (std::int64_t i = 0; i < names->Count(); ++i) {
        QString const name = QString::fromStdString(names->At(i).StringValue());
        if (ScriptText::IsIdentifier(name)) {
            std::shared_ptr<qv2core::RI20::Value> const member = node->Subscript(rvk::Variant(name.toStdString()));
            if (!member)
                throw ravik::NilObjectException(QStringLiteral("the driver member \"%1\" is an empty object").arg(name));
            bool const callable = dynamic_cast<qv2core::RI20::Macro*>(member.get()) != nullptr ||
                                  member->Type() == qv2core::V_FUNCTION;
            if (callable) {
                QString const printed = QString::fromStdString(member->toText());
                qsizetype const open = printed.indexOf(QLatin1Char('('));
                QString const parameters = open < 0 ? QString() : printed.mid(open);
                if (parameters.isEmpty() || ScriptText::IsParameterList(parameters))
                    appendCommandItem(menu, name + parameters);
            }
        }
        BackgroundYield();
    }
    return menu;
}

} // namespace Globals

#include "designer/catalogue/ValuePickers.h"

#include "designer/catalogue/TreeWalk.h"
#include "designer/core/ScriptText.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopMenuItem.h"

#include <initializer_list>
#include <vector>

namespace {

// The keys of the map that are identifiers, in the map's order.
std::vector<QString> pickerKeys(std::shared_ptr<ravik::Dictionary> const& map)
{
    std::vector<QString> keys;
    for (ravik::Variant const& key : map->Keys()) {
        QString const text = key.StringValue();
        if (ScriptText::IsIdentifier(text))
            keys.push_back(text);
    }
    return keys;
}

// The same for the map at the walk's end; NilObjectException for an empty
// entry there.
std::vector<QString> pickerKeys(Globals::ValueTree const& tree, std::initializer_list<QString> names)
{
    return pickerKeys(TreeWalk::mapOf(TreeWalk::child(tree, names)));
}

std::shared_ptr<ravik::DesktopMenuItem> pickerMenu(std::vector<QString> const& keys)
{
    auto root = std::make_shared<ravik::DesktopMenuItem>();
    for (QString const& key : keys)
        root->AddMenu(std::make_shared<ravik::DesktopMenuItem>(key));
    root->AddMenu(std::make_shared<ravik::DesktopMenuItem>(ravik::DesktopMenuItem::TextSeparator));
    root->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Custom")));
    return root;
}

// The decimal digits of a driver's type id; empty for an empty entry.
QString pickerTypeIdText(std::shared_ptr<qv2core::RI20::Value> const& entry)
{
    ravik::Variant const id = ravik::QtHost::fromPlugin(TreeWalk::valOf(entry));
    if (id.IsNull())
        return {};
    if (id.IsNumeric())
        return QString::number(id.Int64Value());
    return id.StringValue();
}

} // namespace

namespace Globals {

std::shared_ptr<ravik::DesktopMenuItem> Menu_Devices(ValueTree const& tree)
{
    return pickerMenu(pickerKeys(tree, {QStringLiteral("dev")}));
}

std::shared_ptr<ravik::DesktopMenuItem> Menu_Drivers(ValueTree const& tree, QString const& device)
{
    return pickerMenu(pickerKeys(tree, {QStringLiteral("dev"), device, QStringLiteral("drv")}));
}

std::shared_ptr<ravik::DesktopMenuItem> Menu_DriverValues(ValueTree const& tree, QString const& device,
                                                          QString const& driver)
{
    std::shared_ptr<ravik::Dictionary> const values = TreeWalk::dictionaryOf(
        TreeWalk::child(tree, {QStringLiteral("dev"), device, QStringLiteral("drv"), driver, QStringLiteral("var")}));
    if (!values)
        return nullptr;
    return pickerMenu(pickerKeys(values));
}

void Combo_Devices(ravik::DesktopComboBox& box, ValueTree const& tree)
{
    box.RemoveAllRows();
    for (QString const& key : pickerKeys(tree, {QStringLiteral("dev")}))
        box.AddRow(key);
}

void Combo_Drivers(ravik::DesktopComboBox& box, ValueTree const& tree, QString const& device,
                   QString const& typeFilter)
{
    box.RemoveAllRows();
    for (QString const& driver : pickerKeys(tree, {QStringLiteral("dev"), device, QStringLiteral("drv")})) {
        QString const id = pickerTypeIdText(TreeWalk::child(
            tree, {QStringLiteral("dev"), device, QStringLiteral("drv"), driver, QStringLiteral("driverID")}));
        // A driver without a type id matches no filter, although every text
        // contains the empty text.
        if (typeFilter.isEmpty() || (!id.isEmpty() && typeFilter.contains(id)))
            box.AddRow(driver);
    }
}

std::shared_ptr<ravik::Dictionary> GetDict_Drivers(ValueTree const& tree, QString const& deviceDefault,
                                                   QString const& device, QString const& driver)
{
    return TreeWalk::dictionaryOf(
        TreeWalk::isLocalDevice(device, deviceDefault)
            ? TreeWalk::child(tree, {QStringLiteral("drv"), driver})
            : TreeWalk::child(tree, {QStringLiteral("dev"), device, QStringLiteral("drv"), driver}));
}

std::shared_ptr<ravik::Dictionary> GetDict_DeviceReceiver(ValueTree const& tree, QString const& deviceDefault,
                                                          QString const& device)
{
    auto receiver = std::make_shared<ravik::Dictionary>();
    bool const local = TreeWalk::isLocalDevice(device, deviceDefault);
    for (QString const& name : {QStringLiteral("user"), QStringLiteral("project"), QStringLiteral("device")}) {
        std::shared_ptr<qv2core::RI20::Value> const entry =
            local ? TreeWalk::child(tree, {QStringLiteral("drv"), QStringLiteral("sys"), QStringLiteral("cfg"), name})
                  : TreeWalk::child(tree, {QStringLiteral("dev"), device, QStringLiteral("drv"), QStringLiteral("sys"),
                                           QStringLiteral("cfg"), name});
        if (!entry)
            throw ravik::NilObjectException(QStringLiteral("the device's address holds an empty object"));
        receiver->Value(name, QString::fromStdString(entry->toText()));
    }
    return receiver;
}

void DictionaryToContextual(std::shared_ptr<ravik::DesktopMenuItem> const& parent,
                            std::shared_ptr<ravik::Dictionary> const& tree)
{
    if (!tree)
        throw ravik::NilObjectException(QStringLiteral("no dictionary to show as a menu"));
    for (ravik::Variant const& key : tree->Keys()) {
        auto item = std::make_shared<ravik::DesktopMenuItem>();
        item->Tag(ravik::Variant(parent));
        item->Text(key.StringValue());
        ravik::Variant const value = tree->Value(key);
        if (value.IsA<ravik::Dictionary>())
            DictionaryToContextual(item, value.ObjectValue<ravik::Dictionary>());
        else if (!value.IsNull())
            item->Text(key.StringValue() + value.StringValue());
        parent->AddMenu(item);
    }
}

} // namespace Globals

// Fresh driver values on their way to the panes of the Control page: the
// opened driver's state from the value tree (the focus route), and what
// devices report of one or several drivers (the report route).

#include "designer/panes/Ctrl_Controls.h"

#include "designer/panes/ControlsFollower.h"
#include "designer/panes/CtrlControl.h"
#include "designer/panes/PaneProtocol.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"

namespace {

// A value taken as a Dictionary: nullptr for nothing, IllegalCastException
// for anything else.
std::shared_ptr<ravik::Dictionary> routedDictionary(ravik::Variant const& value)
{
    if (value.IsNull())
        return nullptr;
    if (!value.IsA<ravik::Dictionary>())
        throw ravik::IllegalCastException(QStringLiteral("reported driver values that are no map"));
    return value.ObjectValue<ravik::Dictionary>();
}

bool routedTo(CtrlControl const& pane, QString const& device, QString const& driver)
{
    return ravik::same(pane.deviceName, device) && ravik::same(pane.driverName, driver);
}

} // namespace

void Ctrl_Controls::Update(QString const& device, QString const& driver,
                           std::shared_ptr<ravik::Dictionary> const& values)
{
    if (!driver.isEmpty()) {
        // A copy of the driver's whole map, read by plain keys.
        std::shared_ptr<ravik::Dictionary> const node =
            PaneProtocol::DictionaryOf(PaneProtocol::DriverNode(device, driver));
        if (!node)
            return;
        for (std::shared_ptr<CtrlControl> const& pane : arrayCtrl) {
            if (routedTo(*pane, device, driver)) {
                pane->hasFocus = true;
                pane->Update(routedDictionary(node->Value(ravik::Variant(QStringLiteral("var")))));
            } else {
                pane->hasFocus = false;
                pane->Update(nullptr);
            }
        }
        return;
    }

    if (!values)
        throw ravik::NilObjectException(QStringLiteral("no driver values to route"));
    // Reported values refresh the panes without moving the keyboard, and a
    // device that reports by itself needs no asking.
    follower_->Heard(device);
    ravik::Variant const driverKey(QStringLiteral("driver"));
    if (values->HasKey(driverKey)) {
        QString const reported = values->Value(driverKey).StringValue();
        for (std::shared_ptr<CtrlControl> const& pane : arrayCtrl) {
            if (routedTo(*pane, device, reported))
                pane->Refresh(routedDictionary(values->Value(ravik::Variant(QStringLiteral("var")))));
        }
        return;
    }
    for (ravik::Variant const& key : values->Keys()) {
        QString const reported = key.StringValue();
        for (std::shared_ptr<CtrlControl> const& pane : arrayCtrl) {
            if (routedTo(*pane, device, reported))
                pane->Refresh(routedDictionary(values->Value(key)));
        }
    }
}

void Ctrl_Controls::ShowLink(QString const& device, QString const& driver, QString const& state)
{
    for (std::shared_ptr<CtrlControl> const& pane : arrayCtrl)
        if (routedTo(*pane, device, driver))
            pane->ShowLink(state);
}

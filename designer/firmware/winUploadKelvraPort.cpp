// Moving the serial port between the engine's USB driver and the flasher,
// through the driver's script functions in the value tree.

#include "designer/app/AppGlobals.h"
#include "designer/app/DeviceErrors.h"
#include "designer/core/Globals.h"
#include "designer/core/ScriptText.h"
#include "designer/firmware/winUploadKelvra.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Dialogs.h"

using namespace ravik;

namespace {

std::shared_ptr<RI20::Value> portValue(QString const& port)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(port.toStdString());
    return value;
}

std::shared_ptr<RI20::Value> treeAt(QString const& path)
{
    return Globals::qvGlobals->Subscript(rvk::Variant(path.toStdString()));
}

// Runs the driver's function at once with the port; true when it answered
// OK. An error answer is shown as a failure of `what`.
bool runWithPort(QString const& what, QString const& path, std::shared_ptr<RI20::Value> const& port)
{
    std::shared_ptr<RI20::Value> const function = treeAt(path);
    std::shared_ptr<RI20::Value> const result = function ? function->Execute(true, {port}) : nullptr;
    if (!result)
        return false;
    if (result->Type() == qv2core::V_ERROR) {
        MessageBox(DeviceErrors::Failed(what, Globals::deviceDefault(), result->value()));
        return false;
    }
    return true;
}

} // namespace

// The driver's name becomes part of value-tree paths: only a name that can
// name a driver is used, so a name like "a.b" never reaches another one.
void winUploadKelvra::USB_Disconnect()
{
    if (!Globals::qvGlobals || !ScriptText::IsIdentifier(driverName))
        return;
    QString const driver = QStringLiteral(":drv.") + driverName;
    std::shared_ptr<RI20::Value> const port = portValue(portName);
    std::shared_ptr<RI20::Value> const connected = treeAt(driver + QStringLiteral(".var.connected"));
    if (!connected)
        return;
    for (std::int64_t i = 0; i <= connected->Size() - 1; ++i) {
        std::shared_ptr<RI20::Value> const entry = connected->Subscript(rvk::Variant(i));
        std::shared_ptr<RI20::Value> const fresh = portValue(portName);
        if (!entry || entry->Compare(fresh.get()) != 0)
            continue;
        try {
            if (!runWithPort(QStringLiteral("Taking port ") + portName + QStringLiteral(" from driver ") + driverName,
                             driver + QStringLiteral(".disconnect"), port))
                return;
            portTaken_ = true;
        } catch (IOException const& error) {
            if (error.ErrorNumber() != 0) {
                MessageBox(error.Message());
                return;
            }
        }
    }
}

void winUploadKelvra::USB_Connect()
{
    if (!Globals::qvGlobals || !ScriptText::IsIdentifier(driverName))
        return;
    try {
        runWithPort(QStringLiteral("Giving port ") + portName + QStringLiteral(" back to driver ") + driverName,
                    QStringLiteral(":drv.") + driverName + QStringLiteral(".connect"), portValue(portName));
    } catch (IOException const& error) {
        if (error.ErrorNumber() != 0)
            MessageBox(error.Message());
    }
}

#include "designer/panes/Ctrl_Config.h"

#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/dialogs/winMsg.h"
#include "designer/panes/ConfigTreeEditor.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/valuetools/RI20ValueEdit.h"
#include "engine/host/RI20Classes.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

#include <QScopeGuard>

#include <utility>

namespace {

void configLock(ravik::DesktopUIControl& control, bool left, bool top, bool right, bool bottom)
{
    control.LockLeft(left);
    control.LockTop(top);
    control.LockRight(right);
    control.LockBottom(bottom);
}

} // namespace

Ctrl_Config::Ctrl_Config()
    : ravik::DesktopContainer(DesignWidth, DesignHeight)
    , BoxConfig_(std::make_unique<ConfigTreeEditor>())
    , BoxVars_(std::make_unique<ConfigTreeEditor>())
{
    GroupBox1_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox1"), 10, 0, 283, 442);
    configLock(*GroupBox1_, true, true, true, true);
    GroupBox1_->Caption(QStringLiteral("Config"));

    std::shared_ptr<ravik::DesktopUIControl> const settings = BoxConfig_->control();
    settings->Name(QStringLiteral("BoxConfig"));
    settings->SetBounds(20, 27, 265, 381);
    configLock(*settings, true, true, true, true);
    AddControl(settings);

    // The button and the variables sit in their frames, in the frames'
    // coordinates.
    btnSaveConfig_ = GroupBox1_->NewControl<ravik::DesktopButton>(QStringLiteral("btnSaveConfig"), 205 - 10, 412, 80, 20);
    configLock(*btnSaveConfig_, false, false, true, true);
    btnSaveConfig_->Caption(QStringLiteral("Save"));
    btnSaveConfig_->Pressed.AddHandler([this](ravik::DesktopButton&) { Cmd_SaveConfig(); });

    GroupBox2_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox2"), 298, 0, 286, 442);
    configLock(*GroupBox2_, false, true, true, true);
    GroupBox2_->Caption(QStringLiteral("Variables"));

    std::shared_ptr<ravik::DesktopUIControl> const variables = BoxVars_->control();
    variables->Name(QStringLiteral("BoxVars"));
    variables->SetBounds(307 - 298, 27, 265, 385);
    configLock(*variables, true, true, true, true);
    GroupBox2_->AddControl(variables);
}

Ctrl_Config::~Ctrl_Config() = default;

void Ctrl_Config::Init(QString const& device, QString const& driver)
{
    show({device, driver});
}

void Ctrl_Config::Reset()
{
    show({});
}

void Ctrl_Config::show(Showing next)
{
    // Blanking or refilling the editors now would pull their rows away from
    // the listing under way.
    if (showing_) {
        pending_ = std::move(next);
        return;
    }
    if (!keepTypedCode())
        return;
    showing_ = true;
    auto const done = qScopeGuard([this] {
        showing_ = false;
        pending_.reset();
    });
    for (;;) {
        blank();
        if (!next.device.isEmpty())
            showDriver(next.device, next.driver);
        if (!pending_)
            return;
        next = std::exchange(pending_, std::nullopt).value();
    }
}

bool Ctrl_Config::keepTypedCode()
{
    for (ConfigTreeEditor* editor : {BoxConfig_.get(), BoxVars_.get()}) {
        QString const path = editor->unstoredCodePath();
        if (editor->storeTypedCode())
            continue;
        ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKCancel(
            QStringLiteral("Unsaved code"), QStringLiteral("The script typed for ") + path.mid(1)
                                                + QStringLiteral(" does not compile and cannot be stored. Drop it?"));
        if (!ravik::same(Globals_lib::dState, QStringLiteral("OK")))
            return false;
    }
    return true;
}

void Ctrl_Config::blank()
{
    deviceName_.clear();
    driverName_.clear();
    GroupBox1_->Caption(QStringLiteral("Configuration"));
    GroupBox2_->Caption(QStringLiteral("Variables"));
    BoxConfig_->Reset();
    BoxVars_->Reset();
}

void Ctrl_Config::showDriver(QString const& device, QString const& driver)
{
    bool const local = PaneProtocol::IsLocal(device);
    if ((!local && !ScriptText::IsDeviceKey(device)) || !ScriptText::IsIdentifier(driver))
        return;
    deviceName_ = device;
    driverName_ = driver;
    GroupBox1_->Caption(QStringLiteral("Configuration for driver ") + driver + QStringLiteral(" on device ") + device);
    GroupBox2_->Caption(driver + QStringLiteral(" Variables"));
    QString const node = local ? QStringLiteral("drv.") + driver
                               : QStringLiteral("dev.") + device + QStringLiteral(".drv.") + driver;
    BoxConfig_->Init(node + QStringLiteral(".cfg"));
    BoxVars_->Init(node + QStringLiteral(".var"));
}

void Ctrl_Config::Cmd_SaveConfig()
{
    // Blank, the page has no settings to read, and no driver to give them.
    if (deviceName_.isEmpty())
        return;
    std::shared_ptr<RI20::Value> const settings = BoxConfig_->edited();
    if (!settings)
        return;
    if (PaneProtocol::IsLocal(deviceName_))
        saveLocally(settings);
    else
        saveRemotely(settings);
}

void Ctrl_Config::saveLocally(std::shared_ptr<RI20::Value> const& settings)
{
    // The driver's method gets a copy of the settings map itself: a host
    // value passed through RI20::Value::Execute reaches a native method
    // wrapped as a shared object, which setConfig refuses as no map.
    qv2core::PNewValue method = Commands::TreeValue({QStringLiteral("drv"), driverName_, QStringLiteral("setConfig")});
    if (method.Type() != qv2core::V_FUNCTION)
        throw ravik::NilObjectException(QStringLiteral("the driver ") + driverName_ + QStringLiteral(" has no setConfig"));
    qv2core::PNewValue arguments(qv2core::V_LIST);
    arguments.push_back(settings->value().clone());
    auto result = std::make_shared<RI20::Value>();
    result->value() = method.execute(true, qv2core::PNewValue(), arguments);
    if (result->Type() == qv2core::V_ERROR) {
        ravik::MessageBox(DeviceErrors::Failed(QStringLiteral("Saving the settings of driver ") + driverName_, deviceName_,
                                               result->value()));
        return;
    }
    SavedLocally.Raise(*this);
}

void Ctrl_Config::ShowVariables()
{
    if (showing_ || deviceName_.isEmpty())
        return;
    showing_ = true;
    auto const done = qScopeGuard([this] { showing_ = false; });
    QString const root = BoxVars_->rootPath();
    BoxVars_->Reset();
    BoxVars_->Init(root);
    // A show asked for meanwhile replaces the page.
    if (pending_) {
        showing_ = false;
        Showing next = std::exchange(pending_, std::nullopt).value();
        show(std::move(next));
    }
}

void Ctrl_Config::saveRemotely(std::shared_ptr<RI20::Value> const& settings)
{
    // Addressed from the device's mirror entry, read by plain keys; the
    // message carries a copy of the settings as they are now. Of a new
    // message's own entries the empty "onResponse" stays: it asks for the
    // reply.
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(deviceName_, {});
    msg->Subscript(rvk::Variant(":onReceive"),
                   std::make_shared<RI20::Value>(rvk::Variant(
                       (QStringLiteral(":me.result = drv.") + driverName_ + QStringLiteral(".setConfig(me.cfg)")).toStdString())));
    msg->Subscript(rvk::Variant(":cfg"), settings->Clone());
    auto cmd = std::make_shared<RI20::Value>();
    cmd->setText("SaveConfig");
    msg->Subscript(rvk::Variant(":cmd"), cmd);
    Globals::qvSys->SendMessage(msg, std::dynamic_pointer_cast<MessageHandler>(shared_from_this()));
}

bool Ctrl_Config::MessageError(std::shared_ptr<RI20::Message>)
{
    return false;
}

void Ctrl_Config::MessageReceived(std::shared_ptr<RI20::Message> reply)
{
    MessageReceivedEvent.Raise(*this, reply);
}

#include "designer/leddesign/winDesignerPixel.h"

#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/leddesign/CSequence.h"
#include "designer/leddesign/LedScripts.h"
#include "designer/prefs/CPrefs.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/Dialogs.h"

#include <QSet>
#include <QTimer>

namespace {

std::shared_ptr<RI20::Value> entryValue(rvk::Variant const& value)
{
    return std::make_shared<RI20::Value>(value);
}

std::shared_ptr<RI20::Value> entryText(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

QString entryString(RI20::Message& msg, char const* key)
{
    if (!msg.Contains(rvk::Variant(key)))
        return {};
    return QString::fromStdString(msg.Subscript(rvk::Variant(key))->toText());
}

} // namespace

std::shared_ptr<RI20::Message> winDesignerPixel::Cmd_PrepFrame(CSequenceFrame const& frame,
                                                               CSequenceFrame const* previous) const
{
    CNeoProject const& design = project();
    std::shared_ptr<ravik::Dictionary> const changes =
        Sequence_FramesMerge(frame.gridPixel, previous ? previous->gridPixel : nullptr);
    ravik::Dictionary const none;
    std::shared_ptr<RI20::Message> msg = Commands::GetQVM(design.device, QString());
    auto const set = [&](char const* key, std::shared_ptr<RI20::Value> const& value) {
        msg->Subscript(rvk::Variant(key), value);
    };
    set("onReceive", entryValue(rvk::Variant(LedScripts::InstallReceiveScript(design.driver, frame.name).toStdString())));
    set("onResponse", entryValue(rvk::Variant(
                          LedScripts::InstallResponseScript(design.device, design.driver, frame.name).toStdString())));
    set("macro", entryValue(rvk::Variant(
                     LedScripts::FrameScript(design.driver, changes ? *changes : none).toStdString())));
    set("name", entryText(frame.name));
    set("driver", entryText(design.driver));
    set("keep", entryValue(rvk::Variant(true)));
    set("cmd", entryText(QStringLiteral("MacroInstall")));
    return msg;
}

QString winDesignerPixel::PrepInstall(std::vector<std::shared_ptr<CSequenceFrame>> const& frames, bool fromStart)
{
    CNeoProject const& design = project();
    if (design.device.isEmpty() || design.driver.isEmpty())
        return QStringLiteral("No device or driver in setttings defined");
    QString const refusal = LedScripts::TargetRefusal(design.device, design.driver);
    if (!refusal.isEmpty())
        return refusal;
    QSet<QString> names;
    for (std::shared_ptr<CSequenceFrame> const& frame : frames) {
        QString const bad = LedScripts::FrameNameRefusal(frame->name);
        if (!bad.isEmpty())
            return bad;
        if (names.contains(frame->name))
            return QStringLiteral("Two frames of the sequence are named \"%1\": each frame becomes a macro of its "
                                  "own name, so rename one of them (Rename Frames gives frame0, frame1 ...).")
                .arg(frame->name);
        names.insert(frame->name);
    }
    dictMessages.clear();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        CSequenceFrame const* previous = fromStart && i > 0 ? frames[i - 1].get() : nullptr;
        dictMessages.push_back(Cmd_PrepFrame(*frames[i], previous));
    }
    return {};
}

bool winDesignerPixel::reviewInstall()
{
    if (InstallReview)
        return InstallReview(dictMessages);
    // Until the install review is at hand, the user confirms the count.
    DesktopWindow::Implicit<winMsg>()->Cmd_OKCancel(
        QStringLiteral("Install Design"),
        QStringLiteral("Install %1 macro(s) on %2, driver %3?")
            .arg(dictMessages.size())
            .arg(project().device, project().driver));
    return Globals_lib::dState == QLatin1String("OK");
}

void winDesignerPixel::Cmd_InstallDesign(bool)
{
    std::shared_ptr<CSequence> const sequence = project().Sequence_Get(pane_->selectedSequenceIndex);
    CNeoProject const& design = project();
    if (design.device.isEmpty() || design.driver.isEmpty()) {
        ravik::MessageBox(QStringLiteral("No device or driver in setttings defined"));
        return;
    }
    if (!sequence)
        return;
    runInstall(sequence->arrayFrames, true);
}

void winDesignerPixel::Cmd_InstallOneFrame(bool)
{
    std::shared_ptr<CSequence> const sequence = project().Sequence_Get(pane_->selectedSequenceIndex);
    if (!sequence)
        return;
    std::int64_t const index = std::max<std::int64_t>(pane_->selectedSequenceFrameIndex, 0);
    std::shared_ptr<CSequenceFrame> const frame = project().Sequence_GetFrame(sequence, index);
    if (!frame) {
        ravik::MessageBox(QStringLiteral("The sequence \"%1\" has no frame to install.").arg(sequence->name));
        return;
    }
    runInstall({frame}, false);
}

void winDesignerPixel::runInstall(std::vector<std::shared_ptr<CSequenceFrame>> const& frames, bool fromStart)
{
    QString const refusal = PrepInstall(frames, fromStart);
    if (!refusal.isEmpty()) {
        ravik::MessageBox(refusal);
        return;
    }
    if (!reviewInstall())
        return;
    Cmd_InstallStart();
}

std::shared_ptr<RI20::Message> winDesignerPixel::takeQueued()
{
    if (dictMessages.empty())
        return nullptr;
    std::shared_ptr<RI20::Message> msg = dictMessages.front();
    dictMessages.erase(dictMessages.begin());
    return msg;
}

void winDesignerPixel::Cmd_InstallStart()
{
    if (dictMessages.empty())
        return;
    QString const device = project().device;
    if (!DeviceOnline(device)) {
        ravik::MessageBox(device + QStringLiteral(" not online. Try scanning."));
        return;
    }
    std::shared_ptr<RI20::Message> const msg = takeQueued();
    if (!msg)
        return;
    installTotal_ = std::int64_t(dictMessages.size()) + 1;
    installSent_ = 0;
    auto const progress = winTransfer::Instance();
    progress->Init(QStringLiteral(" Installing messages to ") + device,
                   QStringLiteral("Start installing message 1 MacroInstall_") + entryString(*msg, "name"),
                   std::int64_t(dictMessages.size()), 0);
    std::weak_ptr<ravik::DesktopWindow> const self = weak_from_this();
    progress->Cancellable([self] {
        if (auto const window = std::static_pointer_cast<winDesignerPixel>(self.lock()))
            window->stopInstall(QString());
    });
    progress->Show();
    sendInstallMessage(msg);
}

void winDesignerPixel::sendInstallMessage(std::shared_ptr<RI20::Message> const& msg)
{
    installing_ = entryString(*msg, "name");
    ++installSent_;
    msg->Subscript(rvk::Variant("data"), entryText(QString()));
    if (Globals::qvSys)
        installId_ = Globals::qvSys->SendMessage(msg, std::dynamic_pointer_cast<MessageHandler>(shared_from_this()));
    std::int64_t const limit =
        Globals::Prefs ? Globals::Prefs->GetInteger(InstallTimeoutKey, DefaultInstallTimeoutMs) : DefaultInstallTimeoutMs;
    if (!installTimer_) {
        installTimer_ = std::make_unique<QTimer>();
        installTimer_->setSingleShot(true);
        QObject::connect(installTimer_.get(), &QTimer::timeout, [this] {
            stopInstall(QStringLiteral("The device %1 did not answer within %2 seconds: the frame \"%3\" was not "
                                       "installed, and the frames after it were not sent.")
                            .arg(project().device)
                            .arg(double(installTimer_->interval()) / 1000.0)
                            .arg(installing_));
        });
    }
    installTimer_->start(int(std::clamp<std::int64_t>(limit, 1, 3600000)));
}

void winDesignerPixel::Cmd_InstallNextMessage()
{
    std::shared_ptr<RI20::Message> const msg = takeQueued();
    if (!msg) {
        installing_.clear();
        if (installTimer_)
            installTimer_->stop();
        if (auto const progress = winTransfer::Opened())
            progress->Finish();
        return;
    }
    if (auto const progress = winTransfer::Opened())
        progress->OneAdd(QStringLiteral("Installing message %1 of %2: MacroInstall_%3")
                             .arg(installSent_ + 1)
                             .arg(installTotal_)
                             .arg(entryString(*msg, "name")));
    sendInstallMessage(msg);
}

void winDesignerPixel::installReplied(std::shared_ptr<RI20::Message> const& reply, bool failed)
{
    if (installing_.isEmpty() || !reply)
        return;
    if (!failed) {
        Cmd_InstallNextMessage();
        return;
    }
    // The engine bridge shows the device's own text; this says which frame
    // it was and that the install stopped there.
    stopInstall(QStringLiteral("The frame \"%1\" was not installed on %2, and the frames after it were not sent.")
                    .arg(installing_, project().device));
}

void winDesignerPixel::stopInstall(QString const& message)
{
    installing_.clear();
    if (installTimer_)
        installTimer_->stop();
    if (auto const progress = winTransfer::Opened())
        progress->Finish();
    if (!message.isEmpty())
        ravik::MessageBox(message);
}

// The page designer's install on a device: the three install commands, the
// replies to what they send, and the install target settings (device,
// display driver, touch driver and touch panel size).

#include "designer/pagedesign/winDesignerDisplay.h"

#include "designer/app/Commands.h"
#include "designer/catalogue/GlobalPickers.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/dialogs/winMsg.h"
#include "designer/pagedesign/install/DisplayScript.h"
#include "designer/pagedesign/install/InstallEntries.h"
#include "designer/pagedesign/install/InstallSender.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "engine/host/RI20Classes.h"
#include "engine/value/TextOfValue.h"
#include "ravik/ui/Dialogs.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Ignores case, so "getconfig" in a reply matches "GetConfig".
bool same(QString const& a, char const* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// "OK" to "Store to SD Card?"
bool askToSD()
{
    // The dialog leaves its answer in the shared dState, which has to be read before another
    // dialog replaces it. An answer other than "OK" means false, which the callers take as an
    // install without the SD card, not as a cancelled one.
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNo(QStringLiteral("Location"), QStringLiteral("Store to SD Card?"));
    return Globals_lib::dState == QLatin1String("OK");
}

// Until the review window is hooked up: the count and the target, confirmed
// or cancelled.
bool confirmInstall(InstallSender& queue, QString const& device)
{
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKCancel(
        QStringLiteral("Install"),
        QStringLiteral("Install %1 messages on %2?").arg(qsizetype(queue.Messages().size())).arg(device));
    return Globals_lib::dState == QLatin1String("OK");
}

} // namespace

// Makes the queue on first use. It is given a function that looks up the handler, not a shared_ptr
// to this window: a stored pointer would make the window own itself through its own member. The
// lookup uses shared_from_this, so it works only once a shared_ptr owns the window, which is not
// yet so in the constructor.
InstallSender& winDesignerDisplay::dictMessages()
{
    if (!dictMessages_) {
        dictMessages_ = std::make_shared<InstallSender>([this]() -> std::shared_ptr<MessageHandler> {
            return std::dynamic_pointer_cast<MessageHandler>(shared_from_this());
        });
    }
    return *dictMessages_;
}

// Reads the boxes as they stand now, in the order device, display driver, touch driver; the
// project's stored choices are not consulted.
InstallTarget winDesignerDisplay::installTarget() const
{
    return {fldMacroDevices_->Text(), fldMacroDrivers_->Text(), fldMacroTouch_->Text()};
}

// Fills the queue for one install and tells whether it may go on. The target is checked before
// generate adds its messages. The function is called before this method returns, so the callers'
// lambdas can capture their locals by reference.
bool winDesignerDisplay::prepareInstall(bool touchOnly, std::function<void(DisplayScript&)> const& generate)
{
    InstallSender& queue = dictMessages();
    // If the queue cannot be renewed, generate is never called and the queue gets no new messages.
    if (!queue.Renew())
        return false;
    try {
        DisplayScript script(queue, installTarget());
        script.CheckTarget(touchOnly);
        generate(script);
    } catch (PrepRefused const& refused) {
        // A refusal can come when part of the messages is already queued, so the queue is renewed
        // before the reason is shown. Other exceptions are not caught here.
        queue.Renew();
        ravik::MessageBox(refused.text());
        return false;
    }
    return true;
}

// Asks the ReviewInstall hook if one is set, and the plain dialog otherwise. On false the callers
// simply do not start; the prepared messages stay unsent until the next prepareInstall renews the
// queue.
bool winDesignerDisplay::reviewInstall()
{
    InstallSender& queue = dictMessages();
    bool const confirmed = ReviewInstall ? ReviewInstall(queue) : confirmInstall(queue, fldMacroDevices_->Text());
    return confirmed;
}

void winDesignerDisplay::Cmd_InstallDesign(bool toSD)
{
    // While an install is running the command goes no further than Renew. Beginning a new one
    // takes another call.
    if (dictMessages().Running()) {
        dictMessages().Renew();
        return;
    }
    QString const key = fldMacroDevices_->Text();
    // The identifier test comes first, so a half-typed key is never joined into a path. For the
    // device "hall" the path looked up is ":dev.hall".
    if (!ScriptText::IsIdentifier(key) || !Globals::qvGlobals->Contains(rvk::Variant((QStringLiteral(":dev.") + key).toStdString()))) {
        ravik::MessageBox(QStringLiteral("No device or driver in setttings defined"));
        return;
    }
    std::shared_ptr<CPageProject> const project = design();
    // The screen's messages are queued before the touch panel's, and the latter only if a touch
    // driver is chosen. The null stands where Cmd_InstallOnePage passes its single page.
    bool const prepared = prepareInstall(false, [&](DisplayScript& script) {
        script.Cmd_PrepScreen(*project, toSD);
        if (!fldMacroTouch_->Text().isEmpty())
            script.Cmd_PrepTough(*project, nullptr);
    });
    if (prepared && reviewInstall())
        Cmd_InstallStart();
}

void winDesignerDisplay::Cmd_InstallOnePage(bool toSD)
{
    std::shared_ptr<CPage> const page = Pane_->presentPage;
    if (!page)
        return;
    std::shared_ptr<CPageProject> const project = design();
    bool const prepared = prepareInstall(false, [&](DisplayScript& script) {
        // The order counts: the font list is emptied, then the page is prepared, and the fonts
        // come last, so that the font step follows from this page alone.
        script.fontsUsed.clear();
        script.Cmd_PrepScreenPage(*page, toSD);
        script.Cmd_PrepFonts(false);
        if (!fldMacroTouch_->Text().isEmpty())
            script.Cmd_PrepTough(*project, page.get());
    });
    if (prepared && reviewInstall())
        Cmd_InstallStart();
}

// The short way: the target is checked for touch only, and the install starts without the review
// that the other two commands ask for.
void winDesignerDisplay::Cmd_InstallTouch()
{
    std::shared_ptr<CPageProject> const project = design();
    if (prepareInstall(true, [&](DisplayScript& script) { script.Cmd_PrepTough(*project, nullptr); }))
        Cmd_InstallStart();
}

void winDesignerDisplay::Cmd_InstallStart()
{
    // The device stored in the project comes first, and the box fills in when none is stored. With
    // nothing stored and "hall" in the box, Start gets "hall" twice; with "attic" stored it gets
    // "hall" and "attic".
    QString installDevice = design()->macroDevice;
    if (installDevice.isEmpty())
        installDevice = fldMacroDevices_->Text();
    dictMessages().Start(fldMacroDevices_->Text(), installDevice);
}

bool winDesignerDisplay::MessageError(std::shared_ptr<RI20::Message> msg)
{
    // The member is tested directly, because dictMessages() would create a queue just to receive
    // an error nobody is waiting for. The result is false whether or not the error was passed on.
    if (dictMessages_ && msg)
        dictMessages_->ErrorReply(*msg);
    return false;
}

void winDesignerDisplay::MessageReceived(std::shared_ptr<RI20::Message> msg)
{
    if (!msg || !msg->Contains(rvk::Variant("cmd")))
        return;
    // Configuration replies serve the target settings and return here, so the install queue never
    // sees them as answers to its own messages.
    if (same(InstallEntries::TextOf(*msg, "cmd"), "GetConfig")) {
        configReply(*msg);
        return;
    }
    if (dictMessages_)
        dictMessages_->Reply(*msg);
}

// Target settings.

void winDesignerDisplay::AddInstallHandlers()
{
    using ravik::DesktopComboBox;
    fldMacroDevices_->TextChanged.AddHandler([this](DesktopComboBox&) { fldMacroDevices_SelectionChanged(); });
    fldMacroDrivers_->TextChanged.AddHandler([this](DesktopComboBox&) { fldMacroDrivers_SelectionChanged(); });
    fldMacroTouch_->TextChanged.AddHandler([this](DesktopComboBox&) { fldMacroTouch_SelectionChanged(); });
    fldwidthTouch_->FocusLost.AddHandler([this](ravik::DesktopTextField&) { fldwidthTouch_FocusLost(); });
    fldheightTouch_->FocusLost.AddHandler([this](ravik::DesktopTextField&) { fldheightTouch_FocusLost(); });
    // Menu handlers return a bool, while the install commands return nothing; this wraps a command
    // in a handler that reports true once it has run.
    auto bind = [this](char const* name, std::function<void()> command) {
        AddMenuHandler(QString::fromLatin1(name), [command = std::move(command)] {
            command();
            return true;
        });
    };
    // The question about the SD card is an argument, so it is asked before Cmd_InstallDesign looks
    // at the device or at a running install.
    bind("FileInstallDesign", [this] { Cmd_InstallDesign(askToSD()); });
    bind("FileInstallPage", [this] { Cmd_InstallOnePage(askToSD()); });
    bind("FileInstallTouch", [this] { Cmd_InstallTouch(); });
}

std::shared_ptr<MessageHandler> winDesignerDisplay::handlerSelf()
{
    return std::dynamic_pointer_cast<MessageHandler>(shared_from_this());
}

void winDesignerDisplay::fldMacroDevices_SelectionChanged()
{
    // The text is stored before it is checked, so the project follows the box even through
    // half-typed and empty keys.
    QString const key = fldMacroDevices_->Text();
    if (std::shared_ptr<CPageProject> const project = design())
        project->macroDevice = key;
    // A key typed half-way is no device; the request waits for a full one.
    if (!key.isEmpty() && !ScriptText::IsIdentifier(key))
        return;
    // The answer comes back later through MessageReceived to configReply, where "sys" makes both
    // driver lists be filled.
    Commands::Cmd_GetConfig(key, QStringLiteral("sys"), handlerSelf(), false);
}

void winDesignerDisplay::driverChosen(ravik::DesktopComboBox& box, bool touch)
{
    QString const key = fldMacroDevices_->Text();
    QString const driver = box.Text();
    // Clearing a driver box stores nothing, so the project keeps its last driver, unlike the
    // device, which is cleared along with its box.
    if (key.isEmpty() || driver.isEmpty())
        return;
    if (std::shared_ptr<CPageProject> const project = design())
        (touch ? project->macroTouch : project->macroDriver) = driver;
    if (!ScriptText::IsIdentifier(key) || !ScriptText::IsIdentifier(driver))
        return;
    // The reply leads configReply to this driver's width and height.
    Commands::Cmd_GetConfig(key, driver, handlerSelf(), false);
}

void winDesignerDisplay::fldMacroDrivers_SelectionChanged()
{
    driverChosen(*fldMacroDrivers_, false);
}

void winDesignerDisplay::fldMacroTouch_SelectionChanged()
{
    driverChosen(*fldMacroTouch_, true);
}

void winDesignerDisplay::touchSizeEntered(ravik::DesktopTextField& field, bool width)
{
    // The pattern is tied to the start of the text but not to its end, so a unit typed after the
    // number is ignored: "320px" gives 320 and "12.9" ends up as 12. Text without a leading number
    // counts as 0 and, like a typed 0, leaves the stored size as it was.
    static QRegularExpression const number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    QRegularExpressionMatch const match = number.match(field.Text());
    double const v = match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
    if (v == 0)
        return;
    // Converting a double outside the range of int64 is undefined in C++. The limit lies just
    // below the type's maximum of about 9.22e18, so "1e19" is refused here before the cast.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) {
        ravik::MessageBox(QStringLiteral("\"%1\" is no touch panel size: give a whole number of pixels.").arg(field.Text()));
        return;
    }
    std::shared_ptr<CPageProject> const project = design();
    if (!project)
        return;
    (width ? project->widthTouch : project->heightTouch) = std::int64_t(std::trunc(v));
}

void winDesignerDisplay::fldwidthTouch_FocusLost()
{
    touchSizeEntered(*fldwidthTouch_, true);
}

void winDesignerDisplay::fldheightTouch_FocusLost()
{
    touchSizeEntered(*fldheightTouch_, false);
}

void winDesignerDisplay::configReply(RI20::Message& reply)
{
    QString const key = QString::fromStdString(reply.CombinedSender());
    QString const driver = InstallEntries::TextOf(reply, "driver");
    // The key and the driver become steps of value-tree paths; a reply
    // about a device or driver no longer chosen changes nothing.
    if (!ScriptText::IsIdentifier(key) || !ScriptText::IsIdentifier(driver) || key != fldMacroDevices_->Text())
        return;
    // A "sys" reply names no single driver: it refills both boxes, each with the drivers of its
    // own IDs, and has no size to read.
    if (same(driver, "sys")) {
        Globals::Combo_Drivers(*fldMacroDrivers_, key, QStringLiteral("8221, 8255"));
        Globals::Combo_Drivers(*fldMacroTouch_, key, QStringLiteral("8228"));
        return;
    }
    QString const driverID =
        QString::fromStdString(qv2core::valuetext::text(Commands::MirrorValue(key, {QStringLiteral("drv"), driver, QStringLiteral("driverID")})));
    bool const display = driverID == QLatin1String("8221") || driverID == QLatin1String("8255");
    bool const touch = driverID == QLatin1String("8228");
    if (!display && !touch)
        return;
    // The kind had to be found first, since it decides which box must still show this driver.
    // Otherwise a late reply could put the size of a driver given up meanwhile into the fields.
    if (driver != (display ? fldMacroDrivers_ : fldMacroTouch_)->Text())
        return;
    qv2core::PNewValue const w = Commands::MirrorValue(key, {QStringLiteral("drv"), driver, QStringLiteral("cfg"), QStringLiteral("width")});
    qv2core::PNewValue const h = Commands::MirrorValue(key, {QStringLiteral("drv"), driver, QStringLiteral("cfg"), QStringLiteral("height")});
    if (!w.isNumeric())
        return;
    // A missing height counts as 0, while a missing width has already ended the method. Fractions
    // are cut off: a width of 320.7 with no height gives 320 and 0.
    auto const whole = [](qv2core::PNewValue const& value) {
        return value.isNumeric() ? static_cast<std::int64_t>(static_cast<double>(value)) : std::int64_t(0);
    };
    std::int64_t const width = whole(w);
    std::int64_t const height = whole(h);
    if (display) {
        fldSizeWidth_->Text(QString::number(width));
        fldSizeHeight_->Text(QString::number(height));
    } else {
        fldwidthTouch_->Text(QString::number(width));
        fldheightTouch_->Text(QString::number(height));
    }
    Set_Screen(width, height, touch);
}

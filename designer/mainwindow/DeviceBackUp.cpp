// Backup of a device's file-system image into a file: one device through
// the save dialog, or every listed device in turn into the backups folder.
// The first request is the window's; the engine's own response script asks
// for each further chunk, and those answers come without a handler. They
// are taken only while the backup of their sender runs, and only in order.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/FileHelpers.h"
#include "designer/core/FileTypes.h"
#include "designer/core/Globals.h"
#include "designer/core/ScriptText.h"
#include "designer/dialogs/winTransfer.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

#include <cmath>
#include <optional>

namespace {

constexpr std::int64_t BlockBytes = 256;
// The largest image a device may announce: 16 MiB.
constexpr std::int64_t MaxImageBlocks = (std::int64_t(16) << 20) / BlockBytes;

std::optional<std::int64_t> wholeNumber(qv2core::PNewValue const& value)
{
    if (!value.isNumeric())
        return std::nullopt;
    double const number = static_cast<double>(value);
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}

qv2core::PNewValue backUpEntry(RI20::Message& msg, std::initializer_list<std::string_view> keys)
{
    return Commands::EntryAt(msg.value(), keys);
}

// "<key>_<v>.img" with <v> the third field of the device's version when it
// is digits, else empty.
QString backUpFileName(QString const& device)
{
    QStringList const fields =
        Commands::TextOf(Commands::MirrorValue(device, {"drv", "sys", "version"})).split(QLatin1Char('.'));
    QString version = fields.size() >= 3 ? fields[2] : QString();
    for (QChar const c : version) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            version.clear();
            break;
        }
    }
    return device + QLatin1Char('_') + version + QStringLiteral(".img");
}

// The transfer window when one is open; never makes one.
std::shared_ptr<winTransfer> openTransferWindow()
{
    for (auto const& window : ravik::DesktopWindow::Windows()) {
        if (auto transfer = std::dynamic_pointer_cast<winTransfer>(window))
            return transfer;
    }
    return nullptr;
}

} // namespace

bool winQVDesigner::isBackingUp(QString const& device) const
{
    return transfer_ == Transfer::BackUp && !device.isEmpty() && ravik::same(device, transferDevice_);
}

bool winQVDesigner::transferMayStart()
{
    if (transfer_ == Transfer::None)
        return true;
    ravik::MessageBox(QStringLiteral("A backup or restore of ") + transferDevice_
                      + QStringLiteral(" is running. Start the next one when it has ended."));
    return false;
}

void winQVDesigner::transferStarted(Transfer kind, QString const& device)
{
    transfer_ = kind;
    transferDevice_ = device;
    transferNextBlock_ = 0;
    transferRepeats_ = 0;
    restoreAddressed_.reset();
    if (!transferTimer_) {
        transferTimer_ = std::make_shared<ravik::Timer>();
        transferTimer_->Action.AddHandler([this](ravik::Timer&) {
            if (transfer_ == Transfer::None)
                return;
            transferEnded(QStringLiteral("Device ") + transferDevice_ + QStringLiteral(" does not answer the ")
                          + (transfer_ == Transfer::BackUp ? QStringLiteral("backup") : QStringLiteral("restore"))
                          + QStringLiteral("; stopped"));
        });
    }
    transferAnswered();
}

void winQVDesigner::transferAnswered()
{
    transferTimer_->RunMode(ravik::Timer::RunModes::Off);
    transferTimer_->Period(AnswerTimeoutMs);
    transferTimer_->RunMode(ravik::Timer::RunModes::Single);
}

void winQVDesigner::transferEnded(QString const& text)
{
    transfer_ = Transfer::None;
    transferRepeats_ = 0;
    restoreAddressed_.reset();
    backUpIndex = 0;
    if (transferTimer_)
        transferTimer_->RunMode(ravik::Timer::RunModes::Off);
    if (auto window = openTransferWindow())
        window->Close();
    if (!text.isEmpty())
        lblInfo()->Text(text);
}

void winQVDesigner::Cmd_ConfigBackUp(QString const& device)
{
    if (Commands::IsLocalDevice(device) || !transferMayStart())
        return;
    backUpIndex = 0;
    startBackUp(device);
}

bool winQVDesigner::startBackUp(QString const& device)
{
    if (Commands::IsLocalDevice(device))
        return false;
    // The key names the file and its folders.
    if (!ScriptText::IsIdentifier(device)) {
        lblInfo()->Text(QStringLiteral("Device ") + device + QStringLiteral(" has a name that cannot be backed up"));
        return false;
    }
    auto msg = Commands::GetQVM(device, QStringLiteral(":home.smsg.BackUp"));
    if (!msg) {
        lblInfo()->Text(QStringLiteral("The backup message is missing"));
        return false;
    }
    auto window = winTransfer::Instance();
    window->Init(QStringLiteral(" Backup "), QStringLiteral("Starting backup..."), 1, 0);
    window->OneAdd(QStringLiteral("Backing up ") + device);
    window->Show();
    transferData.clear();
    auto name = std::make_shared<RI20::Value>();
    name->setText(device.toStdString());
    msg->Subscript(rvk::Variant("deviceName"), name);
    msg->Subscript(rvk::Variant("sB"), std::make_shared<RI20::Value>(rvk::Variant(std::int64_t(0))));
    transferStarted(Transfer::BackUp, device);
    Globals::qvSys->SendMessage(msg, self());
    return true;
}

void winQVDesigner::Reply_BackUp(RI20::Message& msg, QString const& device)
{
    // Another device's answer, or one after the backup ended, changes
    // nothing.
    if (!isBackingUp(device))
        return;
    QString const failed = QStringLiteral("BackUp of ") + device + QStringLiteral(" stopped: ");
    qv2core::PNewValue const result = backUpEntry(msg, {"result"});
    if (result.Type() == qv2core::V_ERROR) {
        transferEnded(failed + Commands::TextOf(result));
        return;
    }
    // An answer that carries no chunk at all is no step of the backup.
    if (result.Type() != qv2core::V_MAP)
        return;
    std::optional<std::int64_t> const block = wholeNumber(backUpEntry(msg, {"sB"}));
    std::optional<std::int64_t> const count = wholeNumber(backUpEntry(msg, {"count"}));
    std::optional<std::int64_t> const maxBlock = wholeNumber(backUpEntry(msg, {"result", "maxBlock"}));
    qv2core::PNewValue const data = backUpEntry(msg, {"result", "data"});
    if (!block || *block != transferNextBlock_) {
        transferEnded(failed + QStringLiteral("block ") + Commands::TextOf(backUpEntry(msg, {"sB"}))
                      + QStringLiteral(" came where block ") + QString::number(transferNextBlock_) + QStringLiteral(" was due"));
        return;
    }
    if (!count || *count < 1 || !maxBlock || *maxBlock < 0 || *maxBlock > MaxImageBlocks
        || data.Type() != qv2core::V_STRING) {
        transferEnded(failed + QStringLiteral("the device's answer is no image chunk"));
        return;
    }
    // The chunk is read where the answer holds it.
    std::string converted;
    std::optional<std::string_view> held = Commands::TextBytes(data);
    if (!held) {
        converted = static_cast<std::string>(data);
        held = converted;
    }
    std::string_view const chunk = *held;
    if (std::int64_t(chunk.size()) > *count * BlockBytes || std::int64_t(std::size_t(transferData.size()) + chunk.size()) > MaxImageBlocks * BlockBytes) {
        transferEnded(failed + QStringLiteral("the device sent more than it was asked for"));
        return;
    }
    transferData.append(chunk.data(), qsizetype(chunk.size()));
    transferNextBlock_ = *block + *count;
    winTransfer::Instance()->TwoSet(*block, *maxBlock);
    qv2core::PNewValue const finished = backUpEntry(msg, {"finished"});
    if (!(finished.Type() == qv2core::V_BOOLEAN && static_cast<bool>(finished))) {
        transferAnswered();
        return;
    }
    backUpSave(device);
}

void winQVDesigner::backUpSave(QString const& device)
{
    bool const inRun = backUpIndex > 0;
    std::int64_t const row = backUpIndex;
    transferEnded({});
    QString const name = backUpFileName(device);
    // A file is replaced only by a complete new one.
    bool saved = false;
    QString why;
    try {
        saved = inRun ? Globals::Write_BS_Save(name, transferData)
                      : Globals::Write_BS_SaveAsDLOG(QVFileTypes::Config(), name, transferData, Globals::folderBackUps);
    } catch (ravik::RuntimeException const& e) {
        why = QStringLiteral(": ") + e.Message();
    }
    if (!inRun) {
        if (!why.isEmpty())
            ravik::MessageBox(QStringLiteral("The backup of ") + device + QStringLiteral(" could not be saved") + why);
        return;
    }
    if (!saved) {
        ravik::MessageBox(QStringLiteral("The backup of ") + device + QStringLiteral(" could not be saved as ") + name
                          + why);
        lblInfo()->Text(QStringLiteral("BackUp stopped"));
        return;
    }
    backUpIndex = row;
    Cmd_ConfigBackUpNext();
}

void winQVDesigner::Cmd_ConfigBackUpNext()
{
    auto list = BoxDevices();
    auto window = winTransfer::Instance();
    for (++backUpIndex; backUpIndex < list->RowCount(); ++backUpIndex) {
        QString const device = list->CellTextAt(int(backUpIndex), 0);
        window->OneAdd(QStringLiteral("Backing up device ") + device);
        QString const env = Commands::TextOf(Commands::MirrorValue(device, {"drv", "sys", "env"}));
        if (!env.contains(QStringLiteral("ESP"), Qt::CaseInsensitive))
            continue;
        std::int64_t const row = backUpIndex;
        if (startBackUp(device)) {
            backUpIndex = row;
            return;
        }
    }
    backUpIndex = 0;
    lblInfo()->Text(QStringLiteral("BackUp complete"));
    window->Close();
}

void winQVDesigner::backUpAll()
{
    auto list = BoxDevices();
    // Row 0 is the local device: the run starts below it.
    if (list->RowCount() < 2 || !transferMayStart())
        return;
    backUpIndex = 1;
    if (!startBackUp(list->CellTextAt(1, 0)))
        Cmd_ConfigBackUpNext();
    else
        backUpIndex = 1;
}

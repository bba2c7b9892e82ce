// Backup of a device's file-system image into a file: one device through
// the save dialog, or every listed device in turn into the backups folder.
// The window asks for each chunk itself, when the chunk before has come, so
// that a cancelled backup asks for nothing more; answers are taken only
// while the backup of their sender runs, and only in order. In a run over
// every device, a device that does not answer, refuses or cannot be saved
// is passed over with its reason, and the end names what was saved and
// what was not.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/FileHelpers.h"
#include "designer/core/FileTypes.h"
#include "designer/core/Globals.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/monitor/winLog.h"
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
// is digits, else empty; as a plain file name, whatever the key holds.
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
    return Globals::PlainFileName(device + QLatin1Char('_') + version + QStringLiteral(".img"));
}

} // namespace

bool winQVDesigner::isBackingUp(QString const& device) const
{
    return transfer_ == Transfer::BackUp && !device.isEmpty() && ravik::same(device, transferDevice_);
}

bool winQVDesigner::transferMayStart()
{
    if (transfer_ == Transfer::None && backUpIndex == 0)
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
            QString const text = QStringLiteral("Device ") + transferDevice_ + QStringLiteral(" does not answer the ")
                                 + (transfer_ == Transfer::BackUp ? QStringLiteral("backup") : QStringLiteral("restore"))
                                 + QStringLiteral("; stopped");
            if (transfer_ == Transfer::BackUp)
                backUpFailed(text, QStringLiteral("does not answer"));
            else
                transferEnded(text);
        });
    }
    transferAnswered();
    transferCancellable();
}

void winQVDesigner::transferCancellable()
{
    // Cancel stops the transfer that runs then; the window and this one go
    // together.
    if (auto window = winTransfer::Opened()) {
        std::weak_ptr<winQVDesigner> const main = self();
        window->Cancellable([main] {
            if (auto window = main.lock())
                window->transferCancelled();
        });
    }
}

void winQVDesigner::transferAnswered()
{
    transferTimer_->RunMode(ravik::Timer::RunModes::Off);
    transferTimer_->Period(AnswerTimeoutMs);
    transferTimer_->RunMode(ravik::Timer::RunModes::Single);
}

void winQVDesigner::transferStopped()
{
    transfer_ = Transfer::None;
    transferRepeats_ = 0;
    restoreAddressed_.reset();
    backUpRequest_.reset();
    if (transferTimer_)
        transferTimer_->RunMode(ravik::Timer::RunModes::Off);
}

void winQVDesigner::transferEnded(QString const& text)
{
    transferStopped();
    backUpIndex = 0;
    if (auto window = winTransfer::Opened())
        window->Finish();
    if (!text.isEmpty())
        lblInfo()->Text(text);
}

void winQVDesigner::transferCancelled()
{
    if (transfer_ == Transfer::None && backUpIndex == 0)
        return;
    QString const device = transferDevice_;
    bool const restoring = transfer_ == Transfer::Restore;
    if (backUpIndex > 0) {
        transferStopped();
        backUpMissed_.append(device + QStringLiteral(" (cancelled)"));
        backUpRunEnded(QStringLiteral("BackUp cancelled"));
        return;
    }
    // Nothing was written on this side: a backup is kept in memory until it
    // is whole. A device whose restore stopped keeps what it took so far and
    // is not restarted.
    transferEnded((restoring ? QStringLiteral("Restore of ") : QStringLiteral("BackUp of ")) + device
                  + QStringLiteral(" cancelled"));
}

void winQVDesigner::Cmd_ConfigBackUp(QString const& device)
{
    if (Commands::IsLocalDevice(device) || !transferMayStart())
        return;
    backUpIndex = 0;
    // The first request leaves before the window is made and drawn: the
    // device works on it meanwhile.
    QString const failed = startBackUp(device);
    if (!failed.isEmpty()) {
        transferEnded(failed);
        return;
    }
    auto window = winTransfer::Instance();
    window->Init(QStringLiteral(" Backup of ") + device + QLatin1Char(' '), QStringLiteral("Starting backup..."), 1, 0);
    window->OneAdd(QStringLiteral("Backing up ") + device + QStringLiteral(" into ") + backUpFileName(device));
    window->Show();
    transferCancellable();
}

QString winQVDesigner::startBackUp(QString const& device)
{
    if (Commands::IsLocalDevice(device))
        return QStringLiteral("The desktop is not backed up");
    std::shared_ptr<RI20::Message> const stored = Commands::Template(QStringLiteral(":home.smsg.BackUp"));
    if (!stored)
        return QStringLiteral("The backup message is missing");
    // A copy of the stored request whose answer runs no continuation: the
    // window asks for every chunk, so that nothing is asked after the backup
    // ended. An answer is still asked for.
    backUpRequest_ = std::make_shared<RI20::Message>();
    backUpRequest_->value() = stored->value();
    backUpRequest_->Subscript(rvk::Variant("onResponse"), std::make_shared<RI20::Value>(rvk::Variant(true)));
    Commands::Address(*backUpRequest_, device);
    auto name = std::make_shared<RI20::Value>();
    name->setText(device.toStdString());
    backUpRequest_->Subscript(rvk::Variant("deviceName"), name);
    transferData.clear();
    transferStarted(Transfer::BackUp, device);
    backUpSend(0);
    return {};
}

void winQVDesigner::backUpSend(std::int64_t block)
{
    Commands::Unshared(backUpRequest_);
    Commands::SetInteger(*backUpRequest_, "sB", block);
    transferNextBlock_ = block;
    Commands::SendKept(backUpRequest_, self());
}

void winQVDesigner::backUpFailed(QString const& text, QString const& reason)
{
    if (backUpIndex == 0) {
        transferEnded(text);
        return;
    }
    QString const device = transferDevice_;
    transferStopped();
    backUpMissed_.append(device + QStringLiteral(" (") + reason + QLatin1Char(')'));
    Cmd_ConfigBackUpNext();
}

void winQVDesigner::Reply_BackUp(RI20::Message& msg, QString const& device)
{
    // Another device's answer, or one after the backup ended, changes
    // nothing.
    if (!isBackingUp(device))
        return;
    // Made only when the backup stops, not for every chunk.
    auto const failed = [&device] { return QStringLiteral("BackUp of ") + device + QStringLiteral(" stopped: "); };
    qv2core::PNewValue const result = backUpEntry(msg, {"result"});
    if (result.Type() == qv2core::V_ERROR) {
        backUpFailed(failed() + Commands::TextOf(result), Commands::TextOf(result));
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
        QString const why = QStringLiteral("block ") + Commands::TextOf(backUpEntry(msg, {"sB"})) + QStringLiteral(" came where block ")
                            + QString::number(transferNextBlock_) + QStringLiteral(" was due");
        backUpFailed(failed() + why, why);
        return;
    }
    if (!count || *count < 1 || !maxBlock || *maxBlock < 0 || *maxBlock > MaxImageBlocks
        || data.Type() != qv2core::V_STRING) {
        QString const why = QStringLiteral("the device's answer is no image chunk");
        backUpFailed(failed() + why, why);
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
        QString const why = QStringLiteral("the device sent more than it was asked for");
        backUpFailed(failed() + why, why);
        return;
    }
    // The first chunk makes room for the whole image the device announces,
    // so that the chunks after it are copied in and never moved again.
    if (transferData.isEmpty())
        transferData.reserve(qsizetype(*maxBlock * BlockBytes));
    std::int64_t const next = *block + *count;
    if (next < *maxBlock) {
        // The next request leaves first, then the chunk is kept (the answer
        // is held until then) and the progress moves; a backup that ended
        // meanwhile keeps nothing.
        transferAnswered();
        backUpSend(next);
        if (!isBackingUp(device))
            return;
        transferData.append(chunk.data(), qsizetype(chunk.size()));
        winTransfer::Instance()->TwoSet(transferData.size(), *maxBlock * BlockBytes);
        return;
    }
    transferData.append(chunk.data(), qsizetype(chunk.size()));
    winTransfer::Instance()->TwoSet(transferData.size(), *maxBlock * BlockBytes);
    backUpSave(device);
}

void winQVDesigner::backUpSave(QString const& device)
{
    QString const name = backUpFileName(device);
    if (backUpIndex == 0) {
        transferEnded({});
        // A file is replaced only by a complete new one.
        try {
            Globals::Write_BS_SaveAsDLOG(QVFileTypes::Config(), name, transferData, Globals::folderBackUps);
        } catch (ravik::RuntimeException const& e) {
            ravik::MessageBox(QStringLiteral("The backup of ") + device + QStringLiteral(" could not be saved: ")
                              + e.Message());
        }
        return;
    }
    transferStopped();
    QString why;
    try {
        if (!Globals::Write_BS_Save(name, transferData))
            why = QStringLiteral("could not be saved as ") + name;
    } catch (ravik::RuntimeException const& e) {
        why = QStringLiteral("could not be saved as ") + name + QStringLiteral(": ") + e.Message();
    }
    if (why.isEmpty())
        backUpSaved_.append(device);
    else
        backUpMissed_.append(device + QStringLiteral(" (") + why + QLatin1Char(')'));
    Cmd_ConfigBackUpNext();
}

void winQVDesigner::Cmd_ConfigBackUpNext()
{
    auto list = BoxDevices();
    auto window = winTransfer::Instance();
    for (++backUpIndex; backUpIndex < list->RowCount(); ++backUpIndex) {
        QString const device = list->CellTextAt(int(backUpIndex), 0);
        window->OneAdd(QStringLiteral("Backing up device ") + device + QStringLiteral(" into ") + backUpFileName(device));
        QString const env = Commands::TextOf(Commands::MirrorValue(device, {"drv", "sys", "env"}));
        if (!env.contains(QStringLiteral("ESP"), Qt::CaseInsensitive)) {
            backUpMissed_.append(device + QStringLiteral(" (no backup on ") + (env.isEmpty() ? QStringLiteral("?") : env)
                                 + QLatin1Char(')'));
            continue;
        }
        QString const failed = startBackUp(device);
        if (failed.isEmpty())
            return;
        backUpMissed_.append(device + QStringLiteral(" (") + failed + QLatin1Char(')'));
    }
    backUpRunEnded(QStringLiteral("BackUp complete"));
}

void winQVDesigner::backUpRunEnded(QString const& how)
{
    QString const saved = backUpSaved_.isEmpty() ? QStringLiteral("none") : backUpSaved_.join(QStringLiteral(", "));
    QString text = how + QStringLiteral(". Saved: ") + saved;
    if (!backUpMissed_.isEmpty())
        text += QStringLiteral(". Not saved: ") + backUpMissed_.join(QStringLiteral(", "));
    backUpSaved_.clear();
    backUpMissed_.clear();
    transferEnded(text);
    ravik::DesktopWindow::Implicit<winLog>()->Add_AppLog(text + QLatin1Char('\n'));
}

void winQVDesigner::backUpAll()
{
    auto list = BoxDevices();
    // Row 0 is the local device: the run starts below it.
    if (list->RowCount() < 2 || !transferMayStart())
        return;
    backUpSaved_.clear();
    backUpMissed_.clear();
    auto window = winTransfer::Instance();
    window->Init(QStringLiteral(" Backup of every device "), QStringLiteral("Starting backup..."), list->RowCount() - 1, 0);
    window->Show();
    // The first device is backed up whatever its environment.
    backUpIndex = 1;
    QString const device = list->CellTextAt(1, 0);
    window->OneAdd(QStringLiteral("Backing up device ") + device + QStringLiteral(" into ") + backUpFileName(device));
    QString const failed = startBackUp(device);
    if (failed.isEmpty())
        return;
    backUpMissed_.append(device + QStringLiteral(" (") + failed + QLatin1Char(')'));
    Cmd_ConfigBackUpNext();
}

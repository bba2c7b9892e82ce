// Restore of a device's file-system image from a backup file, one chunk
// per request, each sent when the device has taken the one before; the
// device restarts after the last. The block count sent is rounded up to
// whole chunks, so the last chunk (with the true rest of the file) is the
// one the device is told is the last.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/FileHelpers.h"
#include "designer/core/FileTypes.h"
#include "designer/core/Globals.h"
#include "designer/dialogs/winTransfer.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr std::int64_t RestoreBlockBytes = 256;
// A reply that neither takes nor refuses a chunk has it sent again this
// often before the restore stops.
constexpr int RestoreRepeats = 3;

std::optional<std::int64_t> restoreWhole(qv2core::PNewValue const& value)
{
    if (!value.isNumeric())
        return std::nullopt;
    double const number = static_cast<double>(value);
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}

} // namespace

void winQVDesigner::Cmd_ConfigRestore(QString const& device)
{
    if (Commands::IsLocalDevice(device) || !transferMayStart())
        return;
    std::shared_ptr<ravik::FolderItem> const file = ravik::ShowOpenFileDialog(QVFileTypes::Config());
    QByteArray const image = Globals::Read_BS(file);
    if (image.isEmpty())
        return;
    transferData = image;
    // The first chunk leaves before the window is made and drawn: the
    // device works on it meanwhile.
    transferStarted(Transfer::Restore, device);
    restoreSend(device, 0);
    if (transfer_ != Transfer::Restore)
        return;
    auto window = winTransfer::Instance();
    window->Init(QStringLiteral("Restore of ") + device,
                 QStringLiteral("Start restoring ") + QString::number(image.size()) + QStringLiteral(" bytes..."), 1,
                 image.size());
    window->OneAdd(QStringLiteral("Restoring ") + device + QStringLiteral(" from ") + file->Name());
    window->TwoSet(0, image.size());
    window->deviceName = device;
    window->Show();
    transferCancellable();
}

void winQVDesigner::restoreSend(QString const& device, std::int64_t block)
{
    auto msg = Commands::Template(QStringLiteral(":home.smsg.Restore"));
    if (msg && msg->classData != restoreAddressed_) {
        Commands::Address(*msg, device);
        restoreAddressed_ = msg->classData;
    }
    std::optional<std::int64_t> const count =
        msg ? restoreWhole(Commands::EntryAt(msg->value(), {"count"})) : std::nullopt;
    if (!count || *count < 1) {
        transferEnded(QStringLiteral("The restore message is missing"));
        return;
    }
    std::int64_t const chunkBytes = *count * RestoreBlockBytes;
    std::int64_t const size = transferData.size();
    std::int64_t const lastBlock = (size + chunkBytes - 1) / chunkBytes * *count;
    transferNextBlock_ = block;
    Commands::SetInteger(*msg, "sB", block);
    Commands::SetInteger(*msg, "lB", lastBlock);
    Commands::SetInteger(*msg, "fileSize", size);
    std::int64_t const offset = block * RestoreBlockBytes;
    std::int64_t const length = offset < size ? std::min(chunkBytes, size - offset) : 0;
    Commands::TextIn(*msg, "data").assign(transferData.constData() + (length > 0 ? offset : 0), std::size_t(length));
    Globals::qvSys->SendPiece(msg, self());
}

void winQVDesigner::Reply_Restore(RI20::Message& msg, QString const& device)
{
    if (transfer_ != Transfer::Restore || !ravik::same(device, transferDevice_))
        return;
    transferAnswered();
    qv2core::PNewValue const result = Commands::EntryAt(msg.value(), {"result"});
    if (result.Type() != qv2core::V_OK) {
        // Neither taken nor refused: the chunk goes again, a few times.
        if (++transferRepeats_ > RestoreRepeats) {
            transferEnded(QStringLiteral("Restore of ") + device + QStringLiteral(" stopped: the device answered ")
                          + Commands::TextOf(result));
            return;
        }
        restoreSend(device, transferNextBlock_);
        return;
    }
    transferRepeats_ = 0;
    std::optional<std::int64_t> const block = restoreWhole(Commands::EntryAt(msg.value(), {"sB"}));
    // The bytes the device has taken: the reply's block is the next one due.
    auto const showTaken = [this, &block] {
        if (block)
            winTransfer::Instance()->TwoSet(std::clamp<std::int64_t>(*block * RestoreBlockBytes, 0, transferData.size()),
                                            transferData.size());
    };
    qv2core::PNewValue const finished = Commands::EntryAt(msg.value(), {"finished"});
    if (finished.Type() == qv2core::V_BOOLEAN && static_cast<bool>(finished)) {
        showTaken();
        transferEnded({});
        Cmd_ResetDevice(device);
        lblInfo()->Text(QStringLiteral("Restore complete. Restarting chip... "));
        return;
    }
    // The response script has moved "sB" on by one chunk.
    if (!block || *block <= transferNextBlock_ || *block * RestoreBlockBytes >= transferData.size()) {
        showTaken();
        transferEnded(QStringLiteral("Restore of ") + device + QStringLiteral(" stopped: the device answered out of order"));
        return;
    }
    // The next chunk leaves first, then the progress moves.
    restoreSend(device, *block);
    if (transfer_ == Transfer::Restore)
        showTaken();
}

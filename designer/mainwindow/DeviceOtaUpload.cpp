// Firmware update over the network: the image kept for the device's
// environment goes to the device in pieces, from the end of the file to its
// start, each sent when the device has answered the one before. Each answer
// moves the bar under the device's row, which ends full when the device
// reports the image complete. Every piece is read from the file on its own
// (opened, checked, one read at its offset, closed), so no file is held
// between pieces and a piece costs the same wherever it lies; the file
// opened is checked against the one the upload started with, so pieces of
// two different files never make one image.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/FirmwareVersion.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/UIHelpers.h"
#include "designer/mainwindow/OtaUpload.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/FolderItem.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

// Resends one device may ask for in a row before the upload stops.
constexpr int OtaMostResends = 3;

QString otaProblem(QString const& device, QString const& what)
{
    return device + QStringLiteral(" OTA upload problem. ") + what;
}

std::shared_ptr<RI20::Value> otaText(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

std::shared_ptr<RI20::Value> otaInteger(std::int64_t number)
{
    return std::make_shared<RI20::Value>(rvk::Variant(number));
}

} // namespace

winQVDesigner::OtaUploadRun* winQVDesigner::otaUploadRun(QString const& device)
{
    auto const found = otaUploads_.find(device.toCaseFolded());
    return found == otaUploads_.end() ? nullptr : &found->second;
}

void winQVDesigner::Cmd_OTAUpload(QString const& device, QString const& env, std::int64_t offset, std::int64_t)
{
    if (offset >= 0) {
        if (OtaUploadRun* run = otaUploadRun(device))
            otaUploadSend(*run, offset);
        return;
    }

    std::shared_ptr<ravik::FolderItem> const os = Globals::folderOS;
    std::shared_ptr<ravik::FolderItem> const devices = os && os->IsFolder() ? os->Child(QStringLiteral("Devices")) : nullptr;
    if (!devices || !devices->IsFolder())
        return;
    std::int64_t const pieceBytes = OtaUpload::PieceBytes(
        Globals::Prefs ? Globals::Prefs->GetString(QStringLiteral("OTASpeed"), QStringLiteral("4096"))
                       : QStringLiteral("4096"));
    std::optional<OtaUpload::ImageFile> const image = OtaUpload::ImageFor(env);
    QString const path = image ? devices->Child(image->folder)->Child(image->file)->NativePath() : QString();
    QByteArray const nativePath = QFile::encodeName(path);
    std::optional<OtaUpload::FileStamp> const stamp = image ? OtaUpload::StampOf(nativePath) : std::nullopt;
    if (!stamp) {
        lblInfo()->Text(otaProblem(device, QStringLiteral("Could not find file")));
        return;
    }

    // The image's own version, else the standard image's: an image for
    // another board may carry none.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        lblInfo()->Text(otaProblem(device, QStringLiteral("Could not read file")));
        return;
    }
    std::optional<QString> const ownVersion = Globals::ImageVersionTag(file);
    file.close();
    QString const version = ownVersion ? *ownVersion : Globals::Check_OSVersion();
    // The build number becomes part of the device's script.
    std::optional<QString> const build = OtaUpload::BuildNumber(version);
    if (!build) {
        lblInfo()->Text(otaProblem(device, QStringLiteral("The firmware's build number is not a number")));
        return;
    }
    lblInfo()->Text(device + QStringLiteral(" starting OTA upload with version ") + version
                    + QStringLiteral(" and packetsize of ") + QString::number(pieceBytes) + QStringLiteral("."));

    // A new upload for the device starts over; answers to the pieces of the
    // one before are no longer awaited.
    otaUploadEnded(device, {});
    OtaUploadRun& run = otaUploads_[device.toCaseFolded()];
    run.device = device;
    run.env = env;
    run.path = path;
    run.nativePath = nativePath;
    run.stamp = *stamp;
    run.size = stamp->size;
    run.build = *build;
    run.pieceBytes = pieceBytes;
    // A device's timer outlives its uploads: the upload may end inside its
    // tick.
    std::shared_ptr<ravik::Timer>& timer = otaTimers_[device.toCaseFolded()];
    if (!timer) {
        timer = std::make_shared<ravik::Timer>();
        timer->Action.AddHandler([this, key = device.toCaseFolded()](ravik::Timer&) {
            auto const running = otaUploads_.find(key);
            if (running != otaUploads_.end())
                otaUploadEnded(running->second.device,
                               otaProblem(running->second.device, QStringLiteral("The device does not answer")));
        });
    }
    run.timer = timer;
    // The bar under the device's row moves once per piece: while uploads
    // run, the list's view shows its changes at most once per
    // UploadListInterval, the first piece's with the rest.
    BoxDevices()->UpdateInterval(UploadListInterval);
    BoxDevices()->HoldComingChanges();
    otaUploadSend(run, run.size);
}

bool winQVDesigner::otaUploadSend(OtaUploadRun& run, std::int64_t end)
{
    QString const device = run.device;
    OtaUpload::Piece const piece = OtaUpload::PieceBefore(std::min(end, run.size), run.pieceBytes);

    if (!run.request) {
        run.request = Commands::GetQVM(device, QString());
        run.request->Subscript(rvk::Variant("cmd"), otaText(QStringLiteral("OTAUpload")));
        run.request->Subscript(rvk::Variant("env"), otaText(run.env));
        run.request->Subscript(rvk::Variant("data"), otaText(QString()));
        run.request->Subscript(rvk::Variant("offset"), otaInteger(piece.offset));
        run.request->Subscript(rvk::Variant("size"), otaInteger(run.size));
        run.request->Erase(rvk::Variant("onSend"));
        run.request->Subscript(rvk::Variant("onReceive"), std::make_shared<RI20::Value>(rvk::Variant(
                                                              OtaUpload::ReceiveScript(run.build).toStdString())));
    }
    Commands::Unshared(run.request);
    RI20::Message& msg = *run.request;
    // The piece is read straight into the request, as text, never compiled:
    // it may begin with ":".
    std::string& data = Commands::TextIn(msg, "data");
    data.resize(std::size_t(piece.length));
    switch (OtaUpload::ReadPiece(run.nativePath, run.stamp, piece, data.data())) {
    case OtaUpload::PieceRead::Read:
        break;
    case OtaUpload::PieceRead::Changed:
        // Pieces of two different files would make an image of neither.
        otaUploadEnded(device, otaProblem(device, QStringLiteral("The file changed during the upload")));
        return false;
    case OtaUpload::PieceRead::Failed:
        otaUploadEnded(device, otaProblem(device, QStringLiteral("Could not read file")));
        return false;
    }
    Commands::SetInteger(msg, "offset", piece.offset);

    run.inFlight = piece.offset;
    run.timer->RunMode(ravik::Timer::RunModes::Off);
    run.timer->Period(AnswerTimeoutMs);
    run.timer->RunMode(ravik::Timer::RunModes::Single);
    Commands::SendKept(run.request, self());
    return true;
}

void winQVDesigner::otaUploadEnded(QString const& device, QString const& text)
{
    auto const found = otaUploads_.find(device.toCaseFolded());
    if (found != otaUploads_.end()) {
        if (found->second.timer)
            found->second.timer->RunMode(ravik::Timer::RunModes::Off);
        otaUploads_.erase(found);
        if (otaUploads_.empty())
            BoxDevices()->UpdateInterval(0);
    }
    if (!text.isEmpty())
        lblInfo()->Text(text);
}

void winQVDesigner::Reply_OTAUpload(RI20::Message& msg, QString const& device)
{
    // Only the answer to the piece in flight moves the upload on; a late
    // answer to an upload that ended or started over changes nothing.
    OtaUploadRun* run = otaUploadRun(device);
    qv2core::PNewValue const offset = Commands::EntryAt(msg.value(), {"offset"});
    if (!run || !offset.isNumeric() || static_cast<double>(offset) != double(run->inFlight))
        return;
    qv2core::PNewValue const result = Commands::EntryAt(msg.value(), {"result"});
    auto list = BoxDevices();
    int const row = FindRow(*list, 0, device);
    if (result.Type() == qv2core::V_OK) {
        if (row >= 0)
            list->CellTagAt(row, 0, ravik::Variant(100.0));
        otaUploadEnded(device, device + QStringLiteral(" OTA upload successful"));
        return;
    }
    double fraction = result.isNumeric() ? static_cast<double>(result) : 0.0;
    if (!std::isfinite(fraction))
        fraction = 0.0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (row >= 0)
        list->CellTagAt(row, 0, ravik::Variant(fraction * 100.0));
    run->resends = 0;
    // The piece at offset 0 is the file's first: after it there is
    // nothing left to send.
    if (run->inFlight == 0) {
        otaUploadEnded(device, otaProblem(device, QStringLiteral("The device did not complete the upload after the last piece")));
        return;
    }
    otaUploadSend(*run, run->inFlight);
}

bool winQVDesigner::otaUploadResumed(RI20::Message& msg, QString const& device)
{
    OtaUploadRun* run = otaUploadRun(device);
    qv2core::PNewValue const offset = Commands::EntryAt(msg.value(), {"offset"});
    if (!run || !offset.isNumeric() || static_cast<double>(offset) != double(run->inFlight))
        return false;
    std::optional<std::int64_t> const resume = OtaUpload::ResumeOffset(Commands::ErrorText(Commands::EntryAt(msg.value(), {"result"})));
    if (resume && *resume > 0 && *resume <= run->size && run->resends < OtaMostResends) {
        ++run->resends;
        otaUploadSend(*run, *resume);
        return true;
    }
    otaUploadEnded(device, {});
    return false;
}

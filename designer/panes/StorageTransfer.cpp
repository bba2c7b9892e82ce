// The storage pane's file transfers: downloads shown in the picture viewer
// or saved where the user says, uploads of desktop files, each a chain of
// one request per chunk on a remote device and direct calls on the
// desktop's own engine.

#include "designer/panes/Ctrl_Storage.h"

#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/FileHelpers.h"
#include "designer/core/FileTypes.h"
#include "designer/core/Globals.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/monitor/MessageRead.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/viewers/winPicture.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Timer.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopProgressBar.h"
#include "ravik/ui/Dialogs.h"

#include <algorithm>

namespace {

std::shared_ptr<RI20::Value> transferText(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

std::shared_ptr<RI20::Value> transferBytes(QByteArray const& bytes)
{
    // A string even when empty: the driver's write refuses anything else.
    auto value = std::make_shared<RI20::Value>();
    value->Reset(qv2core::V_STRING);
    value->setText(std::string(bytes.constData(), std::size_t(bytes.size())));
    return value;
}

std::shared_ptr<RI20::Value> transferNumber(std::int64_t number)
{
    return std::make_shared<RI20::Value>(rvk::Variant(number));
}

void transferSet(RI20::Message& msg, char const* key, std::shared_ptr<RI20::Value> const& value)
{
    msg.Subscript(rvk::Variant(key), value);
}

QByteArray transferBytesOf(std::shared_ptr<RI20::Value> const& value)
{
    if (!value || value->Type() != qv2core::V_STRING)
        return {};
    std::string const bytes = static_cast<std::string>(value->value());
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

std::int64_t transferNumberOf(std::shared_ptr<RI20::Value> const& value)
{
    if (!value || !value->value().isNumeric())
        return -1;
    return static_cast<long long>(value->value());
}

// The download progress window when it is open; it is not made for this.
void closeProgressWindow()
{
    for (auto const& window : ravik::DesktopWindow::Windows()) {
        if (auto transfer = std::dynamic_pointer_cast<winTransfer>(window); transfer && !transfer->IsClosed())
            transfer->Close();
    }
}

// A ".pix" name: the second "."-separated field is "pix", letter case
// ignored (photo.old.pix is no picture).
bool isPicture(QString const& name)
{
    return ravik::same(name.split(QLatin1Char('.')).value(1), QStringLiteral("pix"));
}

} // namespace

void Ctrl_Storage::status(QString const& text)
{
    lastStatus_ = text;
    ravik::DesktopWindow::Implicit<winQVDesigner>()->lblInfo()->Text(text);
}

std::shared_ptr<ravik::Timer> Ctrl_Storage::answerTimer(std::function<void()> const& expired)
{
    auto timer = std::make_shared<ravik::Timer>();
    timer->RunMode(ravik::Timer::RunModes::Off);
    timer->Period(int(std::clamp<std::int64_t>(preference(TimeoutPref, DefaultTimeoutSeconds), 1, 24 * 3600) * 1000));
    timer->Action.AddHandler([expired](ravik::Timer&) { expired(); });
    return timer;
}

void Ctrl_Storage::deliver(QString const& folder, QString const& name, QByteArray const& data)
{
    if (isPicture(name)) {
        ravik::DesktopWindow::Implicit<winPicture>()->Read_RGB565Data(folder, name, data);
        return;
    }
    if (!Globals::Write_BS_SaveAsDLOG(QVFileTypes::Any(), name, data, nullptr))
        ravik::MessageBox(QStringLiteral("Failed to write file"));
}

// ------------------------------------------------------------------ download

void Ctrl_Storage::Cmd_Download(QString const& path, int size)
{
    QString folder = path;
    QString name;
    Get_PathParent(folder, name);
    if (isLocal()) {
        downloadLocal(path, folder, name);
        return;
    }
    retiredTimers_.clear();
    if (Downloading(deviceName)) {
        ravik::MessageBox(QStringLiteral("A download from %1 is still running; %2 was not downloaded.").arg(deviceName, path));
        return;
    }
    QString const literal = PaneProtocol::TextArgument(path);
    QString const sizeCall = call(QStringLiteral("fileSize"), {literal});
    QString const readCall = call(QStringLiteral("read"), {literal, QStringLiteral("me.offset"), QStringLiteral("me.size"),
                                                           QStringLiteral("me.eof")});
    if (sizeCall.isEmpty() || readCall.isEmpty())
        return;
    std::shared_ptr<winTransfer> const progress = winTransfer::Instance();
    progress->Init(QStringLiteral("Downloading file"), path, 1, 0);
    progress->Show();

    Download& download = downloads_[deviceName];
    download = Download{path, folder, name, 0, std::max(1, size),
                        QStringLiteral(":{me.fileSize = ") + sizeCall + QStringLiteral("; me.result = ") + readCall
                            + QStringLiteral(";}"),
                        0, nullptr};
    QString const device = deviceName;
    std::weak_ptr<CtrlControl> const pane = std::static_pointer_cast<CtrlControl>(shared_from_this());
    download.timer = answerTimer([this, pane, device] {
        if (pane.lock())
            downloadFailed(device, QStringLiteral("the device did not answer"));
    });
    dictReadData[device] = QByteArray();
    sendDownloadRequest(device, download);
}

void Ctrl_Storage::sendDownloadRequest(QString const& device, Download& download)
{
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(device, {});
    transferSet(*msg, ":cmd", transferText(QStringLiteral("read")));
    transferSet(*msg, ":pathParent", transferText(download.folder));
    transferSet(*msg, ":name", transferText(download.name));
    transferSet(*msg, "size", transferNumber(download.size));
    transferSet(*msg, "offset", transferNumber(download.offset));
    transferSet(*msg, "eof", std::make_shared<RI20::Value>(rvk::Variant(false)));
    transferSet(*msg, ":onReceive", std::make_shared<RI20::Value>(rvk::Variant(download.script.toStdString())));
    transferSet(*msg, "cmdHelper", transferText(download.script));
    download.waitingFor = Globals::qvSys->SendMessage(msg, self());
    download.timer->RunMode(ravik::Timer::RunModes::Single);
    download.timer->Reset();
}

void Ctrl_Storage::downloadStep(std::shared_ptr<RI20::Message> const& reply)
{
    auto const found = std::find_if(downloads_.begin(), downloads_.end(), [&reply](auto const& each) {
        return each.second.waitingFor == reply->ID();
    });
    // A reply that no running download waits for (one that came after its
    // time-out) changes nothing.
    if (found == downloads_.end())
        return;
    QString const device = found->first;
    Download& download = found->second;
    QByteArray& data = dictReadData[device];
    data.append(transferBytesOf(MessageRead::Entry(*reply, QStringLiteral("result"))));
    std::int64_t const fileSize = transferNumberOf(MessageRead::Entry(*reply, QStringLiteral("fileSize")));
    std::int64_t const cap = preference(DownloadCapPref, DefaultDownloadCap);
    if ((fileSize >= 0 && data.size() > fileSize) || data.size() > cap) {
        QString const why = data.size() > cap ? QStringLiteral("it is larger than %1 bytes").arg(cap)
                                              : QStringLiteral("the device sent more than the file's %1 bytes").arg(fileSize);
        ravik::MessageBox(QStringLiteral("The download of %1 was stopped: %2").arg(download.path, why));
        downloadFailed(device, why);
        return;
    }
    std::shared_ptr<RI20::Value> const eof = MessageRead::Entry(*reply, QStringLiteral("eof"));
    auto const yes = std::make_shared<RI20::Value>(rvk::Variant(true));
    if (eof && eof->Compare(yes.get()) == 0) {
        QString const folder = download.folder;
        QString const name = download.name;
        download.timer->RunMode(ravik::Timer::RunModes::Off);
        downloads_.erase(found);
        status(QStringLiteral("Download file complete"));
        closeProgressWindow();
        deliver(folder, name, data);
        return;
    }
    winTransfer::Instance()->TwoSet(download.offset, std::max<std::int64_t>(fileSize, 0));
    download.offset += download.size;
    sendDownloadRequest(device, download);
}

void Ctrl_Storage::downloadFailed(QString const& device, QString const& why)
{
    auto const found = downloads_.find(device);
    if (found == downloads_.end())
        return;
    QString const path = found->second.path;
    // The timer may be the caller: it is stopped, and goes with the pane.
    found->second.timer->RunMode(ravik::Timer::RunModes::Off);
    retiredTimers_.push_back(found->second.timer);
    downloads_.erase(found);
    closeProgressWindow();
    status(QStringLiteral("Download of %1 failed: %2").arg(path, why));
}

void Ctrl_Storage::downloadLocal(QString const& path, QString const& folder, QString const& name)
{
    // One read of the engine stops at its cap: the file is read on until a
    // read brings nothing more.
    std::int64_t const cap = preference(DownloadCapPref, DefaultDownloadCap);
    QByteArray data;
    for (;;) {
        std::shared_ptr<RI20::Value> const result =
            runLocal(QStringLiteral("read"), {transferText(path), transferNumber(data.size()), transferNumber(0),
                                              std::make_shared<RI20::Value>(rvk::Variant(false))});
        if (!localOK(result))
            return;
        QByteArray const piece = transferBytesOf(result);
        if (piece.isEmpty())
            break;
        data.append(piece);
        if (data.size() > cap) {
            ravik::MessageBox(QStringLiteral("The download of %1 was stopped: it is larger than %2 bytes").arg(path).arg(cap));
            return;
        }
    }
    deliver(folder, name, data);
}

// ------------------------------------------------------------------ upload

void Ctrl_Storage::Cmd_Upload(QString const& path, QString const& name, QByteArray const& data)
{
    QString const target = path + QLatin1Char('/') + name;
    if (isLocal()) {
        localOK(runLocal(QStringLiteral("write"), {transferText(target), transferBytes(data),
                                                   std::make_shared<RI20::Value>(rvk::Variant(false))}));
        return;
    }
    if (Uploading()) {
        ravik::MessageBox(QStringLiteral("An upload is still running; %1 was not uploaded.").arg(name));
        return;
    }
    retiredTimers_.clear();
    if (call(QStringLiteral("write"), {}).isEmpty())
        return;
    transferData = data;
    auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    main->ProgressBar1()->MaximumValue(data.size());
    main->ProgressBar1()->Value(0);
    main->ProgressBar1()->Visible(true);
    status(QStringLiteral("Uploading file, please wait...."));

    std::weak_ptr<CtrlControl> const pane = std::static_pointer_cast<CtrlControl>(shared_from_this());
    upload_ = Upload{deviceName, path, target, 0, std::min<std::int64_t>(ChunkSize, data.size()), 0,
                     answerTimer([this, pane] {
                         if (pane.lock())
                             uploadFailed(QStringLiteral("the device did not answer"));
                     })};
    sendUploadRequest(*upload_, true);
}

void Ctrl_Storage::sendUploadRequest(Upload& upload, bool first)
{
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(upload.device, {});
    transferSet(*msg, ":cmd", transferText(QStringLiteral("write")));
    transferSet(*msg, ":pathParent", transferText(upload.folder));
    transferSet(*msg, ":driver", transferText(driverName));
    transferSet(*msg, ":fileName", transferText(upload.fileName));
    transferSet(*msg, ":offset", transferNumber(upload.offset));
    transferSet(*msg, ":size", transferNumber(upload.size));
    transferSet(*msg, ":data", transferBytes(transferData.mid(upload.offset, upload.size)));
    QString const write = call(QStringLiteral("write"), {QStringLiteral("me.fileName"), QStringLiteral("me.data"),
                                                         first ? QStringLiteral("false") : QStringLiteral("true")});
    transferSet(*msg, ":onReceive",
                std::make_shared<RI20::Value>(rvk::Variant((QStringLiteral(":me.result = ") + write).toStdString())));
    upload.waitingFor = Globals::qvSys->SendMessage(msg, self());
    upload.timer->RunMode(ravik::Timer::RunModes::Single);
    upload.timer->Reset();
}

void Ctrl_Storage::uploadStep(std::shared_ptr<RI20::Message> const& reply)
{
    if (!upload_ || upload_->waitingFor != reply->ID())
        return;
    std::int64_t const end = upload_->offset + upload_->size;
    if (end >= transferData.size()) {
        QString const folder = upload_->folder;
        upload_->timer->RunMode(ravik::Timer::RunModes::Off);
        retiredTimers_.push_back(upload_->timer);
        upload_.reset();
        Cmd_DirList(folder, QStringLiteral("true"));
        closeProgressWindow();
        status(QStringLiteral("Upload file complete"));
        return;
    }
    upload_->offset = end;
    ravik::DesktopWindow::Implicit<winQVDesigner>()->ProgressBar1()->Value(double(end));
    sendUploadRequest(*upload_, false);
}

void Ctrl_Storage::uploadFailed(QString const& why)
{
    if (!upload_)
        return;
    QString const fileName = upload_->fileName;
    // The timer may be the caller: it is stopped, and goes with the pane.
    upload_->timer->RunMode(ravik::Timer::RunModes::Off);
    retiredTimers_.push_back(upload_->timer);
    upload_.reset();
    ravik::DesktopWindow::Implicit<winQVDesigner>()->ProgressBar1()->Visible(false);
    status(QStringLiteral("Upload of %1 failed: %2").arg(fileName, why));
}

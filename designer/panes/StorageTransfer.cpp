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

// A member of a reply, read where it lies; the empty value when the reply
// has none.
qv2core::PNewValue replyMember(qv2core::PNewValue& reply, std::string const& key)
{
    return reply.contains(key) ? reply[key] : qv2core::PNewValue();
}

// A string's bytes where the value holds them, else converted into
// `converted`; none for anything but a string.
std::string_view bytesOf(qv2core::PNewValue const& value, std::string& converted)
{
    if (value.Type() != qv2core::V_STRING)
        return {};
    if (std::optional<std::string_view> const held = Commands::TextBytes(value))
        return *held;
    converted = static_cast<std::string>(value);
    return converted;
}

std::int64_t transferNumberOf(qv2core::PNewValue const& value)
{
    if (!value.isNumeric())
        return -1;
    return static_cast<long long>(value);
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
    Download& download = downloads_[deviceName];
    download = Download{path, folder, name, 0, std::max(1, size), preference(DownloadCapPref, DefaultDownloadCap),
                        Commands::GetQVM(deviceName, {}), 0, nullptr};
    QString const script = QStringLiteral(":{me.fileSize = ") + sizeCall + QStringLiteral("; me.result = ") + readCall
                           + QStringLiteral(";}");
    RI20::Message& request = *download.request;
    transferSet(request, ":cmd", transferText(QStringLiteral("read")));
    transferSet(request, ":pathParent", transferText(folder));
    transferSet(request, ":name", transferText(name));
    transferSet(request, "size", transferNumber(download.size));
    transferSet(request, "offset", transferNumber(0));
    transferSet(request, "eof", std::make_shared<RI20::Value>(rvk::Variant(false)));
    transferSet(request, ":onReceive", std::make_shared<RI20::Value>(rvk::Variant(script.toStdString())));
    transferSet(request, "cmdHelper", transferText(script));
    QString const device = deviceName;
    std::weak_ptr<CtrlControl> const pane = std::static_pointer_cast<CtrlControl>(shared_from_this());
    download.timer = answerTimer([this, pane, device] {
        if (pane.lock())
            downloadFailed(device, QStringLiteral("the device did not answer"));
    });
    dictReadData[device] = QByteArray();
    // The first request leaves before the window is made and drawn: the
    // device works on it meanwhile.
    sendDownloadRequest(download);
    std::shared_ptr<winTransfer> const progress = winTransfer::Instance();
    progress->Init(QStringLiteral("Downloading file from ") + device,
                   QStringLiteral("Downloading ") + path + QStringLiteral(" from ") + device, 1, 0);
    progress->Show();
    showsProgressOf(QStringLiteral("download"), device, [this, pane, device] {
        if (pane.lock())
            downloadEnded(device, QStringLiteral("Download of %1 cancelled"));
    });
}

void Ctrl_Storage::sendDownloadRequest(Download& download)
{
    Commands::Unshared(download.request);
    Commands::SetInteger(*download.request, "offset", download.offset);
    download.waitingFor = Commands::SendKept(download.request, self());
    // Started anew: a running timer begins its period again.
    download.timer->RunMode(ravik::Timer::RunModes::Single);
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
    qv2core::PNewValue& members = reply->value();
    // The chunk is judged by its size; its bytes are copied in once the next
    // request has left (the reply is held until then).
    std::string converted;
    std::string_view const chunk = bytesOf(replyMember(members, "result"), converted);
    std::int64_t const received = std::int64_t(data.size()) + std::int64_t(chunk.size());
    std::int64_t const fileSize = transferNumberOf(replyMember(members, "fileSize"));
    std::int64_t const cap = download.cap;
    if ((fileSize >= 0 && received > fileSize) || received > cap) {
        QString const why = received > cap ? QStringLiteral("it is larger than %1 bytes").arg(cap)
                                           : QStringLiteral("the device sent more than the file's %1 bytes").arg(fileSize);
        ravik::MessageBox(QStringLiteral("The download of %1 was stopped: %2").arg(download.path, why));
        downloadFailed(device, why);
        return;
    }
    // "eof" is the integer 1 at the end, equal to true by the engine's
    // comparison.
    qv2core::PNewValue const eof = replyMember(members, "eof");
    qv2core::PNewValue const yes(true);
    if (eof.Type() != qv2core::V_NONE && !(eof < yes) && !(yes < eof)) {
        data.append(chunk.data(), qsizetype(chunk.size()));
        QString const folder = download.folder;
        QString const name = download.name;
        download.timer->RunMode(ravik::Timer::RunModes::Off);
        downloads_.erase(found);
        status(QStringLiteral("Download file complete"));
        progressEnded(QStringLiteral("download"), device);
        deliver(folder, name, data);
        return;
    }
    // The next request leaves first; then the chunk is kept, and the
    // progress shows the bytes received against the file's size. A download
    // that ended meanwhile keeps nothing.
    download.offset += download.size;
    sendDownloadRequest(download);
    auto const kept = dictReadData.find(device);
    if (!Downloading(device) || kept == dictReadData.end())
        return;
    kept->append(chunk.data(), qsizetype(chunk.size()));
    if (progressOf_ == std::pair(QStringLiteral("download"), device))
        winTransfer::Instance()->TwoSet(kept->size(), std::max<std::int64_t>(fileSize, 0));
}

void Ctrl_Storage::downloadFailed(QString const& device, QString const& why)
{
    downloadEnded(device, QStringLiteral("Download of %1 failed: ") + why);
}

void Ctrl_Storage::downloadEnded(QString const& device, QString const& text)
{
    auto const found = downloads_.find(device);
    if (found == downloads_.end())
        return;
    QString const path = found->second.path;
    // The timer may be the caller: it is stopped, and goes with the pane.
    found->second.timer->RunMode(ravik::Timer::RunModes::Off);
    retiredTimers_.push_back(found->second.timer);
    downloads_.erase(found);
    // What came so far is dropped: nothing was written for it.
    dictReadData.remove(device);
    progressEnded(QStringLiteral("download"), device);
    status(text.arg(path));
}

void Ctrl_Storage::showsProgressOf(QString const& kind, QString const& device, std::function<void()> const& stop)
{
    progressOf_ = {kind, device};
    winTransfer::Instance()->Cancellable(stop);
}

void Ctrl_Storage::progressEnded(QString const& kind, QString const& device)
{
    if (progressOf_ != std::pair(kind, device))
        return;
    progressOf_ = {};
    if (auto window = winTransfer::Opened())
        window->Finish();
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
    std::shared_ptr<ravik::DesktopProgressBar> const bar = ravik::DesktopWindow::Implicit<winQVDesigner>()->ProgressBar1();
    bar->MaximumValue(data.size());
    bar->Value(0);
    bar->Visible(true);
    status(QStringLiteral("Uploading file, please wait...."));
    std::weak_ptr<CtrlControl> const pane = std::static_pointer_cast<CtrlControl>(shared_from_this());
    upload_ = Upload{path, target, 0, std::min<std::int64_t>(ChunkSize, data.size()), nullptr, nullptr,
                     bar, 0, answerTimer([this, pane] {
                         if (pane.lock())
                             uploadFailed(QStringLiteral("the device did not answer"));
                     })};
    // The first request writes the file anew, the later ones append.
    for (bool const first : {true, false}) {
        std::shared_ptr<RI20::Message> const request = Commands::GetQVM(deviceName, {});
        transferSet(*request, ":cmd", transferText(QStringLiteral("write")));
        transferSet(*request, ":pathParent", transferText(path));
        transferSet(*request, ":driver", transferText(driverName));
        transferSet(*request, ":fileName", transferText(target));
        transferSet(*request, ":offset", transferNumber(0));
        transferSet(*request, ":size", transferNumber(upload_->size));
        transferSet(*request, ":data", transferBytes({}));
        QString const write = call(QStringLiteral("write"), {QStringLiteral("me.fileName"), QStringLiteral("me.data"),
                                                             first ? QStringLiteral("false") : QStringLiteral("true")});
        transferSet(*request, ":onReceive",
                    std::make_shared<RI20::Value>(rvk::Variant((QStringLiteral(":me.result = ") + write).toStdString())));
        (first ? upload_->first : upload_->later) = request;
    }
    // The first request leaves before the window is made and drawn: the
    // device works on it meanwhile.
    sendUploadRequest(*upload_);
    std::shared_ptr<winTransfer> const progress = winTransfer::Instance();
    progress->Init(QStringLiteral("Uploading file to ") + deviceName,
                   QStringLiteral("Uploading ") + name + QStringLiteral(" to ") + path + QStringLiteral(" on ") + deviceName,
                   1, 0);
    progress->TwoSet(0, data.size());
    progress->Show();
    showsProgressOf(QStringLiteral("upload"), {}, [this, pane] {
        if (pane.lock())
            uploadEnded(QStringLiteral("Upload of %1 cancelled"));
    });
}

std::shared_ptr<ravik::DesktopProgressBar> Ctrl_Storage::uploadBar(Upload& upload)
{
    std::shared_ptr<ravik::DesktopProgressBar> bar = upload.bar.lock();
    if (!bar) {
        bar = ravik::DesktopWindow::Implicit<winQVDesigner>()->ProgressBar1();
        upload.bar = bar;
    }
    return bar;
}

void Ctrl_Storage::sendUploadRequest(Upload& upload)
{
    std::shared_ptr<RI20::Message>& kept = upload.offset == 0 ? upload.first : upload.later;
    Commands::Unshared(kept);
    Commands::SetInteger(*kept, "offset", upload.offset);
    // The chunk goes in as a string even when it starts with ":" (no
    // script is made of it).
    Commands::TextIn(*kept, "data").assign(transferData.constData() + upload.offset,
                                           std::size_t(std::min<std::int64_t>(upload.size, transferData.size() - upload.offset)));
    upload.waitingFor = Commands::SendKept(kept, self());
    upload.timer->RunMode(ravik::Timer::RunModes::Single);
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
        progressEnded(QStringLiteral("upload"), {});
        status(QStringLiteral("Upload file complete"));
        return;
    }
    upload_->offset = end;
    sendUploadRequest(*upload_);
    if (!upload_)
        return;
    uploadBar(*upload_)->Value(double(end));
    if (progressOf_ == std::pair(QStringLiteral("upload"), QString()))
        winTransfer::Instance()->TwoSet(end, transferData.size());
}

void Ctrl_Storage::uploadFailed(QString const& why)
{
    uploadEnded(QStringLiteral("Upload of %1 failed: ") + why);
}

void Ctrl_Storage::uploadEnded(QString const& text)
{
    if (!upload_)
        return;
    QString const fileName = upload_->fileName;
    // The timer may be the caller: it is stopped, and goes with the pane.
    upload_->timer->RunMode(ravik::Timer::RunModes::Off);
    retiredTimers_.push_back(upload_->timer);
    std::shared_ptr<ravik::DesktopProgressBar> const bar = uploadBar(*upload_);
    upload_.reset();
    bar->Visible(false);
    progressEnded(QStringLiteral("upload"), {});
    status(text.arg(fileName));
}

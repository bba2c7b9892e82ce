// The display pane's uploads: a picture or a font, encoded on the desktop
// and sent to the display driver piece by piece.

#include "designer/panes/Ctrl_Display.h"

#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/app/ROZirira.h"
#include "designer/core/FileHelpers.h"
#include "designer/core/FileTypes.h"
#include "designer/core/FontBlob.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/PictureBlob.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/panes/PaneProtocol.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/Timer.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Picture.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace {

// The longest name a display keeps for a picture.
constexpr qsizetype NameChars = 11;

char const ImageFirst[] = ":me.result = drv[me.driver].transferImage(me.w,me.h,me.name,true,me.toSD,me.data)";
char const ImageLater[] = ":me.result = drv[me.driver].transferImage(me.w,me.h,me.name,false,me.toSD,me.data)";
char const FontFirst[] = ":me.result = drv[me.driver].transferFont(me.name,true,me.toSD,me.size,me.data)";
char const FontLater[] = ":me.result = drv[me.driver].transferFont(me.name,false,me.toSD,me.size,me.data)";

// The number a text begins with (after blanks), as the framework's Val
// reads it; 0 when it begins with none.
double leadingNumber(QString const& text)
{
    static QRegularExpression const number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    QRegularExpressionMatch const match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

std::shared_ptr<RI20::Value> displayText(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

void displaySet(RI20::Message& msg, char const* key, std::shared_ptr<RI20::Value> const& value)
{
    msg.Subscript(rvk::Variant(key), value);
}

// Copies the reply's entry into the next message, owned by that message.
void displayCopy(RI20::Message& from, RI20::Message& to, char const* key)
{
    if (from.Contains(rvk::Variant(key)))
        displaySet(to, key, from.Subscript(rvk::Variant(key))->Clone());
}

// "Yes" to "Use SD-Card?"
bool askToSD()
{
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_Custom(QStringLiteral("SD"), QStringLiteral("Use SD-Card?"),
                                                        QStringLiteral("No"), QString(), QStringLiteral("Yes"));
    return Globals_lib::dState == QLatin1String("Yes");
}

QString askText(QString const& title, QString const& message, QString const& answer)
{
    ravik::DesktopWindow::Implicit<winAsk>()->Cmd_Ask(title, message, answer);
    return Globals_lib::dState;
}

} // namespace

bool Ctrl_Display::refuseWhileUploading()
{
    if (!Uploading())
        return false;
    ravik::MessageBox(QStringLiteral("The upload of \"%1\" to this display is still running; start the next one when it has finished.")
                          .arg(uploadName_));
    return true;
}

void Ctrl_Display::Cmd_UploadImage(bool keepSize, bool keepInMemory)
{
    if (refuseWhileUploading())
        return;
    std::shared_ptr<ravik::FolderItem> const file = ravik::ShowOpenFileDialog(QVFileTypes::All());
    if (!file)
        return;
    std::shared_ptr<ravik::Picture> const picture = ravik::Picture::FromData(Globals::Read_BS(file));

    double width = picture ? picture->Width() : 0;
    double height = picture ? picture->Height() : 0;
    if (!keepSize) {
        auto setting = [this](char const* key) {
            qv2core::PNewValue const value = PaneProtocol::DriverNode(deviceName, driverName, {QStringLiteral("cfg"), key});
            return value.isNumeric() ? float(static_cast<double>(value)) : 0.0f;
        };
        width = setting("width");
        height = setting("height");
        if (width == 0 || height == 0) {
            QString answer = askText(QStringLiteral("Convert image"), QStringLiteral("Enter screen size"), QStringLiteral("320x240"));
            if (answer.isEmpty())
                return;
            answer.remove(QLatin1Char(' '));
            QStringList const fields = answer.split(QLatin1Char('x'));
            width = leadingNumber(fields.value(0));
            height = fields.size() > 1 ? leadingNumber(fields.value(1)) : 0;
            // A size without area would convert to nothing, or to a picture
            // the display cannot take.
            if (!(width >= 1) || !(height >= 1)) {
                ravik::MessageBox(QStringLiteral("\"%1\" is no screen size: give the width and the height, such as 320x240.").arg(answer));
                return;
            }
        }
    }

    QByteArray const blob = Globals::Image_ToRGB565(picture, float(width), float(height), keepInMemory);
    if (blob.isEmpty()) {
        ravik::MessageBox(QStringLiteral("Failed to create image"));
        return;
    }
    bool const toSD = askToSD();
    QString const answer = askText(QStringLiteral("Rename"), QStringLiteral("Rename the image"), file->Name().left(NameChars));
    if (answer.isEmpty())
        return;
    QString const name = answer.left(NameChars);

    startUpload(blob, name);
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(deviceName, {});
    displaySet(*msg, "toSD", std::make_shared<RI20::Value>(rvk::Variant(toSD)));
    displaySet(*msg, "driver", displayText(driverName));
    displaySet(*msg, "onReceive", std::make_shared<RI20::Value>(rvk::Variant(ImageFirst)));
    displaySet(*msg, "w", std::make_shared<RI20::Value>(rvk::Variant(float(width))));
    displaySet(*msg, "h", std::make_shared<RI20::Value>(rvk::Variant(float(height))));
    displaySet(*msg, "cmd", displayText(QStringLiteral("UploadPixImage")));
    takeChunk(*msg);
    displaySet(*msg, "name", displayText(name));
    sendChunk(msg);
}

void Ctrl_Display::Cmd_UploadFont(QString const& fontName)
{
    if (refuseWhileUploading())
        return;
    QString const sizeText = askText(QStringLiteral("Upload Font"), QStringLiteral("Choose a font size"), QStringLiteral("12"));
    if (sizeText.isEmpty())
        return;
    int const size = int(leadingNumber(sizeText));
    if (size < 6)
        return;
    QString const fileName = Globals::Font_ToFileName(fontName, sizeText);
    QByteArray const blob = Globals::Font_ToPixel(fontName, size, 2);
    startUpload(blob, fileName);
    bool const toSD = askToSD();

    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(deviceName, {});
    displaySet(*msg, "onReceive", std::make_shared<RI20::Value>(rvk::Variant(FontFirst)));
    displaySet(*msg, "size", std::make_shared<RI20::Value>(rvk::Variant(std::int64_t(blob.size()))));
    takeChunk(*msg);
    displaySet(*msg, "name", displayText(fileName));
    displaySet(*msg, "driver", displayText(driverName));
    displaySet(*msg, "cmd", displayText(QStringLiteral("TransferFont")));
    displaySet(*msg, "toSD", std::make_shared<RI20::Value>(rvk::Variant(toSD)));
    sendChunk(msg);
}

void Ctrl_Display::startUpload(QByteArray const& blob, QString const& name)
{
    transferData = blob;
    transferDevice = deviceName;
    uploadName_ = name;
    uploadBytes_ = blob.size();
}

QByteArray Ctrl_Display::TakeChunk(QByteArray& rest)
{
    qsizetype const length = std::min<qsizetype>(rest.size(), ChunkBytes);
    QByteArray chunk = rest.left(length);
    rest.remove(0, length);
    return chunk;
}

void Ctrl_Display::takeChunk(RI20::Message& msg)
{
    auto data = std::make_shared<RI20::Value>();
    data->Reset(qv2core::V_STRING);
    data->setText(TakeChunk(transferData).toStdString());
    displaySet(msg, "data", data);
}

void Ctrl_Display::sendChunk(std::shared_ptr<RI20::Message> const& msg)
{
    bool const first = chunkId_ == 0;
    chunkId_ = Globals::qvSys->SendMessage(msg, self());
    if (chunkId_ == 0)
        return;
    if (first)
        showProgress();
    if (!chunkTimer_) {
        chunkTimer_ = std::make_shared<ravik::Timer>();
        chunkTimer_->RunMode(ravik::Timer::RunModes::Off);
        std::weak_ptr<CtrlControl> const weak = std::static_pointer_cast<CtrlControl>(shared_from_this());
        chunkTimer_->Action.AddHandler([weak](ravik::Timer&) {
            if (auto pane = std::dynamic_pointer_cast<Ctrl_Display>(weak.lock()))
                pane->uploadTimedOut();
        });
    }
    std::int64_t const seconds =
        Globals::Prefs ? Globals::Prefs->GetInteger(TimeoutPreference, DefaultTimeoutSeconds) : DefaultTimeoutSeconds;
    chunkTimer_->Period(int(std::clamp<std::int64_t>(seconds, 1, 24 * 3600) * 1000));
    chunkTimer_->RunMode(ravik::Timer::RunModes::Single);
    chunkTimer_->Reset();
}

void Ctrl_Display::uploadReply(RI20::Message& reply, bool font)
{
    // Only the answer to the piece under way moves the upload on: a late
    // answer after a time-out, or one to another pane's request, must not
    // start a second chain on the same remainder.
    if (chunkId_ == 0 || reply.ID() != chunkId_)
        return;
    std::shared_ptr<RI20::Value> const result =
        reply.Contains(rvk::Variant("result")) ? reply.Subscript(rvk::Variant("result")) : nullptr;
    if (!result || result->Type() != qv2core::V_OK) {
        endUpload();
        ravik::MessageBox(DeviceErrors::OfReply(reply));
        return;
    }
    if (progressShown_)
        winTransfer::Instance()->TwoSet(uploadBytes_ - transferData.size(), uploadBytes_);
    if (transferData.isEmpty()) {
        endUpload();
        ravik::MessageBox(font ? QStringLiteral("Upload Font finished") : QStringLiteral("Upload Image finished"));
        return;
    }
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(transferDevice, {});
    if (font) {
        displaySet(*msg, "onReceive", std::make_shared<RI20::Value>(rvk::Variant(FontLater)));
        displayCopy(reply, *msg, "size");
        takeChunk(*msg);
        displayCopy(reply, *msg, "name");
        displayCopy(reply, *msg, "driver");
        displaySet(*msg, "cmd", displayText(QStringLiteral("TransferFont")));
        displayCopy(reply, *msg, "toSD");
    } else {
        displayCopy(reply, *msg, "toSD");
        displayCopy(reply, *msg, "driver");
        displayCopy(reply, *msg, "name");
        displayCopy(reply, *msg, "w");
        displayCopy(reply, *msg, "h");
        displaySet(*msg, "onReceive", std::make_shared<RI20::Value>(rvk::Variant(ImageLater)));
        displaySet(*msg, "cmd", displayText(QStringLiteral("UploadPixImage")));
        takeChunk(*msg);
    }
    sendChunk(msg);
}

void Ctrl_Display::endUpload()
{
    chunkId_ = 0;
    if (chunkTimer_)
        chunkTimer_->RunMode(ravik::Timer::RunModes::Off);
    if (std::exchange(progressShown_, false)) {
        if (auto window = winTransfer::Opened())
            window->Finish();
    }
}

void Ctrl_Display::showProgress()
{
    std::shared_ptr<winTransfer> const window = winTransfer::Instance();
    window->Init(QStringLiteral("Uploading to ") + transferDevice,
                 QStringLiteral("Uploading \"%1\" to %2 on %3").arg(uploadName_, driverName, transferDevice), 1, 0);
    window->TwoSet(0, uploadBytes_);
    window->Show();
    std::weak_ptr<CtrlControl> const weak = std::static_pointer_cast<CtrlControl>(shared_from_this());
    window->Cancellable([weak] {
        // The pieces not sent are dropped; the display keeps what it took.
        if (auto pane = std::dynamic_pointer_cast<Ctrl_Display>(weak.lock()); pane && pane->Uploading()) {
            pane->progressShown_ = false;
            pane->endUpload();
            pane->transferData.clear();
        }
    });
    progressShown_ = true;
}

void Ctrl_Display::uploadTimedOut()
{
    if (!Uploading())
        return;
    endUpload();
    qsizetype const sent = uploadBytes_ - transferData.size();
    ravik::MessageBox(QStringLiteral("The upload of \"%1\" stopped: the device did not answer within %2 s, after %3 of %4 bytes were sent.")
                          .arg(uploadName_)
                          .arg(chunkTimer_->Period() / 1000)
                          .arg(sent)
                          .arg(uploadBytes_));
}

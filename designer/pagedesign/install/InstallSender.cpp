#include "designer/pagedesign/install/InstallSender.h"

#include "designer/pagedesign/install/InstallEntries.h"

#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/panes/Ctrl_Display.h"
#include "engine/host/RI20Classes.h"
#include "engine/value/TextOfValue.h"
#include "ravik/core/Timer.h"
#include "ravik/ui/Dialogs.h"

#include <utility>

using namespace InstallEntries;

namespace {

char const ImageLater[] = ":me.result = drv[me.driver].transferImage(me.w,me.h,me.name,false,me.toSD,me.data)";
char const FontLater[] = ":me.result = drv[me.driver].transferFont(me.name,false,me.toSD,me.size,me.data)";

bool equalEntry(RI20::Message& a, RI20::Message& b, char const* key)
{
    bool const inA = Has(a, key);
    if (inA != Has(b, key))
        return false;
    return !inA || a.Subscript(rvk::Variant(key))->Compare(b.Subscript(rvk::Variant(key)).get()) == 0;
}

// "MacroInstall_Main": what a message installs, as the progress and the
// messages name it.
QString whatOf(RI20::Message& message)
{
    return TextOf(message, "cmd") + QLatin1Char('_') + TextOf(message, "name");
}

// A receiver part the device's configuration did not give: empty, or
// printed as NIL when it has no value.
bool unset(std::string const& part)
{
    return part.empty() || QString::fromStdString(part).compare(QLatin1String("NIL"), Qt::CaseInsensitive) == 0;
}

} // namespace

InstallSender::InstallSender(std::function<std::shared_ptr<MessageHandler>()> handler) : handler_(std::move(handler)) {}

InstallSender::~InstallSender()
{
    *alive_ = false;
    if (timer_)
        timer_->RunMode(ravik::Timer::RunModes::Off);
}

bool InstallSender::Renew()
{
    if (Running()) {
        ravik::MessageBox(QStringLiteral("An install is still running (waiting for the answer to %1); start the next one when it has finished.")
                              .arg(sentWhat()));
        return false;
    }
    messages_.clear();
    transferData.clear();
    completed_ = false;
    return true;
}

void InstallSender::Add(std::shared_ptr<RI20::Message> const& message)
{
    for (auto const& queued : messages_) {
        if (equalEntry(*queued, *message, "name") && equalEntry(*queued, *message, "cmd")
            && equalEntry(*queued, *message, "driver"))
            return;
    }
    messages_.push_back(message);
}

void InstallSender::Start(QString const& target, QString const& installDevice)
{
    if (Running() || messages_.empty())
        return;
    transferData.clear();
    completed_ = false;
    RI20::Message& front = *messages_.front();
    Set(front, "fileCount", std::make_shared<RI20::Value>(rvk::Variant(std::int64_t(1))));
    // The receiver's parts are printed as text; a part without a value
    // prints NIL. Only a missing part counts, not a name containing "nil".
    std::string const project = front.Contains(rvk::Variant(":receiver.project"))
                                    ? qv2core::valuetext::text(front.Subscript(rvk::Variant(":receiver.project"))->value())
                                    : "NIL";
    std::string const device = front.Contains(rvk::Variant(":receiver.device"))
                                   ? qv2core::valuetext::text(front.Subscript(rvk::Variant(":receiver.device"))->value())
                                   : "NIL";
    if (unset(project) || unset(device)) {
        ravik::MessageBox(installDevice + QStringLiteral(" not online. Try scanning."));
        return;
    }
    sentCount_ = 0;
    transferDevice = target;
    std::shared_ptr<winTransfer> const window = winTransfer::Instance();
    window->Init(QStringLiteral("Installing messages to ") + target,
                 QStringLiteral("Start installing message 1 ") + whatOf(front), std::int64_t(messages_.size()) - 1, 0);
    std::shared_ptr<bool> const alive = alive_;
    // The window closes itself after its Cancel.
    window->Cancellable([this, alive] {
        if (*alive && Running())
            finish(false);
    });
    window->Show();
    sendFront(true);
}

void InstallSender::sendFront(bool first)
{
    std::shared_ptr<RI20::Message> const message = messages_.front();
    messages_.erase(messages_.begin());
    ++sentCount_;
    std::shared_ptr<winTransfer> const window = winTransfer::Opened();
    if (!first && window)
        window->OneAdd(QStringLiteral("Installing message %1 ").arg(sentCount_) + whatOf(*message));
    if (Has(*message, "transferData")) {
        transferData = QByteArray::fromStdString(
            static_cast<std::string>(message->Subscript(rvk::Variant("transferData"))->value()));
        message->Erase(rvk::Variant("transferData"));
        transferSize_ = transferData.size();
        pieceTemplate_.reset();
        if (window)
            window->TwoSet(0, transferData.size());
    }
    cut(*message);
    send(message);
}

void InstallSender::cut(RI20::Message& message)
{
    auto data = std::make_shared<RI20::Value>();
    data->Reset(qv2core::V_STRING);
    data->setText(Ctrl_Display::TakeChunk(transferData).toStdString());
    Set(message, "data", data);
}

void InstallSender::send(std::shared_ptr<RI20::Message> const& message)
{
    sent_ = message;
    std::shared_ptr<MessageHandler> const handler = handler_();
    sentId_ = handler ? Globals::qvSys->SendMessage(message, handler) : 0;
    if (sentId_ == 0) {
        stop(QStringLiteral("The install stopped: %1 could not be sent to %2.").arg(sentWhat(), transferDevice));
        return;
    }
    if (!timer_) {
        timer_ = std::make_shared<ravik::Timer>();
        timer_->RunMode(ravik::Timer::RunModes::Off);
        std::shared_ptr<bool> const alive = alive_;
        timer_->Action.AddHandler([this, alive](ravik::Timer&) {
            if (*alive)
                timerFired();
        });
    }
    sentAt_.start();
    if (!timerArmed_)
        armTimer(TimeoutMs);
}

void InstallSender::armTimer(std::int64_t milliseconds)
{
    timerArmed_ = true;
    timer_->Period(int(milliseconds));
    timer_->RunMode(ravik::Timer::RunModes::Single);
    timer_->Reset();
}

void InstallSender::timerFired()
{
    timerArmed_ = false;
    if (!Running())
        return;
    std::int64_t const left = TimeoutMs - sentAt_.elapsed();
    if (left > 0) {
        armTimer(left);
        return;
    }
    timedOut();
}

bool InstallSender::Reply(RI20::Message& reply)
{
    if (sentId_ == 0 || reply.ID() != sentId_)
        return false;
    QString const cmd = TextOf(reply, "cmd");
    auto const is = [&](char const* name) { return cmd.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("TransferFont") || is("UploadPixImage")) {
        std::shared_ptr<RI20::Value> const result = Has(reply, "result") ? reply.Subscript(rvk::Variant("result")) : nullptr;
        if (!result || result->Type() != qv2core::V_OK) {
            stop(DeviceErrors::Answered(QString::fromStdString(reply.CombinedSender()), whatOf(reply),
                                        result ? DeviceErrors::TextOf(result.get()) : QStringLiteral("no result")));
            return true;
        }
        if (!transferData.isEmpty()) {
            sendPiece(reply, is("TransferFont"));
            return true;
        }
    } else if (!is("MacroInstall") && !is("EventInstall")) {
        return false;
    }
    if (messages_.empty()) {
        completed_ = true;
        finish();
        return true;
    }
    sendFront(false);
    return true;
}

bool InstallSender::ErrorReply(RI20::Message& reply)
{
    if (sentId_ == 0 || reply.ID() != sentId_)
        return false;
    // The reply dispatch shows the device's text.
    finish();
    return true;
}

void InstallSender::sendPiece(RI20::Message& reply, bool font)
{
    // Every piece of a payload carries the same entries but its data: they
    // are taken from the first reply once, and each piece is a copy.
    if (!pieceTemplate_)
        pieceTemplate_ = pieceFor(reply, font);
    std::shared_ptr<RI20::Message> const piece = Commands::CopyOf(*pieceTemplate_);
    cut(*piece);
    if (std::shared_ptr<winTransfer> const window = winTransfer::Opened())
        window->TwoSet(transferSize_ - transferData.size(), transferSize_);
    send(piece);
}

std::shared_ptr<RI20::Message> InstallSender::pieceFor(RI20::Message& reply, bool font) const
{
    std::shared_ptr<RI20::Message> const piece = Commands::GetQVM(transferDevice, {});
    if (font) {
        Copy(reply, *piece, "fileSize");
        Copy(reply, *piece, "name");
        Copy(reply, *piece, "driver");
        Copy(reply, *piece, "toSD");
        Set(*piece, "onReceive", std::make_shared<RI20::Value>(rvk::Variant(FontLater)));
        Set(*piece, "cmd", Text(QStringLiteral("TransferFont")));
    } else {
        for (char const* key : {"toSD", "driver", "name", "w", "h", "fileSize"})
            Copy(reply, *piece, key);
        Set(*piece, "onReceive", std::make_shared<RI20::Value>(rvk::Variant(ImageLater)));
        Set(*piece, "cmd", Text(QStringLiteral("UploadPixImage")));
    }
    return piece;
}

void InstallSender::stop(QString const& textShown)
{
    finish();
    ravik::MessageBox(textShown);
}

void InstallSender::finish(bool closeWindow)
{
    sentId_ = 0;
    sent_.reset();
    transferData.clear();
    pieceTemplate_.reset();
    timerArmed_ = false;
    if (timer_)
        timer_->RunMode(ravik::Timer::RunModes::Off);
    if (!closeWindow)
        return;
    if (std::shared_ptr<winTransfer> const window = winTransfer::Opened())
        window->Finish();
}

QString InstallSender::sentWhat() const
{
    return sent_ ? whatOf(*sent_) : QString();
}

void InstallSender::timedOut()
{
    if (!Running())
        return;
    stop(QStringLiteral("The install stopped: %1 got no answer from %2 within %3 s.")
             .arg(sentWhat(), transferDevice)
             .arg(double(TimeoutMs) / 1000.0));
}

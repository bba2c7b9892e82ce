#include "designer/app/ROZirira.h"

#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/app/MessageRead.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DesktopWindow.h"

#include <algorithm>

namespace {

// Runs each handler of an event with the event's data.
template <class Handler, class... Data>
void raise(std::vector<Handler> const& handlers, Data const&... data)
{
    for (Handler const& handler : handlers)
        handler(data...);
}

void appLog(QString const& text)
{
    raise(ROZirira::Windows().appLog, text);
}

} // namespace

ROZirira::~ROZirira()
{
    Stop();
}

ROZirira::WindowHandlers& ROZirira::Windows()
{
    static WindowHandlers handlers;
    return handlers;
}

std::uint32_t ROZirira::SendMessage(std::shared_ptr<RI20::Message> const& msg,
                                    std::shared_ptr<MessageHandler> const& handler)
{
    return send(msg, handler, false);
}

std::uint32_t ROZirira::send(std::shared_ptr<RI20::Message> const& msg, std::shared_ptr<MessageHandler> const& handler,
                             bool piece)
{
    std::uint32_t const id = sendToEngine(msg);
    if (piece)
        raise(Windows().pieceSent);
    // The answer that this message follows up is recorded ahead of it.
    recordHeld();
    if (handler) {
        HandlerDict[id] = handler;
        trimHandlers();
    }
    raise(Windows().messageSent, msg);
    return id;
}

std::uint32_t ROZirira::SendPiece(std::shared_ptr<RI20::Message> const& msg,
                                  std::shared_ptr<MessageHandler> const& handler)
{
    std::uint32_t const id = send(msg, handler, true);
    constexpr std::size_t KeptPieces = 16;
    if (pieceIds_.size() >= KeptPieces)
        pieceIds_.erase(pieceIds_.begin());
    pieceIds_.push_back(id);
    return id;
}

bool ROZirira::takePieceAnswer(std::uint32_t id)
{
    auto const found = std::find(pieceIds_.begin(), pieceIds_.end(), id);
    if (found == pieceIds_.end())
        return false;
    pieceIds_.erase(found);
    return true;
}

void ROZirira::recordHeld()
{
    if (!heldRecord_)
        return;
    std::shared_ptr<RI20::Message> const held = std::move(heldRecord_);
    heldRecord_.reset();
    raise(Windows().messageRecorded, held);
}

std::shared_ptr<MessageHandler> ROZirira::liveHandler(std::weak_ptr<MessageHandler> const& entry)
{
    std::shared_ptr<MessageHandler> handler = entry.lock();
    if (!handler)
        return nullptr;
    // Whether the handler is a window is looked up once for answers to the
    // same handler in a row (a transfer's): the search of its classes costs
    // some thousand instructions. The same owner and the same object mean
    // the same handler; the owner cannot be another's while it is kept here.
    bool const same = handler.get() == lastHandlerObject_ && !entry.owner_before(lastHandler_)
                      && !lastHandler_.owner_before(entry);
    if (!same) {
        lastHandler_ = entry;
        lastHandlerObject_ = handler.get();
        lastHandlerWindow_ = dynamic_cast<ravik::DesktopWindow const*>(handler.get());
    }
    if (lastHandlerWindow_ && lastHandlerWindow_->IsClosed())
        return nullptr;
    return handler;
}

void ROZirira::trimHandlers()
{
    if (HandlerDict.size() < std::max<std::size_t>(64, 2 * trimmedSize_))
        return;
    std::erase_if(HandlerDict, [](auto const& entry) { return entry.second.expired(); });
    trimmedSize_ = HandlerDict.size();
}

void ROZirira::Event_MessageReceived(std::shared_ptr<RI20::Message> const& qvm)
{
    // An answer taken while the handler of the one before still runs (in a
    // dialog's loop) comes after that one's record.
    recordHeld();
    // Read without adding: the recorder shows the reply as it came.
    bool const failed = Commands::EntryAt(qvm->value(), {"result"}).Type() == qv2core::V_ERROR;
    // The answer to a piece is recorded once the handler has sent the next
    // piece: the record is not on the way from one piece to the next. Its
    // handler only reads it, so the record shows it as it came.
    if (takePieceAnswer(qvm->ID()) && !failed)
        heldRecord_ = qvm;
    else
        raise(Windows().messageRecorded, qvm);
    raise(Windows().messageReceived, qvm);

    auto const entry = HandlerDict.find(qvm->ID());
    if (entry != HandlerDict.end()) {
        // The window that asked has gone: its replies are dropped.
        std::shared_ptr<MessageHandler> handler = liveHandler(entry->second);
        if (!handler) {
            recordHeld();
            if (entry->second.expired())
                HandlerDict.erase(entry);
            return;
        }
        if (failed) {
            if (!handler->MessageError(qvm))
                ravik::MessageBox(DeviceErrors::OfReply(*qvm));
            return;
        }
        try {
            handler->MessageReceived(qvm);
        } catch (...) {
            recordHeld();
            throw;
        }
        recordHeld();
        return;
    }
    recordHeld();

    // A response to no request of ours changes nothing: whoever sent it
    // cannot make the window act on it. The one exception: the engine's own
    // script asks a device for each further chunk of a backup, and those
    // answers belong to the backup of that device while it runs.
    if (qvm->isResponse()) {
        qv2core::PNewValue const cmd = Commands::EntryAt(qvm->value(), {"cmd"});
        if (cmd.Type() == qv2core::V_STRING
            && ravik::same(QString::fromStdString(static_cast<std::string>(cmd)), QStringLiteral("BackUp"))) {
            std::optional<std::string> const sender = MessageRead::PlainParty(*qvm, "sender");
            QString const device = QString::fromStdString(sender ? *sender : qvm->CombinedSender());
            if (std::shared_ptr<MessageHandler> const backUp = Windows().backUpOf ? Windows().backUpOf(device) : nullptr) {
                backUp->MessageReceived(qvm);
                return;
            }
        }
        appLog(QString::fromStdString(qvm->CombinedSender()) + QStringLiteral(" sent a response nobody asked for\n"));
        return;
    }
    if (qvm->Contains(rvk::Variant("cmd"))) {
        if (std::shared_ptr<MessageHandler> const window = Windows().deviceWindow ? Windows().deviceWindow() : nullptr)
            window->MessageReceived(qvm);
        return;
    }
    appLog(QString::fromStdString(qvm->CombinedSender()) + QStringLiteral(" send a message with no command\n"));
}

void ROZirira::Event_PluginLog(QString const& dat)
{
    raise(Windows().engineLog, dat);
}

void ROZirira::Event_StreamData(QString const& idf, QString const& dat)
{
    raise(Windows().streamData, idf, dat);
}

void ROZirira::Event_CodeFinished(std::uint16_t resultNum, std::shared_ptr<RI20::Value> const& result)
{
    QString const text = result ? QString::fromStdString(result->toText()) : QString();
    appLog(QStringLiteral("Result (") + QString::number(resultNum) + QStringLiteral(") from async execute:") + text
           + QLatin1Char('\n'));
    auto const waiting = resultWaiters_.find(resultNum);
    if (waiting == resultWaiters_.end())
        return;
    ResultWaiter const waiter = std::move(waiting->second);
    resultWaiters_.erase(waiting);
    waiter(result);
}

void ROZirira::AwaitResult(std::uint16_t resultNum, ResultWaiter waiter)
{
    resultWaiters_[resultNum] = std::move(waiter);
}

void ROZirira::Event_DriverUpdated(QString const& driver)
{
    raise(Windows().driverUpdated, driver);
}

void ROZirira::EngineReplaced()
{
    raise(Windows().engineReplaced);
}

void ROZirira::Event_USBLog(QString const&, QString const& dat)
{
    raise(Windows().serialLog, dat);
}

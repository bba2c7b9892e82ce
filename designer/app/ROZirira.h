#pragma once

#include "designer/core/MessageHandler.h"
#include "engine/host/QVSys.h"

#include <QString>

namespace ravik {
class DesktopWindow;
class FolderItem;
}

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The application's engine root: sends the windows' device messages and
// remembers who asked, and routes what the engine raises into the
// application (replies, engine and serial log text, stream data, results of
// asynchronous runs, requests for drivers written in the application).
//
// The reply registry holds its handlers weakly: the reply to a window that
// has gone or closed is dropped, and entries whose handler has gone are
// trimmed as the registry grows. Several replies under one id (answers of
// several devices to one wildcard request) all reach the one handler.
//
// What the engine raises beyond replies reaches the windows through the
// handlers they register in Windows(); the bridge itself knows no window.
class ROZirira : public RI20::QVSys {
public:
    // The windows' handlers of the engine's events. They belong to the
    // process, not to one engine, so the engine a user switch starts
    // reaches the same windows. The handlers of one event run in the order
    // they were added; an event without a handler goes nowhere.
    struct WindowHandlers {
        using MessageEvent = std::function<void(std::shared_ptr<RI20::Message> const& msg)>;
        using TextEvent = std::function<void(QString const& text)>;

        // Each message sent, as it goes to the engine.
        std::vector<MessageEvent> messageSent;
        // Each message received, before it goes to the handler that asked.
        std::vector<MessageEvent> messageReceived;
        // Each message received, for the record, as it came and ahead of
        // messageReceived. The answer to a transfer's piece (sent with
        // SendPiece) is the exception: its handler only reads it, so its
        // record waits until the handler's next message has left (and is
        // made ahead of that message's own record) or the handler has
        // returned. Either way the records keep the order of the messages.
        std::vector<MessageEvent> messageRecorded;
        // A transfer's piece has left (SendPiece), ahead of its record and
        // of the held record of the answer it follows: a run of records in
        // quick succession goes on or begins.
        std::vector<std::function<void()>> pieceSent;
        // The window that takes the devices' own commands, and replies to
        // what the application asks on its own account (the main window).
        std::function<std::shared_ptr<MessageHandler>()> deviceWindow;
        // The handler of the backup of that device while it runs; nullptr
        // when none runs.
        std::function<std::shared_ptr<MessageHandler>(QString const& device)> backUpOf;
        // The application's notes on what it received, and the results of
        // asynchronous runs.
        std::vector<TextEvent> appLog;
        // The engine's own log text.
        std::vector<TextEvent> engineLog;
        // Text read from serial ports.
        std::vector<TextEvent> serialLog;
        // Data of a named stream.
        std::vector<std::function<void(QString const& idf, QString const& dat)>> streamData;
        // A driver of this desktop's engine has fresh variables.
        std::vector<TextEvent> driverUpdated;
        // A local user switch has replaced the engine with the one of the
        // new account.
        std::vector<std::function<void()>> engineReplaced;
    };
    static WindowHandlers& Windows();

    ROZirira();
    ~ROZirira() override;

    // Starts the engine on the data location and its pump; false when the
    // engine did not start (it has told the user why).
    bool Start(std::shared_ptr<ravik::FolderItem> const& dataLocation);
    // Stops the engine; a second call does nothing.
    void Stop();
    bool Running() const { return running_; }

    using RI20::QVSys::SendMessage;
    // Hands the message to the engine, registers the handler (when there is
    // one) under the message's new id and records the message as sent.
    // An exception of the engine send leaves before anything is registered.
    std::uint32_t SendMessage(std::shared_ptr<RI20::Message> const& msg,
                              std::shared_ptr<MessageHandler> const& handler);
    // The same for a piece of a transfer whose handler reads its answer and
    // changes nothing in it: the answer's record is made once the next
    // piece has left rather than on its way (see messageRecorded).
    std::uint32_t SendPiece(std::shared_ptr<RI20::Message> const& msg,
                            std::shared_ptr<MessageHandler> const& handler);

    // The engine's events.
    void Event_MessageReceived(std::shared_ptr<RI20::Message> const& qvm);
    void Event_PluginLog(QString const& dat);
    void Event_StreamData(QString const& idf, QString const& dat);
    void Event_CodeExecuted() {}
    void Event_CodeFinished(std::uint16_t resultNum, std::shared_ptr<RI20::Value> const& result);
    void Event_USBLog(QString const& device, QString const& dat);
    // A driver of this desktop's engine has fresh variables: the main
    // window shows its link's state.
    void Event_DriverUpdated(QString const& driver);
    // The windows' handlers of a local user switch, once the new engine
    // runs.
    static void EngineReplaced();

    // The reply registry: message id to the handler that asked.
    std::map<std::uint32_t, std::weak_ptr<MessageHandler>> HandlerDict;

    // Hands the result of the asynchronous run with that number to the
    // waiter once, when it is finished; the result still goes to the log.
    using ResultWaiter = std::function<void(std::shared_ptr<RI20::Value> const& result)>;
    void AwaitResult(std::uint16_t resultNum, ResultWaiter waiter);

protected:
    // The one place a message is handed to the engine: it gives the message
    // a new id, runs its send script and passes it to the gates.
    virtual std::uint32_t sendToEngine(std::shared_ptr<RI20::Message> const& msg);

private:
    // SendMessage and SendPiece: a piece is announced once it has left.
    std::uint32_t send(std::shared_ptr<RI20::Message> const& msg, std::shared_ptr<MessageHandler> const& handler,
                       bool piece);
    void trimHandlers();
    // Whether the id is that of a piece whose answer is still awaited; the
    // id is forgotten as the answer comes (a second answer is recorded on
    // its way, as any other message is).
    bool takePieceAnswer(std::uint32_t id);
    // Raises the held answer's record, when one is held.
    void recordHeld();
    // The handler, while it is still there and, when it is a window, open.
    std::shared_ptr<MessageHandler> liveHandler(std::weak_ptr<MessageHandler> const& entry);

    std::map<std::uint16_t, ResultWaiter> resultWaiters_;

    bool started_ = false;
    bool running_ = false;
    bool stopped_ = false;
    // Registry size after the last trim; the next trim waits until it has
    // doubled, so trimming stays linear in the number of sends.
    std::size_t trimmedSize_ = 0;
    // The ids of pieces sent whose answers may still come, the newest last;
    // only a few are kept (a transfer has one piece out at a time).
    std::vector<std::uint32_t> pieceIds_;
    // The answer to a piece whose record waits for its handler's next
    // message.
    std::shared_ptr<RI20::Message> heldRecord_;
    // The handler liveHandler looked at last, and the window it is (null
    // for a handler that is no window).
    std::weak_ptr<MessageHandler> lastHandler_;
    MessageHandler const* lastHandlerObject_ = nullptr;
    ravik::DesktopWindow const* lastHandlerWindow_ = nullptr;
};

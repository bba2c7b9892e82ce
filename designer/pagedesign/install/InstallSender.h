#pragma once

#include "designer/core/MessageHandler.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ravik {
class Timer;
}

// The messages that install a design on a device, sent strictly one at a
// time: the next leaves when the device has answered the one before. A
// message carrying a payload ("transferData", a picture or a font) sends it
// in pieces of Ctrl_Display::ChunkBytes, each piece as a further message
// after the device took the one before.
//
// Only the reply to the message sent last moves the install on (matched by
// message id); an answer that does not come within TimeoutMs stops the
// install with a message naming what was sent. A running install refuses a
// new one. The progress window counts the messages and the payload's bytes,
// and its Cancel stops the install with nothing further sent.
class InstallSender {
public:
    // `handler` is the window that sends the messages and receives their
    // replies (it hands them to Reply and ErrorReply).
    explicit InstallSender(std::function<std::shared_ptr<MessageHandler>()> handler);
    ~InstallSender();

    static inline int TimeoutMs = 30000;

    // Drops every queued message and the payload left from a stopped
    // install. Refused (false, the user told) while an install runs.
    bool Renew();
    // Adds the message at the end unless a queued one has equal "name",
    // "cmd" and "driver"; that one keeps its place and content.
    void Add(std::shared_ptr<RI20::Message> const& message);
    std::vector<std::shared_ptr<RI20::Message>>& Messages() { return messages_; }

    // Sends the front message and opens the progress window titled for
    // `target`. An empty queue sends nothing. A front message without a
    // receiver (the device not in the engine's tree) shows
    // "<installDevice> not online. Try scanning." and stays queued.
    void Start(QString const& target, QString const& installDevice);

    // The replies the window received. Each answers whether the reply was
    // the one the install waits for.
    bool Reply(RI20::Message& reply);
    bool ErrorReply(RI20::Message& reply);

    bool Running() const { return sentId_ != 0; }
    // Whether the install was started and ran to its end (for tests and
    // the window's enabling).
    bool Completed() const { return completed_; }

    // The payload not sent yet, and the device its pieces go to.
    QByteArray transferData;
    QString transferDevice;

private:
    void sendFront(bool first);
    void sendPiece(RI20::Message& reply, bool font);
    // A piece without its data, its entries taken from the reply.
    std::shared_ptr<RI20::Message> pieceFor(RI20::Message& reply, bool font) const;
    void send(std::shared_ptr<RI20::Message> const& message);
    void cut(RI20::Message& message);
    void stop(QString const& text);
    void finish(bool closeWindow = true);
    void armTimer(std::int64_t milliseconds);
    void timerFired();
    void timedOut();
    QString sentWhat() const;

    std::function<std::shared_ptr<MessageHandler>()> handler_;
    std::vector<std::shared_ptr<RI20::Message>> messages_;
    std::shared_ptr<ravik::Timer> timer_;
    // The time-out timer is armed once and, when it fires, armed again for
    // what is left of the time since the last send: a message a few hundred
    // microseconds long does not restart a timer each.
    bool timerArmed_ = false;
    QElapsedTimer sentAt_;
    std::uint32_t sentId_ = 0;
    // The message sent last; what it installs is named from it only when a
    // text needs it, not at every send.
    std::shared_ptr<RI20::Message> sent_;
    std::int64_t sentCount_ = 0;
    // The length of the payload under way.
    std::int64_t transferSize_ = 0;
    // The entries every further piece of that payload carries.
    std::shared_ptr<RI20::Message> pieceTemplate_;
    bool completed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

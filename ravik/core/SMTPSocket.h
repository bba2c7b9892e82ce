#pragma once

#include "ravik/core/EmailMessage.h"
#include "ravik/core/Event.h"

#include <QObject>
#include <QString>

#include <memory>
#include <thread>
#include <vector>

namespace ravik {

// The framework's SMTP client socket: a server, a port, an account and a
// queue of messages. SendMail delivers the queue in the background through
// the program's mail transport (ProgramServices), each message to each
// recipient over a connection of its own with STARTTLS and the server's
// certificate verified against the program's trusted authorities; every
// step of a delivery waits a bounded time. The outcome
// comes back on the thread that called SendMail, from its event loop:
// MailSent when every message went, else Error with the first reason.
class SMTPSocket {
public:
    SMTPSocket();
    // Waits for a delivery under way.
    ~SMTPSocket();
    SMTPSocket(SMTPSocket const&) = delete;
    SMTPSocket& operator=(SMTPSocket const&) = delete;

    QString Address;
    int Port = 25;
    QString Username;
    QString Password;
    std::vector<std::shared_ptr<EmailMessage>> Messages;

    // Starts delivering the queued messages and empties the queue; nothing
    // happens while a delivery is under way.
    void SendMail();
    bool IsSending() const { return sending_; }

    Event<void()> MailSent;
    Event<void(QString const& reason)> Error;

private:
    void finished(QString const& failure);

    std::unique_ptr<QObject> context_;
    std::thread worker_;
    bool sending_ = false;
};

} // namespace ravik

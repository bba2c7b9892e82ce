/*
 * Turns the message queue into a flat list of mails and delivers them one after another on a
 * worker thread. The worker gets copies of the account and the mails, so the public fields may
 * change meanwhile. Its outcome is queued to context_, which lives on the thread that made the
 * socket, and finished raises the event there.
 */
#include "ravik/core/SMTPSocket.h"

#include "ravik/core/ProgramServices.h"

#include <QMetaObject>

namespace ravik {

namespace {

// A header text on one line: line breaks would start headers of their own.
QString oneLine(QString const& text)
{
    QString line = text;
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    return line;
}

} // namespace

SMTPSocket::SMTPSocket()
    : context_(std::make_unique<QObject>())
{
}

SMTPSocket::~SMTPSocket()
{
    if (worker_.joinable())
        worker_.join();
}

void SMTPSocket::SendMail()
{
    if (sending_)
        return;
    // A worker that has posted its result stays joinable until joined, and assigning a new thread
    // to a joinable std::thread would end the program.
    if (worker_.joinable())
        worker_.join();
    std::shared_ptr<ProgramServices const> const transport = CurrentProgramServices();
    ProgramServices::MailAccount const account{oneLine(Username), Password, oneLine(Address), Port};
    std::vector<ProgramServices::Mail> mails;
    QString failure;
    for (auto const& message : Messages) {
        if (!message)
            continue;
        for (QString const& recipient : message->Recipients()) {
            ProgramServices::Mail mail{oneLine(message->Subject), message->BodyPlainText, oneLine(recipient)};
            if (transport && !transport->PlainMailAddress(mail.address))
                failure = QStringLiteral("Invalid mail address ") + recipient;
            // One mail per message and recipient: two messages with three recipients each give
            // six.
            mails.push_back(std::move(mail));
        }
    }
    Messages.clear();
    sending_ = true;
    if (!transport)
        failure = QStringLiteral("No mail transport");
    // One refused address stops the whole batch before anything is sent, though the queue is
    // already empty by then.
    if (!failure.isEmpty() || mails.empty()) {
        QString const reason = failure.isEmpty() ? QStringLiteral("No message to send") : failure;
        // Queued, so that Error is not raised while SendMail is still running.
        QMetaObject::invokeMethod(context_.get(), [this, reason] { finished(reason); }, Qt::QueuedConnection);
        return;
    }
    QObject* const context = context_.get();
    worker_ = std::thread([this, context, transport, account, mails = std::move(mails)] {
        QString failure;
        for (ProgramServices::Mail const& mail : mails) {
            failure = transport->DeliverMail(mail, account);
            if (!failure.isEmpty())
                break;
        }
        // Runs on the caller's thread; the destructor joins this thread
        // first, so the object is still there.
        QMetaObject::invokeMethod(context, [this, failure] { finished(failure); }, Qt::QueuedConnection);
    });
}

void SMTPSocket::finished(QString const& failure)
{
    // Cleared before the events, so that a handler can call SendMail again.
    sending_ = false;
    if (failure.isEmpty())
        MailSent.Raise();
    else
        Error.Raise(failure);
}

} // namespace ravik

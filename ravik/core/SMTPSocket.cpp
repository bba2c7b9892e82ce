#include "ravik/core/SMTPSocket.h"

#include "engine/drivers/services/SMTPClient.h"

#include <QMetaObject>

namespace ravik {

namespace {

// A header text on one line: line breaks would start headers of their own.
std::string oneLine(QString const& text)
{
    QString line = text;
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    return line.toStdString();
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
    if (worker_.joinable())
        worker_.join();
    SMTPClient::Account const account{oneLine(Username), Password.toStdString(), oneLine(Address),
                                      std::to_string(Port)};
    std::vector<EmailData> mails;
    QString failure;
    for (auto const& message : Messages) {
        if (!message)
            continue;
        for (QString const& recipient : message->Recipients()) {
            EmailData mail{oneLine(message->Subject), message->BodyPlainText.toStdString(), oneLine(recipient)};
            if (!SMTPClient::plainMailAddress(mail.address))
                failure = QStringLiteral("Invalid mail address ") + recipient;
            mails.push_back(std::move(mail));
        }
    }
    Messages.clear();
    sending_ = true;
    if (!failure.isEmpty() || mails.empty()) {
        QString const reason = failure.isEmpty() ? QStringLiteral("No message to send") : failure;
        QMetaObject::invokeMethod(context_.get(), [this, reason] { finished(reason); }, Qt::QueuedConnection);
        return;
    }
    QObject* const context = context_.get();
    worker_ = std::thread([this, context, account, mails = std::move(mails)] {
        std::string reason;
        for (EmailData const& mail : mails) {
            reason = SMTPClient::deliver(mail, std::string(), account);
            if (!reason.empty())
                break;
        }
        QString const failure = QString::fromStdString(reason);
        // Runs on the caller's thread; the destructor joins this thread
        // first, so the object is still there.
        QMetaObject::invokeMethod(context, [this, failure] { finished(failure); }, Qt::QueuedConnection);
    });
}

void SMTPSocket::finished(QString const& failure)
{
    sending_ = false;
    if (failure.isEmpty())
        MailSent.Raise();
    else
        Error.Raise(failure);
}

} // namespace ravik

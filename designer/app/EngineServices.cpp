/*
 * Passes the framework's requests for the trust file and for mail on to the engine's static
 * functions, converting QString to std::string and back and keeping no state of its own.
 */
#include "designer/app/EngineServices.h"

#include "engine/drivers/services/SMTPClient.h"
#include "engine/io/IOSocket.h"

QString EngineServices::TrustFile() const
{
    return QString::fromStdString(qv2core::IOSocket::trustFile());
}

bool EngineServices::PlainMailAddress(QString const& address) const
{
    return SMTPClient::plainMailAddress(address.toStdString());
}

QString EngineServices::DeliverMail(Mail const& mail, MailAccount const& account) const
{
    // Filled by position, so the order must match the fields of Account; the port goes over as
    // decimal text.
    SMTPClient::Account const engineAccount{account.userName.toStdString(), account.password.toStdString(),
                                            account.server.toStdString(), std::to_string(account.port)};
    EmailData const engineMail{mail.subject.toStdString(), mail.body.toStdString(), mail.address.toStdString()};
    return QString::fromStdString(SMTPClient::deliver(engineMail, std::string(), engineAccount));
}

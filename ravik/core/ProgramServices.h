#pragma once

#include <QString>

#include <memory>

namespace ravik {

// What the framework takes from the program that runs it: the authorities
// its TLS connections trust, and the transport that delivers mail. The
// program hands them in at start; until it does, TLS trusts no authority
// and no mail is delivered.
class ProgramServices {
public:
    struct Mail {
        QString subject;
        QString body;
        QString address;
    };
    // The account a mail goes out with; its user name is also the sender's
    // address.
    struct MailAccount {
        QString userName;
        QString password;
        QString server;
        int port = 25;
    };

    virtual ~ProgramServices() = default;

    // The PEM file of the trusted certificate authorities; read anew for
    // each connection, so a changed setting holds at once.
    virtual QString TrustFile() const = 0;
    // Whether the transport takes the address as it stands.
    virtual bool PlainMailAddress(QString const& address) const = 0;
    // Delivers one mail over its own connection, STARTTLS with the server
    // verified against TrustFile, and waits for the outcome: the empty text
    // when it went, else the reason. Called on a worker thread.
    virtual QString DeliverMail(Mail const& mail, MailAccount const& account) const = 0;
};

// The program's services; set once at start, before any window opens.
void SetProgramServices(std::shared_ptr<ProgramServices const> services);
// The services handed in, or nullptr.
std::shared_ptr<ProgramServices const> CurrentProgramServices();

} // namespace ravik

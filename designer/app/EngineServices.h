#pragma once

#include "ravik/core/ProgramServices.h"

// The engine's TLS trust and mail client, as the framework takes them: the
// CA bundle the engine's connections are verified against, and the engine's
// SMTP delivery.
class EngineServices : public ravik::ProgramServices {
public:
    QString TrustFile() const override;
    bool PlainMailAddress(QString const& address) const override;
    QString DeliverMail(Mail const& mail, MailAccount const& account) const override;
};

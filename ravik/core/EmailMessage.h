#pragma once

#include <QString>
#include <QStringList>

namespace ravik {

// The framework's e-mail message: a plain-text mail for SMTPSocket.
class EmailMessage {
public:
    QString Subject;
    QString FromAddress;
    QString BodyPlainText;

    void AddRecipient(QString const& address) { recipients_.append(address); }
    QStringList const& Recipients() const { return recipients_; }

private:
    QStringList recipients_;
};

} // namespace ravik

#pragma once

#include "engine/system/Driver.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// One queued mail.
struct EmailData {
    std::string subject;
    std::string message;
    std::string address;
};

// The mail driver: scripts queue short plain-text mails with sendEmail; a
// worker thread delivers them one at a time, each over its own connection
// to the configured server: greeting, EHLO, STARTTLS, TLS 1.2 with the
// server's certificate verified, EHLO again, AUTH LOGIN, one sender, one
// recipient, the message. Every step waits at most StepTimeoutMs. The outcome
// of the last delivery reaches scripts as ":var.lastResult" (OK or an error
// value with the reason) through update, which the pump runs.
class SMTPClient : public virtual qv2core::Driver {
public:
    SMTPClient() = default;
    ~SMTPClient() override;

    std::string Idf() const override { return "smtpclient"; }
    void init(qv2core::IOCon* con) override;
    qv2core::PNewValue enable() override;
    qv2core::PNewValue disable() override;
    qv2core::PNewValue update(qv2core::PNewValue& params) override;

    // Queues a mail; an error value, and nothing queued, when the address is
    // no plain mail address or the account is not set.
    virtual qv2core::PNewValue sendEmail(qv2core::PNewValue& params);
    virtual qv2core::PNewValue setSendFromName(qv2core::PNewValue& params);

    static constexpr unsigned StepTimeoutMs = 5000;
    static constexpr char const* HelloName = "ESP32";

    // The DATA part of a mail, header block to the closing ".": line ends
    // become CRLF, lines longer than the limit of the protocol are wrapped
    // and every line that begins with "." gets one more.
    static std::string mailData(std::string const& from, std::string const& subject, std::string const& to,
                                std::string const& message);
    // The From header's value: the address alone, or the display name quoted
    // in front of it.
    static std::string fromHeader(std::string const& name, std::string const& address);
    // An address that can stand between "<" and ">" of a command and in a
    // header: local part, "@", domain; no blanks, controls or delimiters.
    static bool plainMailAddress(std::string_view address);

    // The account a mail is delivered with: the user name is also the
    // sender's address.
    struct Account {
        std::string userName;
        std::string password;
        std::string mailServer;
        std::string portNum;
    };
    // Delivers one mail over its own connection, blocking; the empty text on
    // success, else the reason. `sender` is the display name in From.
    static std::string deliver(EmailData const& mail, std::string const& sender, Account const& account);

private:
    void smtp_client_task();
    void stopWorker();
    // The settings as read now, secrets included.
    Account currentAccount();

    std::deque<std::unique_ptr<EmailData>> mailQueue;
    std::atomic<bool> running{true};
    // Guards mailQueue, account, senderName and outcome.
    std::mutex queueMutex;
    std::condition_variable queueSignal;
    // Taken at enable, so a delivery in progress keeps the one it began with.
    Account account;
    std::string senderName;
    std::thread worker;
    // The outcome of the last delivery until update publishes it; guarded
    // by queueMutex.
    std::optional<std::string> outcome;
};

#include "engine/drivers/services/SMTPClient.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/drivers/services/SmtpReply.h"
#include "engine/io/IOSocket.h"
#include "engine/system/System.h"
#include "engine/value/Base64.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"

#include <algorithm>
#include <charconv>
#include <iostream>

using namespace qv2core;

namespace {

// The longest line the protocol carries, without its CRLF.
constexpr std::size_t MaxMailLine = 998;

std::string mailParam(PNewValue& params, char const* key)
{
    PNewValue value = params[key];
    return value.Type() == V_NONE ? std::string() : static_cast<std::string>(value);
}

std::string withoutLineBreaks(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

// One exchange of the delivery over one connection.
class SmtpSession {
public:
    explicit SmtpSession(IOSocket& socket) : socket(socket) {}

    // Sends `line` (unless empty) and reads the reply; its code, or 0 when
    // the connection failed, the reply did not come in time or was no reply.
    int exchange(std::string const& line)
    {
        if (!line.empty() && socket.write(line, static_cast<int>(SMTPClient::StepTimeoutMs)) != line.size())
            return 0;
        SmtpReplyReader reader;
        while (reader.current() == SmtpReplyReader::State::More) {
            std::string received;
            if (!socket.read(received, "\n", SMTPClient::StepTimeoutMs))
                return 0;
            reader.addLine(received);
        }
        return reader.code();
    }

private:
    IOSocket& socket;
};

} // namespace

SMTPClient::~SMTPClient()
{
    stopWorker();
}

void SMTPClient::init(IOCon* con)
{
    if (initDone)
        return;
    Driver::init(con);
    if (!con) {
        PNewValue cfg = member("cfg");
        cfg["userName"] = "";
        cfg["password"] = "";
        cfg["mailServer"] = "";
        cfg["portNum"] = "587";
    }
    auto me = std::dynamic_pointer_cast<SMTPClient>(self());
    using F = ObjFunction2<SMTPClient>;
    F::Create(&SMTPClient::sendEmail, me, "address,subject,message", "sendEmail");
    F::Create(&SMTPClient::setSendFromName, me, "name", "changeSentFromName");
}

SMTPClient::Account SMTPClient::currentAccount()
{
    PNewValue cfg = member("cfg");
    auto text = [&cfg](char const* key) {
        return cfg.contains(key) && cfg[key].Type() != V_NONE ? static_cast<std::string>(cfg[key]) : std::string();
    };
    return Account{text("userName"), secretSetting("password"), text("mailServer"), text("portNum")};
}

PNewValue SMTPClient::enable()
{
    Account taken = currentAccount();
    {
        std::lock_guard guard(queueMutex);
        account = std::move(taken);
    }
    PNewValue result = Driver::enable();
    if (result != Error::OK)
        return result;
    if (!worker.joinable()) {
        running = true;
        worker = std::thread(&SMTPClient::smtp_client_task, this);
    }
    return Error::OK;
}

PNewValue SMTPClient::disable()
{
    stopWorker();
    Driver::disable();
    return Error::OK;
}

void SMTPClient::stopWorker()
{
    {
        std::lock_guard guard(queueMutex);
        running = false;
    }
    queueSignal.notify_all();
    if (worker.joinable())
        worker.join();
}

PNewValue SMTPClient::update(PNewValue& params)
{
    std::optional<std::string> last;
    {
        std::lock_guard guard(queueMutex);
        last.swap(outcome);
    }
    if (last)
        member("var")["lastResult"] = last->empty() ? Error::OK : errorValue(*last);
    return Driver::update(params);
}

PNewValue SMTPClient::sendEmail(PNewValue& params)
{
    auto mail = std::make_unique<EmailData>();
    mail->subject = withoutLineBreaks(mailParam(params, "subject"));
    mail->message = mailParam(params, "message");
    mail->address = withoutLineBreaks(mailParam(params, "address"));
    if (!plainMailAddress(mail->address))
        return errorValue("Invalid mail address");
    Account now = currentAccount();
    if (now.userName.empty() || now.password.empty() || now.mailServer.empty())
        return errorValue("Mail account not set");
    if (debugLog) {
        debugLine("EMAIL ADDED:");
        debugLine(mail->subject + " " + mail->message + " " + mail->address);
    }
    {
        std::lock_guard guard(queueMutex);
        mailQueue.push_back(std::move(mail));
    }
    queueSignal.notify_one();
    return Error::OK;
}

PNewValue SMTPClient::setSendFromName(PNewValue& params)
{
    std::lock_guard guard(queueMutex);
    senderName = withoutLineBreaks(mailParam(params, "name"));
    return Error::OK;
}

void SMTPClient::smtp_client_task()
{
    for (;;) {
        std::unique_ptr<EmailData> mail;
        std::string sender;
        Account delivering;
        {
            std::unique_lock guard(queueMutex);
            queueSignal.wait(guard, [this] { return !running || !mailQueue.empty(); });
            if (!running)
                return;
            debugLine("FOUND EMAIL IN QUEUE");
            mail = std::move(mailQueue.front());
            mailQueue.pop_front();
            sender = senderName;
            delivering = account;
        }
        std::string failure = deliver(*mail, sender, delivering);
        if (failure.empty())
            std::cerr << "Email sent!\n";
        else
            std::cerr << "Email send failed: " << failure << "\n";
        {
            std::lock_guard guard(queueMutex);
            outcome = failure;
        }
        if (System::sys)
            if (std::shared_ptr<Driver> me = self())
                System::sys->driverNeedUpdate(me);
    }
}

std::string SMTPClient::deliver(EmailData const& mail, std::string const& sender, Account const& account)
{
    if (account.userName.empty() || account.password.empty() || account.mailServer.empty())
        return "Mail account not set";
    if (!plainMailAddress(account.userName))
        return "Invalid sender address";
    unsigned port = 0;
    auto [end, error] =
        std::from_chars(account.portNum.data(), account.portNum.data() + account.portNum.size(), port);
    if (error != std::errc() || end != account.portNum.data() + account.portNum.size() || port == 0 || port > 65535)
        return "Invalid port " + account.portNum;

    debugLine("Connecting to " + account.mailServer + ":" + account.portNum);
    IOSocket socket = IOSocket::connectTCP(account.mailServer, port, StepTimeoutMs);
    if (socket.fd() < 0)
        return "Could not connect to " + account.mailServer;
    SmtpSession session(socket);
    std::string hello = std::string("EHLO ") + HelloName + "\r\n";
    struct Step {
        std::string line;
        int low;
        int high;
        char const* failure;
    };
    auto run = [&session](Step const& step) -> std::string {
        int code = session.exchange(step.line);
        if (code >= step.low && code <= step.high)
            return {};
        return std::string(step.failure) + (code == 0 ? std::string(": no reply") : ": " + std::to_string(code));
    };
    for (Step const& step : {Step{"", 200, 299, "NO GREETING"}, Step{hello, 200, 299, "COULDNT EHLO"},
                             Step{"STARTTLS\r\n", 200, 299, "COULDNT STARTTLS"}}) {
        if (std::string failure = run(step); !failure.empty())
            return failure;
    }
    debugLine("Starting communication");
    if (!socket.startTLS(account.mailServer, StepTimeoutMs)) {
        debugLine("handshake failed");
        return "TLS handshake failed";
    }
    debugLine("Authenticating user");
    std::string from = fromHeader(sender, account.userName);
    Step const secure[] = {
        {hello, 200, 299, "COULDNT EHLO"},
        {"AUTH LOGIN\r\n", 200, 399, "COULDNT AUTHENTICATE USER"},
        {base64_encode(account.userName) + "\r\n", 300, 399, "COULDNT AUTHENTICATE USER"},
        {base64_encode(account.password) + "\r\n", 200, 399, "COULDNT AUTHENTICATE USER"},
        {"MAIL FROM:<" + account.userName + ">\r\n", 200, 299, "COULDNT MAIL FROM"},
        {"RCPT TO:<" + mail.address + ">\r\n", 200, 299, "COULDNT RCPT TO"},
        {"DATA\r\n", 300, 399, "COULDNT DATA"},
        {mailData(from, mail.subject, mail.address, mail.message), 200, 299, "COULDNT SEND DATA"},
    };
    for (Step const& step : secure) {
        if (std::string failure = run(step); !failure.empty()) {
            socket.close(false);
            return failure;
        }
    }
    session.exchange("QUIT\r\n");
    socket.close(false);
    return {};
}

std::string SMTPClient::fromHeader(std::string const& name, std::string const& address)
{
    if (name.empty())
        return address;
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\" <" + address + ">";
}

bool SMTPClient::plainMailAddress(std::string_view address)
{
    std::size_t at = address.rfind('@');
    if (address.size() > 254 || at == std::string_view::npos || at == 0 || at + 1 == address.size())
        return false;
    return std::none_of(address.begin(), address.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f || std::string_view("<>()[],;:\"\\").find(c) != std::string_view::npos;
    });
}

std::string SMTPClient::mailData(std::string const& from, std::string const& subject, std::string const& to,
                                 std::string const& message)
{
    std::string data = "From: " + from + "\r\nSubject: " + subject + "\r\nTo: " + to + "\r\n\r\n";
    auto addLine = [&data](std::string_view line) {
        do {
            std::string_view piece = line.substr(0, MaxMailLine);
            line.remove_prefix(piece.size());
            if (!piece.empty() && piece.front() == '.')
                data += '.';
            data.append(piece);
            data += "\r\n";
        } while (!line.empty());
    };
    std::size_t start = 0;
    while (start <= message.size()) {
        std::size_t end = message.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            if (start < message.size())
                addLine(std::string_view(message).substr(start));
            break;
        }
        addLine(std::string_view(message).substr(start, end - start));
        start = end + (message.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return data + ".\r\n";
}

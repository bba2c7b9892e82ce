// The mail socket over the transport the program hands in.

#include "ravik/core/ProgramServices.h"
#include "ravik/core/SMTPSocket.h"
#include "tests/support/Eventually.h"
#include "tests/support/qt/QtTest.h"

#include <mutex>
#include <vector>

using ravik::ProgramServices;

namespace {

// A transport that keeps what it is given and refuses the addresses and
// mails it is told to.
class NotingTransport : public ProgramServices {
public:
    QString TrustFile() const override { return QString(); }
    bool PlainMailAddress(QString const& address) const override { return !address.contains(QLatin1Char(' ')); }
    QString DeliverMail(Mail const& mail, MailAccount const& account) const override
    {
        // The test takes this same mutex before it looks at the list, so it never reads delivered
        // while a mail is being appended.
        std::lock_guard<std::mutex> const lock(mutex);
        // Noted before the refusal is decided, so a refused mail is in the list as well.
        delivered.push_back({mail, account});
        // An empty text stands for success; any other text is the reason the socket is expected to
        // hand on through its Error event.
        return mail.address == refusedAddress ? QStringLiteral("550 no such user") : QString();
    }

    struct Delivery {
        Mail mail;
        MailAccount account;
    };
    QString refusedAddress;
    // Mutable, like the list below, because DeliverMail is const and still has to lock and record.
    mutable std::mutex mutex;
    mutable std::vector<Delivery> delivered;
};

// A socket whose outcome is kept.
struct WatchedSocket {
    WatchedSocket()
    {
        // The line break at the end is on purpose: the account that reaches the transport is
        // expected to name the server without it.
        socket.Address = QStringLiteral("mail.example.test\r\n");
        socket.Port = 587;
        socket.Username = QStringLiteral("crash@example.test");
        socket.Password = QStringLiteral("s3cret");
        // Both handlers write to the same string through this, so send() has one thing to wait
        // for, and the object must stay where it was built.
        socket.MailSent.AddHandler([this] { outcome = QStringLiteral("sent"); });
        socket.Error.AddHandler([this](QString const& reason) { outcome = reason; });
    }
    void queue(QStringList const& recipients)
    {
        auto message = std::make_shared<ravik::EmailMessage>();
        // The break in the subject would start a second header line if it went out as it stands.
        // In the body a break is ordinary text and has to survive.
        message->Subject = QStringLiteral("Crash\nBcc: everyone@example.test");
        message->BodyPlainText = QStringLiteral("line one\nline two");
        for (QString const& recipient : recipients)
            message->AddRecipient(recipient);
        socket.Messages.push_back(message);
    }
    QString send()
    {
        socket.SendMail();
        // The outcome arrives through the event loop, so each look flushes events first. The
        // string is not cleared beforehand: a second send() on the same object would return the
        // first result.
        EXPECT_TRUE(qvtest::eventually([this] {
            qvtest::flushEvents();
            return !outcome.isEmpty();
        }));
        return outcome;
    }

    ravik::SMTPSocket socket;
    QString outcome;
};

} // namespace

class SMTPSocketTest : public qvtest::QtTest {
protected:
    // The transport is set for the whole process. Taking it away here keeps the test that expects
    // none independent of the order in which tests run.
    ~SMTPSocketTest() override { ravik::SetProgramServices(nullptr); }
};

TEST_F(SMTPSocketTest, WithoutATransportNothingIsSentAndTheReasonIsSaid)
{
    WatchedSocket watched;
    watched.queue({QStringLiteral("dev@example.test")});
    EXPECT_EQ(watched.send(), "No mail transport");
    // A failed send empties the queue too.
    EXPECT_TRUE(watched.socket.Messages.empty());
}

TEST_F(SMTPSocketTest, EachRecipientGoesThroughTheTransportWithHeadersOnOneLineUntilTheFirstRefusal)
{
    auto transport = std::make_shared<NotingTransport>();
    transport->refusedAddress = QStringLiteral("gone@example.test");
    ravik::SetProgramServices(transport);

    WatchedSocket watched;
    // The second address carries a line break that refusedAddress lacks, so the refusal only
    // happens if the socket removes it. The third address must not be reached: of three
    // recipients, two are noted.
    watched.queue({QStringLiteral("dev@example.test"), QStringLiteral("gone@example.test\n"),
                   QStringLiteral("never@example.test")});
    EXPECT_EQ(watched.send(), "550 no such user");

    std::lock_guard<std::mutex> const lock(transport->mutex);
    ASSERT_EQ(transport->delivered.size(), 2u);
    for (NotingTransport::Delivery const& delivery : transport->delivered) {
        EXPECT_EQ(delivery.mail.subject, "CrashBcc: everyone@example.test");
        EXPECT_EQ(delivery.mail.body, "line one\nline two");
        EXPECT_EQ(delivery.account.server, "mail.example.test");
        EXPECT_EQ(delivery.account.port, 587);
        EXPECT_EQ(delivery.account.userName, "crash@example.test");
        EXPECT_EQ(delivery.account.password, "s3cret");
    }
    EXPECT_EQ(transport->delivered[0].mail.address, "dev@example.test");
    EXPECT_EQ(transport->delivered[1].mail.address, "gone@example.test");
}

TEST_F(SMTPSocketTest, AnAddressTheTransportDoesNotTakeStopsTheWholeQueue)
{
    auto transport = std::make_shared<NotingTransport>();
    ravik::SetProgramServices(transport);

    WatchedSocket watched;
    // The good address comes first, yet nothing may be delivered: the addresses are checked before
    // the first mail goes out, not one by one along the way.
    watched.queue({QStringLiteral("dev@example.test"), QStringLiteral("not an address")});
    EXPECT_EQ(watched.send(), "Invalid mail address not an address");
    std::lock_guard<std::mutex> const lock(transport->mutex);
    EXPECT_TRUE(transport->delivered.empty());
}

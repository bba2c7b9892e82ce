// The mail driver end to end against a local SMTP server with STARTTLS.
#include "engine/drivers/services/SMTPClient.h"
#include "engine/value/Error.h"
#include "tests/support/ServiceFake.h"
#include "tests/support/Eventually.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace qv2core;
using namespace qvtest;

namespace {

// A test engine with a mail driver "mail" whose account points at `fake`.
struct MailWorld {
    MailWorld(unsigned port, std::string const& password)
    {
        mail = engine.addDriver<SMTPClient>("mail");
        PNewValue cfg = mail->member("cfg");
        cfg["userName"] = "anna@example.test";
        cfg["password"] = password;
        cfg["mailServer"] = "localhost";
        // The port is passed as text because this driver keeps `portNum` as a string, unlike the
        // numeric ports of the cloud and gateway drivers.
        cfg["portNum"] = std::to_string(port);
    }
    // Stops the driver while the engine it belongs to still exists.
    ~MailWorld() { mail->disable(); }

    PNewValue send(std::string const& address, std::string const& subject, std::string const& message)
    {
        return callMethod(*mail, "sendEmail", {PNewValue(address), PNewValue(subject), PNewValue(message)});
    }
    // The next outcome that update publishes in ":var.lastResult".
    PNewValue nextResult()
    {
        // Cleared first, so that the outcome of an earlier mail is not taken for the new one.
        mail->member("var")["lastResult"] = PNewValue();
        PNewValue none;
        // Delivery runs apart from the test, and an outcome shows up only when `update` publishes
        // it, so each round calls `update` before it looks. After 20 seconds without one the
        // result is an empty value, which fails the callers' checks.
        bool arrived = eventually(
            [&] {
                mail->update(none);
                return mail->member("var")["lastResult"].Type() != V_NONE;
            },
            std::chrono::seconds(20));
        // Cloned because the next call overwrites `lastResult` in the driver's own map.
        return arrived ? mail->member("var")["lastResult"].clone() : PNewValue();
    }

    TestEngine engine;
    std::shared_ptr<SMTPClient> mail;
};

// The body of a logged mail with dot-stuffing undone, and its header block.
std::string mailBodyOf(std::string const& data, std::string& head)
{
    // The first blank line parts header from body. The header block is cut before it, without its
    // last line break, and the body starts four characters later.
    std::size_t split = data.find("\r\n\r\n");
    head = data.substr(0, split);
    std::string body;
    for (std::size_t start = split + 4; start < data.size();) {
        std::size_t end = data.find("\r\n", start);
        std::string line = data.substr(start, end - start);
        // SMTP doubles a dot at the start of a line, so that a lone dot can mark the end of the
        // mail. A body line `..two` travels as `...two` and loses one dot here.
        if (!line.empty() && line[0] == '.')
            line.erase(0, 1);
        body += line + "\n";
        start = end + 2;
    }
    return body;
}

TEST(MailDriver, DeliversOverStartTlsWithHelloAgainAndTheWholeBody)
{
    TrustedTestCA trust;
    ServiceFake server(trust.ca, "smtp", true, {"--password", "s3cret"});
    ASSERT_TRUE(server.listening);
    MailWorld world(server.port, "s3cret");

    // Queued while the driver is off, delivered once it is on.
    std::string longLine(2500, 'x');
    // The text mixes the line breaks `\n`, `\r\n` and a bare `\r`. It also has a lone dot, which
    // would end the mail early if sent as it is, and a line far longer than SMTP allows.
    std::string message = "first\n.\n..two\r\n" + longLine + "\rlast";
    // OK only means that the mail was accepted into the queue. How the delivery went is learned
    // from `nextResult`.
    ASSERT_EQ(world.send("bob@example.test", "Hello\r\nBcc: eve@example.test", message), Error::OK);
    ASSERT_EQ(world.mail->enable(), Error::OK);
    EXPECT_EQ(world.nextResult(), Error::OK);
    PNewValue name(V_MAP);
    // Quotes inside the name must arrive escaped with backslashes, or they would end the quoted
    // display name early.
    name["name"] = "Anna \"A\"";
    world.mail->setSendFromName(name);
    ASSERT_EQ(world.send("carl@example.test", "Second", "short"), Error::OK);
    EXPECT_EQ(world.nextResult(), Error::OK);

    std::vector<std::string> mails = server.entries();
    ASSERT_EQ(mails.size(), 2u);
    // What the server said before the TLS handshake no longer counts after STARTTLS, so the client
    // has to greet it a second time.
    EXPECT_EQ(ServiceFake::field(mails[0], "ehloAfterTls"), "true");
    EXPECT_EQ(ServiceFake::field(mails[0], "user"), "anna@example.test");
    EXPECT_EQ(ServiceFake::field(mails[0], "password"), "s3cret");
    EXPECT_EQ(ServiceFake::field(mails[0], "from"), "MAIL FROM:<anna@example.test>");
    EXPECT_EQ(ServiceFake::field(mails[0], "rcpt"), "RCPT TO:<bob@example.test>");
    std::string data = ServiceFake::field(mails[0], "data");
    std::string head;
    std::string body = mailBodyOf(data, head);
    // The injected header stays inside the subject line.
    EXPECT_EQ(head, "From: anna@example.test\r\nSubject: HelloBcc: eve@example.test\r\nTo: bob@example.test");
    // SMTP allows 998 characters in a line, not counting the line break. The run of 2500 therefore
    // has to arrive in at least three pieces.
    for (std::size_t start = 0, end; (end = data.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 998u);
    // Line breaks are removed before comparing, so the test does not depend on where the long line
    // was split. The lone dot and the two dots of `..two` then run together as `first...two`.
    std::string joined = body;
    std::erase(joined, '\n');
    EXPECT_EQ(joined, "first...two" + longLine + "last");
    // Thirteen characters cover the first three lines: 6 for `first` and its break, 2 for the dot
    // and its break, 5 for `..two`.
    EXPECT_EQ(body.substr(0, 13), "first\n.\n..two");

    std::string secondHead;
    mailBodyOf(ServiceFake::field(mails[1], "data"), secondHead);
    EXPECT_EQ(secondHead.substr(0, secondHead.find("\r\n")), "From: \"Anna \\\"A\\\"\" <anna@example.test>");
}

TEST(MailDriver, RefusedLoginAndUntrustedServerReachScriptsAndTheWorkerGoesOn)
{
    TrustedTestCA trust;
    ServiceFake server(trust.ca, "smtp", true, {"--password", "right"});
    ASSERT_TRUE(server.listening);
    MailWorld world(server.port, "wrong");
    ASSERT_EQ(world.mail->enable(), Error::OK);
    ASSERT_EQ(world.send("bob@example.test", "s", "m"), Error::OK);
    PNewValue refused = world.nextResult();
    EXPECT_EQ(refused.Type(), V_ERROR);
    // 535 is the SMTP reply for failed authentication; the server's code must survive into the
    // text that scripts see.
    EXPECT_NE(text(refused).find("COULDNT AUTHENTICATE USER: 535"), std::string::npos) << text(refused);

    // A certificate of another authority ends the delivery at the handshake.
    IOSocket::setTrustFile(trust.ca.otherCaFile());
    // The driver is not enabled again, so an outcome for this mail also shows that the refused
    // login did not stop the worker.
    ASSERT_EQ(world.send("bob@example.test", "s", "m"), Error::OK);
    PNewValue untrusted = world.nextResult();
    EXPECT_NE(text(untrusted).find("TLS handshake failed"), std::string::npos) << text(untrusted);
    // Neither attempt got as far as handing over a mail.
    EXPECT_TRUE(server.entries().empty());
}

TEST(MailDriver, SilentServerEndsTheDeliveryAfterTheStepTimeOut)
{
    TrustedTestCA trust;
    ServiceFake server(trust.ca, "smtp", true, {"--silent"});
    ASSERT_TRUE(server.listening);
    MailWorld world(server.port, "s3cret");
    ASSERT_EQ(world.mail->enable(), Error::OK);
    ASSERT_EQ(world.send("bob@example.test", "s", "m"), Error::OK);
    // This works only while the driver's time limit for a step is shorter than the 20 seconds that
    // `nextResult` waits.
    PNewValue result = world.nextResult();
    EXPECT_NE(text(result).find("NO GREETING: no reply"), std::string::npos) << text(result);
}

TEST(MailDriver, RefusesAddressesThatAreNoPlainAddressAndAnUnsetAccount)
{
    // The driver is never enabled in this test, so the port is only a filler.
    MailWorld world(25, "s3cret");
    // Besides incomplete addresses, the list has ones where `>` would close the address early and
    // let a second recipient or a parameter into the SMTP command.
    for (char const* address : {"", "bob", "bob@", "@example.test", "bob@example.test>\r\nRCPT TO:<eve@example.test",
                                "bob smith@example.test", "bob@example.test> NOTIFY=NEVER"}) {
        PNewValue result = world.send(address, "s", "m");
        EXPECT_EQ(text(result), "ErrorCode:2(Invalid mail address)") << address;
    }
    // The address is valid now, so the refusal comes from the account alone.
    world.mail->member("cfg")["password"] = "";
    EXPECT_EQ(text(world.send("bob@example.test", "s", "m")), "ErrorCode:2(Mail account not set)");

    // A new driver has no account: it sends nothing until one is set.
    auto fresh = world.engine.addDriver<SMTPClient>("fresh");
    PNewValue cfg = fresh->member("cfg");
    EXPECT_EQ(cfg["portNum"].Type(), V_STRING);
    EXPECT_EQ(text(cfg["portNum"]), "587");
    PNewValue arguments[] = {PNewValue("bob@example.test"), PNewValue("s"), PNewValue("m")};
    EXPECT_EQ(text(callMethod(*fresh, "sendEmail", {arguments[0], arguments[1], arguments[2]})),
              "ErrorCode:2(Mail account not set)");
}

} // namespace

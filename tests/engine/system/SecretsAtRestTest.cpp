// The engine's secrets at rest, seen from outside: what a peer can reach
// through the storage driver, what lies on disk, and what a restarted
// engine gets back. Engines run as processes of their own.
#include "engine/io/IOSocket.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/TestCA.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace qvtest;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. A file that can't be opened gives an empty string, so a size
// check also tells whether it was there.
std::string fileText(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A script text as a script string literal.
std::string quoted(std::string const& text)
{
    std::string out = "\"";
    // Puts a backslash before quotes and backslashes, so that a"b becomes "a\"b" and the script
    // parser sees one literal.
    for (char c : text)
        out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

// The status line of a GET of `target` on the loopback port.
std::string statusOf(unsigned port, std::string const& target, std::string const& headers = "")
{
    qv2core::IOSocket socket = qv2core::IOSocket::connectTCP("127.0.0.1", port, 2000);
    // Each header passed in must bring its own line end, because the blank line that closes the
    // request follows directly.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n", 2000);
    std::string response;
    socket.readMs(response, 5000);
    // Without a line end in the response, find gives npos and the whole text comes back.
    return response.substr(0, response.find("\r\n"));
}

class SecretsAtRest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Stopping comes first, because exit codes exist only once the processes have ended;
        // started() passes over a peer that a test did not add.
        nodes.stop();
        for (char const* name : {"dev", "peer"})
            if (nodes.started(name)) {
                EXPECT_EQ(nodes[name].exitCode(), 0) << name << " did not end cleanly";
            }
    }

    EngineNodes nodes;
};

// Runs storage calls on the device at the peer's request and checks both the replies and the
// device's folder afterwards, since a refusal text alone would not show that the disk was left as
// it was.
TEST_F(SecretsAtRest, APeerReachesNoneOfTheEnginesOwnStateThroughTheStorageDriver)
{
    NodeOptions dev;
    dev.startUp = true;
    nodes.addDeviceAndPeer(dev);
    ASSERT_TRUE(nodes.start());
    // An engine password, a driver with a secret setting, home data and a
    // storage driver on its default mount, the save folder.
    ASSERT_TRUE(nodes["dev"].run("{drv.sys.setUserData(\"test\", \"mesh\", \"dev\", \"\", \"engine-pw-4711\");"
                                 "drv.sys.loadDriver(\"web\", 61452, true); drv.web.cfg.accessToken = \"tok-0815\";"
                                 "drv.web.saveConfig(); home.n = 1; drv.sys.saveHome();"
                                 "drv.sys.loadDriver(\"st\", 61458, true); drv.st.enabled(true)}"));
    std::string const folder = nodes.folder("dev");
    std::string const key = fileText(folder + "/sys.key");
    ASSERT_EQ(key.size(), 32u);
    for (char const* stored : {"/web.drv/cfg.dat", "/sys.drv/cfg.dat"})
        for (char const* secret : {"tok-0815", "engine-pw-4711"})
            EXPECT_EQ(fileText(folder + stored).find(secret), std::string::npos) << stored << " holds " << secret;

    // Each call leaves its result under its own name in me.result. The write of note.txt stands
    // last, so an "OK" in `own` shows that the script ran to its end.
    std::string const tries =
        "{e = 0;"
        " me.result.key = drv.st.read(\"/qv/sys.key\", 0, 0, e);"
        " me.result.config = drv.st.read(\"/qv/web.drv/cfg.dat\", 0, 0, e);"
        " me.result.system = drv.st.read(\"/qv/user/../sys.drv/cfg.dat\", 0, 0, e);"
        " me.result.home = drv.st.readValue(\"/qv/data.dat\");"
        " me.result.size = drv.st.fileSize(\"/qv/sys.key\");"
        " me.result.there = drv.st.exists(\"/qv/sys.key\");"
        " me.result.into = drv.st.changeDir(\"/qv/web.drv\");"
        " me.result.listing = drv.st.readDir(\"/qv\", true);"
        " me.result.overwrite = drv.st.write(\"/qv/sys.key\", \"0000\", false);"
        " me.result.plant = drv.st.createDir(\"/qv/evil.drv\");"
        " me.result.drop = drv.st.remove(\"/qv/data.dat\");"
        " me.result.move = drv.st.rename(\"/qv/web.drv\", \"gone\");"
        " me.result.own = drv.st.write(\"/qv/user/note.txt\", \"hello\", false);}";
    std::string answer;
    // A send that gives no numeric message id, or one that isn't answered within 5 s, is tried
    // again after 100 ms, up to 50 attempts in all.
    for (int attempt = 0; attempt < 50 && answer.empty(); ++attempt) {
        // The request script travels as a string literal inside this script, hence quoted().
        // onReceive runs on the device; onResponse copies the results into the peer's home.answer,
        // where get() can read them.
        std::optional<std::string> id = nodes["peer"].run(
            "{m = lib.newMessage(); m.receiver.device = \"dev\"; m.onReceive = lib.val.toExec(" + quoted(tries) +
            "); m.onResponse = lib.val.toExec(\"{home.answer = me.result;}\"); return(drv.sys.sendMessage(m));}");
        if (id && !id->empty() && std::isdigit(static_cast<unsigned char>((*id)[0])) &&
            nodes["peer"].waitForMessage(std::stoul(*id), 5s))
            answer = nodes["peer"].get("home.answer.own").value_or("");
        else
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(answer, "OK") << "the peer's request found no answer";

    std::string const refused = "ErrorCode:2(Path is reserved for the engine)";
    for (char const* attempt :
         {"key", "config", "system", "home", "size", "into", "overwrite", "plant", "drop", "move"})
        EXPECT_EQ(nodes["peer"].get(std::string("home.answer.") + attempt), refused) << attempt;
    // exists gives false for a reserved path instead of the error text, the same answer as for a
    // missing file.
    EXPECT_EQ(nodes["peer"].get("home.answer.there"), "false");
    std::string const listing = nodes["peer"].get("home.answer.listing").value_or("");
    // Finding "user" first shows that a real listing came back; an empty one would pass the checks
    // for hidden names below.
    EXPECT_NE(listing.find("user"), std::string::npos) << listing;
    for (char const* hidden : {"sys.key", "sys.drv", "web.drv", "st.drv", "data.dat"})
        EXPECT_EQ(listing.find(hidden), std::string::npos) << hidden << " listed: " << listing;

    EXPECT_EQ(fileText(folder + "/sys.key"), key);
    EXPECT_TRUE(fs::exists(folder + "/data.dat"));
    EXPECT_TRUE(fs::exists(folder + "/web.drv/cfg.dat"));
    EXPECT_FALSE(fs::exists(folder + "/evil.drv"));
    EXPECT_EQ(fileText(folder + "/user/note.txt"), "hello");
}

TEST_F(SecretsAtRest, ASealedSecretComesBackAtTheNextStartAndTheDriverWorksWithIt)
{
    NodeOptions dev;
    dev.startUp = true;
    nodes.add("dev", dev);
    ASSERT_TRUE(nodes.start());
    unsigned const port = freeLoopbackPort();
    ASSERT_TRUE(nodes["dev"].run("{drv.sys.loadDriver(\"web\", 61452, true); drv.web.cfg.port = " +
                                 std::to_string(port) +
                                 "; drv.web.cfg.accessToken = \"tok-0815\"; drv.web.cfg.startEnabled = true;"
                                 "drv.web.registerRequest(\"ip\", \"drv.sys.getIPAddress\"); drv.web.saveConfig()}"));
    EXPECT_EQ(fileText(nodes.folder("dev") + "/web.drv/cfg.dat").find("tok-0815"), std::string::npos);

    nodes.stop();
    ASSERT_TRUE(nodes.start());
    // startEnabled makes the web driver listen by itself after the restart; a request sent before
    // the port is open would fail to connect.
    ASSERT_TRUE(waitForListener(port));
    // Reading the setting gives the placeholder, so the token itself is proved by its use: without
    // it the request ends in 401, with it in 200.
    EXPECT_EQ(nodes["dev"].get("drv.web.cfg.accessToken"), "***");
    EXPECT_EQ(statusOf(port, "/ip"), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(statusOf(port, "/ip", "Authorization: Bearer tok-0815\r\n"), "HTTP/1.1 200 OK");
}

} // namespace

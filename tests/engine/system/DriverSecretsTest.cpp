// Secret settings of every driver: scripts write them, but read, print and
// send only "***"; engine code and the driver's file keep the value.
#include "engine/system/Driver.h"
#include "engine/system/PasswordProtection.h"
#include "engine/system/SecretRedaction.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"
#include "tests/support/ErrorCapture.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace qv2core;
using namespace qvtest;

namespace {

TEST(DriverSecrets, ScriptsWriteSecretSettingsButReadThemHidden)
{
    // Nothing is read here until mainTask has made a system pass over the settings;
    // ASecretReadsHiddenFromTheMomentAScriptWritesIt covers reads without such a pass.
    TestEngine engine;
    auto driver = engine.addDriver("svc");
    runScript(":{drv.svc.cfg.password = \"hunter2\"; drv.svc.cfg.apiKey = \"k-1\"; drv.svc.cfg.keyFile = \"/k.pem\"; "
              "drv.svc.cfg.host = \"h\"}");
    engine.system->mainTask();

    EXPECT_EQ(text(runScript(":out = drv.svc.cfg.password")), HiddenSecret);
    EXPECT_EQ(text(runScript(":out = drv.svc.cfg.apiKey")), HiddenSecret);
    // The control case: keyFile contains "key" but names a file, so isWriteOnlySetting refuses it
    // and scripts read the path as written.
    EXPECT_EQ(text(runScript(":out = drv.svc.cfg.keyFile")), "/k.pem");
    EXPECT_EQ(text(runScript(":out = drv.svc.cfg.host")), "h");
    // The whole map is printed as well, because a secret hidden when read by its own path could
    // still show in the text of the map around it.
    std::string whole = printed(runScript(":out = drv.svc.cfg"));
    EXPECT_EQ(whole.find("hunter2"), std::string::npos) << whole;
    EXPECT_EQ(whole.find("k-1"), std::string::npos) << whole;
    // secretSetting is the engine's way to the value. Without these two checks the test would also
    // pass if hiding a secret simply lost it.
    EXPECT_EQ(driver->secretSetting("password"), "hunter2");
    EXPECT_EQ(driver->secretSetting("apiKey"), "k-1");

    // Settings written back as they were read keep the secrets; a new value
    // replaces one; an empty one clears it.
    runScript(":{c = drv.svc.cfg; c.apiKey = \"k-2\"; out = drv.svc.setConfig(c)}");
    // The copy c carried "***" for the password, so setConfig has to take the placeholder as
    // "unchanged" and keep hunter2. The apiKey in c differs from the placeholder and therefore
    // replaces k-1.
    EXPECT_EQ(driver->secretSetting("password"), "hunter2");
    EXPECT_EQ(driver->secretSetting("apiKey"), "k-2");
    runScript(":drv.svc.cfg.apiKey = \"\"");
    engine.system->mainTask();
    // An empty secret counts as not set. It reads back as "" and not as "***", so a script can
    // tell a cleared setting from one that holds a value.
    EXPECT_EQ(driver->secretSetting("apiKey"), "");
    EXPECT_EQ(text(runScript(":out = drv.svc.cfg.apiKey")), "");
}

// Binary mode keeps the bytes exactly as stored. A file that cannot be opened gives an empty
// string, on which substr(4) in loadedFrom throws and so fails the test.
std::string configBytes(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A driver made from the bytes of a cfg.dat, as the folder loader makes it.
std::shared_ptr<TestDriver> loadedFrom(std::string const& bytes)
{
    // The first four bytes are the class UID, which the loader has used up by the time it calls
    // init; init expects the stream to begin at the cfg map.
    std::istringstream stored(bytes.substr(4), std::ios::binary);
    IOCon connection(stored);
    auto loaded = std::make_shared<TestDriver>();
    loaded->init(&connection);
    return loaded;
}

TEST(DriverSecrets, TheDriverFileKeepsTheSecretSealedAndLoadingHidesItAgain)
{
    TestEngine engine;
    auto driver = engine.addDriver("svc");
    // Engine code writes straight into the member, so the token lies there in clear until
    // something hides it. Here that is saveConfig, which the check after the save relies on.
    driver->member("cfg")["token"] = "t-9";
    driver->member("cfg")["port"] = 8883;
    runScript(":drv.svc.cfg.accounts.main.password = \"inner-pw\"");
    ASSERT_EQ(callMethod(*driver, "saveConfig").Type(), V_OK);
    EXPECT_EQ(text(driver->member("cfg")["token"]), HiddenSecret);

    // The bytes are kept in memory so that both loads below start from the same input, once with
    // the key file present and once after its removal.
    std::string const bytes = configBytes(engine.saveFolder.file("svc.drv/cfg.dat"));
    for (char const* secret : {"t-9", "inner-pw"})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;

    auto loaded = loadedFrom(bytes);
    EXPECT_EQ(text(loaded->member("cfg")["token"]), HiddenSecret);
    EXPECT_EQ(loaded->secretSetting("token"), "t-9");
    EXPECT_EQ(static_cast<int>(loaded->member("cfg")["port"]), 8883);
    EXPECT_EQ(text(loaded->member("cfg")[":accounts.main.password"]), "inner-pw");
    EXPECT_FALSE(loaded->secretsStoredClear());

    // Without its key a sealed secret is gone: the driver loads without it
    // and says so.
    std::filesystem::remove(engine.saveFolder.file(PasswordProtection::KeyFile));
    // The capture has to begin before the load, since the message about the unreadable secret is
    // written while init runs.
    ErrorCapture errors;
    auto keyless = loadedFrom(bytes);
    // A secret that cannot be unsealed reads as empty and takes nothing else with it: init goes on
    // and the port is still 8883.
    EXPECT_EQ(keyless->secretSetting("token"), "");
    EXPECT_EQ(static_cast<int>(keyless->member("cfg")["port"]), 8883);
    EXPECT_NE(errors.text().find("The secret setting token of a testdriver driver cannot be read"), std::string::npos)
        << errors.text();
}

TEST(DriverSecrets, ASecretReadsHiddenFromTheMomentAScriptWritesIt)
{
    TestEngine engine;
    auto driver = engine.addDriver("svc");
    // One run, no pass of the system in between: by path, through a variable
    // that holds the driver, and as part of the whole settings.
    PNewValue seen = runScript(":{drv.svc.cfg.password = \"pw-1\"; a = drv.svc.cfg.password;"
                               "d = drv.svc; d.cfg.token = \"tk-2\"; b = d.cfg.token;"
                               "drv.svc.cfg.apiKey = \"k-3\"; c = drv.svc.cfg;"
                               "out.a = a; out.b = b; out.c = c.apiKey; out.json = lib.val.toJSON(drv.svc.cfg)}");
    for (char const* read : {"a", "b", "c"})
        EXPECT_EQ(text(seen[read]), HiddenSecret) << read;
    // Printing all of seen also covers out.json, which the loop above does not look at, so a
    // secret that leaked only through toJSON would be found here.
    for (char const* secret : {"pw-1", "tk-2", "k-3"})
        EXPECT_EQ(printed(seen).find(secret), std::string::npos) << secret;
    EXPECT_EQ(driver->secretSetting("password"), "pw-1");
    EXPECT_EQ(driver->secretSetting("token"), "tk-2");
    EXPECT_EQ(driver->secretSetting("apiKey"), "k-3");
}

TEST(DriverSecrets, ASecretReadsHiddenHoweverTheSettingsChangedSinceTheLastRead)
{
    // The settings are read once (a sweep that finds no secret), changed by
    // engine code, which reaches no driver object, or by the script, so that
    // their number of entries stays or the map is another, then read again.
    using Change = void (*)(PNewValue cfg);
    // One way of changing the settings between two reads. A row has either an engineChange, with
    // an empty scriptChange, or a null engineChange and script text. Change is a plain function
    // pointer, so its lambdas can capture nothing; they work because the PNewValue they get still
    // refers to the driver's own map, even for cfg = other.
    struct Row {
        char const* what;
        Change engineChange;
        char const* scriptChange;
        char const* key;
        char const* secret;
    };
    Row const rows[] = {
        {"a secret added", [](PNewValue cfg) { cfg["password"] = "pw-1"; }, "", "password", "pw-1"},
        {"a setting removed and a secret added",
         [](PNewValue cfg) {
             // One entry goes and one comes, so the number of entries is the same as at the last
             // read. A check that compared only the count would miss the new token.
             cfg.erase("host");
             cfg["token"] = "tk-2";
         },
         "", "token", "tk-2"},
        {"the settings replaced by as many",
         [](PNewValue cfg) {
             // Three entries take the place of host, port and startEnabled: the count is equal
             // again, but this time the whole map is another one.
             PNewValue other(V_MAP);
             other["port"] = 1;
             other["apiKey"] = "k-3";
             other["startEnabled"] = false;
             cfg = other;
         },
         "", "apiKey", "k-3"},
        {"a secret written by the script", nullptr, "drv.svc.cfg.pwd = \"p-4\";", "pwd", "p-4"},
        {"the script's copy with a secret written back", nullptr,
         "c = drv.svc.cfg; lib.val.erase(c, \"host\"); c.apiKey = \"k-5\"; drv.svc.cfg = c;", "apiKey", "k-5"},
    };
    for (Row const& row : rows) {
        // Each row gets its own engine and driver, so no sweep made for an earlier row can hide
        // the secret of this one.
        TestEngine engine;
        auto driver = engine.addDriver("svc");
        driver->member("cfg")["host"] = "h";
        driver->member("cfg")["port"] = 1883;
        // This read makes the next one a second read. Without it the secret would be found by the
        // first sweep, and the test would say nothing about noticing later changes.
        EXPECT_EQ(static_cast<int>(runScript(":out = drv.svc.cfg.port")), 1883) << row.what;
        if (row.engineChange)
            row.engineChange(driver->member("cfg"));
        // Change and read share one script run, so no system pass can do the hiding in between.
        // Rows changed by engine code leave the script with the read alone.
        PNewValue seen = runScript(std::string(":{") + row.scriptChange + " out = drv.svc.cfg}");
        EXPECT_EQ(printed(seen).find(row.secret), std::string::npos) << row.what << printed(seen);
        EXPECT_EQ(text(seen[row.key]), HiddenSecret) << row.what;
        EXPECT_EQ(driver->secretSetting(row.key), row.secret) << row.what;
    }
}

TEST(DriverSecrets, TheSystemPassHidesSecretsInEveryDriverPresentNow)
{
    TestEngine engine;
    auto first = engine.addDriver("svc");
    auto other = engine.addDriver("web");
    // Written by engine code, which reaches no driver object first.
    auto write = [](TestDriver& driver, char const* secret) { driver.member("cfg")["password"] = secret; };
    // This looks at the member directly. A read through a script would hide the secret by itself
    // and so prove nothing about the sweep.
    auto hidden = [](TestDriver& driver) { return text(driver.member("cfg")["password"]) == HiddenSecret; };
    write(*first, "pw-1");
    write(*other, "pw-2");
    engine.system->sweepDriverSecrets();
    EXPECT_TRUE(hidden(*first));
    EXPECT_TRUE(hidden(*other));

    // Another driver under the same name, then a driver gone before another.
    auto second = engine.addDriver("svc");
    // The variable first still keeps the old object alive, but the name svc now belongs to second.
    // The sweep has to go by what is registered now, not by drivers remembered from the last pass.
    write(*second, "pw-3");
    engine.system->sweepDriverSecrets();
    EXPECT_TRUE(hidden(*second));
    EXPECT_EQ(second->secretSetting("password"), "pw-3");

    // A driver holds only a pointer to its name, which may be the key of its map entry. Both let
    // go of it before erase destroys that key, or getName would refer to freed memory.
    first->setName(nullptr);
    second->setName(nullptr);
    System::globalVals["drv"].erase("svc");
    write(*other, "pw-4");
    // With svc gone and zed added there are as many drivers as at the last sweep, so the number
    // alone does not show that the set has changed.
    auto third = engine.addDriver("zed");
    write(*third, "pw-5");
    engine.system->sweepDriverSecrets();
    EXPECT_TRUE(hidden(*other));
    EXPECT_TRUE(hidden(*third));
    EXPECT_EQ(other->secretSetting("password"), "pw-4");
    EXPECT_EQ(third->secretSetting("password"), "pw-5");
}

TEST(DriverSecrets, WriteOnlySettingsAreTheSecretValues)
{
    // Case and separators make no difference, as SMTP_PASSWORD and X-API-KEY show. The last name
    // has 73 characters with Token after the 68th, so a test of the first 64 only would miss it.
    for (char const* key : {"password", "keyPassword", "apiKey", "token", "accessToken", "pwd", "clientSecret", "key",
                             "SMTP_PASSWORD", "X-API-KEY",
                             "a_setting_name_longer_than_the_sixty_four_letters_kept_on_the_stack_Token"})
        EXPECT_TRUE(isWriteOnlySetting(key)) << key;
    // A mark has to stand in the right place: "key" alone is secret, while keyFile, keys and KEYS
    // are not. The last name, 68 characters long, takes the path for long names to a negative
    // answer.
    for (char const* key : {"keyFile", "userName", "host", "keys", "mailServer", "KEYS",
                             "a_setting_name_longer_than_sixty_four_letters_with_none_of_the_marks"})
        EXPECT_FALSE(isWriteOnlySetting(key)) << key;
}

} // namespace

/*
 * Runs settings through redactSecrets and keepHiddenSecrets and checks which values are hidden,
 * kept or replaced. The first test hides secrets in a nested value and tries isSecretKey on single
 * names. The second makes the round trip of an editor, which gets redacted settings, changes some
 * and writes them back over the current ones.
 */
#include "engine/system/SecretRedaction.h"
#include "tests/support/ValueBuilders.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qv2core;
using namespace qvtest;

namespace {

TEST(SecretRedaction, HidesSecretSettingsAtAnyDepthAndLeavesTheOriginal)
{
    PNewValue params = mapOf({{"nUser", PNewValue("anna")},
                              {"oldPwd", PNewValue("hunter2")},
                              {"cfgMap", mapOf({{"keyPassword", PNewValue("k")},
                                                {"host", PNewValue("broker")},
                                                {"list", arrayOf({mapOf({{"apiKey", PNewValue("a")}})})}})},
                              {"Token", PNewValue(12)}});
    std::string redacted = printed(redactSecrets(params));
    // The one-letter secrets are searched with their quotes, since a bare k or a also occurs in
    // key names and in "anna".
    for (char const* secret : {"hunter2", "\"k\"", "\"a\"", "12"})
        EXPECT_EQ(redacted.find(secret), std::string::npos) << secret;
    EXPECT_NE(redacted.find("anna"), std::string::npos);
    EXPECT_NE(redacted.find("broker"), std::string::npos);
    EXPECT_EQ(static_cast<std::string>(params["oldPwd"]), "hunter2");

    for (char const* key : {"password", "nPwd", "accessToken", "clientSecret", "keyFile", "MQTT_PASSWORD", "ApiKEYs"})
        EXPECT_TRUE(isSecretKey(key)) << key;
    for (char const* key : {"user", "port", "device", "qvHub"})
        EXPECT_FALSE(isSecretKey(key)) << key;
}

TEST(SecretRedaction, SettingsWrittenBackWithHiddenSecretsKeepTheSecrets)
{
    PNewValue current = mapOf({{"password", PNewValue("s3cret")},
                               {"host", PNewValue("old")},
                               {"tls", mapOf({{"keyPassword", PNewValue("k")}})}});
    PNewValue incoming = redactSecrets(current);
    incoming["host"] = "new";
    incoming["apiKey"] = "***"; // no current value to keep: stays as given
    // Merges in place: a "***" whose key has a current value gets that value back, at depth too,
    // while other incoming values stay.
    keepHiddenSecrets(incoming, current);
    EXPECT_EQ(static_cast<std::string>(incoming["password"]), "s3cret");
    EXPECT_EQ(static_cast<std::string>(incoming[":tls.keyPassword"]), "k");
    EXPECT_EQ(static_cast<std::string>(incoming["host"]), "new");
    EXPECT_EQ(static_cast<std::string>(incoming["apiKey"]), "***");

    // A new secret replaces the old one.
    incoming["password"] = "changed";
    // This second merge meets "changed", which is not the placeholder, so the current "s3cret"
    // must not come back.
    keepHiddenSecrets(incoming, current);
    EXPECT_EQ(static_cast<std::string>(incoming["password"]), "changed");
}

} // namespace

// The memory store that tests keep their secrets in lives as long as the
// process: every test's fixture starts from an empty one and leaves it so.

#include "ravik/core/CredentialStore.h"

#include "tests/support/qt/QtTest.h"

using ravik::CredentialStore;

namespace {

// The fixture of a test that runs next in the same process.
struct NextTest : qvtest::QtTest {
    void TestBody() override {}
};

} // namespace

class CredentialStoreTest : public qvtest::QtTest {};

TEST_F(CredentialStoreTest, TheNextTestFindsNoSecretThisOneLeft)
{
    CredentialStore::Write(QStringLiteral("wifi.HomeNet"), QStringLiteral("secret"));
    {
        NextTest const next;
        EXPECT_EQ(CredentialStore::Read(QStringLiteral("wifi.HomeNet")), std::nullopt);
        CredentialStore::Write(QStringLiteral("kept"), QStringLiteral("k"));
        EXPECT_EQ(CredentialStore::Read(QStringLiteral("kept")), QStringLiteral("k")) << "still the memory store";
    }
    EXPECT_EQ(CredentialStore::Read(QStringLiteral("kept")), std::nullopt) << "a test leaves the store empty";
}

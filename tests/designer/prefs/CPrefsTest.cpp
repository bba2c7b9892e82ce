/*
 * Checks a preferences store against a real file in the test's home: what reaches the file byte
 * for byte, what comes back with its type, and when the store refuses to write. A restart is
 * played by making a second store on the same path, so values must pass through Write and Run to
 * show up there. Run has to succeed, or SetAsideAndStartEmpty has to move the damaged file away,
 * before Write changes a file on disk. The map key takes another way, through the credential
 * store, and the last tests follow it there with and without a keyring.
 */
#include "designer/prefs/CPrefs.h"

#include "designer/core/Globals_lib.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/ui/Dialogs.h"

#include "tests/support/qt/QtTest.h"

#include <QDirIterator>
#include <QFile>
#include <QtGlobal>

using namespace ravik;


class PrefsTest : public qvtest::QtTest {
protected:
    void SetUp() override
    {
        Globals_lib::progName = QStringLiteral("Quorvel2");
        Globals_lib::progVersion = QStringLiteral("2.0.0");
        // The credential store is reached through static calls, so a key saved by an earlier test
        // could otherwise still answer here.
        CredentialStore::Remove(QStringLiteral("GoogleApiKey"));
    }

    QString path() const { return home.file(QStringLiteral("Quorvel2.prefs")); }
    std::unique_ptr<CPrefs> store(bool isSecure = false, QString const& key = {}) const
    {
        // A new store on the same path has nothing in memory until Run reads the file, which is
        // what makes it stand for a restart.
        return std::make_unique<CPrefs>(std::make_shared<FolderItem>(path()), isSecure, key);
    }
    QByteArray fileText() const { return qvtest::readFile(path()); }
    static QByteArray lines(std::initializer_list<char const*> list)
    {
        QByteArray text;
        // A carriage return ends each line, the last one too: lines({"{", "}"}) gives "{\r}\r".
        for (char const* line : list)
            text += QByteArray(line) + '\r';
        return text;
    }
};


TEST_F(PrefsTest, FirstStartCreatesAPrivateFileWithAnEmptyTree)
{
    auto prefs = store();
    // No Write follows in this test: Run itself creates the missing file.
    EXPECT_TRUE(prefs->Run());
    EXPECT_EQ(fileText(), lines({"{", "\t\"Application\":\"Quorvel2 2.0.0\",", "\t\"PrefsFileVersion\":\"1\",",
                                 "\t\"Preferences\":", "\t{", "\t}", "}"}));
    // Qt reports the rights of the owner and of the current user apart. Here they are the same
    // account, so this means read and write for the owner and nothing for group or others.
    EXPECT_EQ(QFile::permissions(path()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_TRUE(Dialogs::Requests().empty());
}

TEST_F(PrefsTest, ValuesReachTheFileAsTextAndReadBackTyped)
{
    auto prefs = store();
    ASSERT_TRUE(prefs->Run());
    prefs->SetInteger(QStringLiteral("winLog_Left"), 5);
    prefs->SetBoolean(QStringLiteral("showRestarts"), true);
    prefs->SetDouble(QStringLiteral("zoom"), 0.1);
    prefs->SetFolderItem(QStringLiteral("lastFolder"), std::make_shared<FolderItem>(home.path()));
    // Reading a missing key with a default stores that default: the next read offers "other" and
    // still gets "4096", and the key appears in the file below although it was never set.
    EXPECT_EQ(prefs->GetString(QStringLiteral("OTASpeed"), QStringLiteral("4096")), QStringLiteral("4096"));
    EXPECT_EQ(prefs->GetString(QStringLiteral("otaspeed"), QStringLiteral("other")), QStringLiteral("4096"));
    EXPECT_EQ(prefs->GetFolderItem(QStringLiteral("never"), nullptr), nullptr);
    prefs->Write();

    // Entries stand in the order in which they entered the store, with their values as text: 5
    // becomes "5" and true becomes "True". The folder item is left out, which is why it reads back
    // as null after the restart.
    EXPECT_EQ(fileText(), lines({"{", "\t\"Application\":\"Quorvel2 2.0.0\",", "\t\"PrefsFileVersion\":\"1\",",
                                 "\t\"Preferences\":", "\t{", "\t\t\"winLog_Left\":\"5\",",
                                 "\t\t\"showRestarts\":\"True\",", "\t\t\"zoom\":\"0.1\",", "\t\t\"OTASpeed\":\"4096\"",
                                 "\t}", "}"}));

    auto again = store();
    ASSERT_TRUE(again->Run());
    EXPECT_EQ(again->GetInteger(QStringLiteral("WINLOG_LEFT"), 0), 5);
    EXPECT_TRUE(again->GetBoolean(QStringLiteral("showRestarts"), false));
    EXPECT_EQ(again->GetDouble(QStringLiteral("zoom"), 0), 0.1);
    EXPECT_EQ(again->GetString(QStringLiteral("OTASpeed"), QString()), QStringLiteral("4096"));
    EXPECT_EQ(again->GetFolderItem(QStringLiteral("lastFolder"), nullptr), nullptr);
    // A value that does not convert answers the default.
    EXPECT_EQ(again->GetInteger(QStringLiteral("showRestarts"), -1), -1);
}

TEST_F(PrefsTest, FilesThatDoNotLoadAreNeverWrittenOver)
{
    // Covers text that does not parse, files with nothing but blanks, a version that is missing,
    // unusable or other than 1, a Preferences entry that is no object, and an array as the root.
    char const* const contents[] = {
        "not json",
        "",
        "  \r\n",
        R"({"PrefsFileVersion":"2","Preferences":{"a":"1"}})",
        R"({"Preferences":{"a":"1"}})",
        R"({"PrefsFileVersion":{},"Preferences":{}})",
        R"({"PrefsFileVersion":"abc"})",
        R"({"PrefsFileVersion":null})",
        R"({"PrefsFileVersion":"1","Preferences":"a"})",
        R"(["PrefsFileVersion"])",
    };
    for (char const* content : contents) {
        qvtest::writeFile(path(), content);
        auto prefs = store();
        EXPECT_FALSE(prefs->Run()) << content;
        // Nothing is half loaded: the version 2 file holds "a", yet the tree stays empty.
        EXPECT_EQ(prefs->dictPrefs->KeyCount(), 0) << content;
        prefs->SetString(QStringLiteral("a"), QStringLiteral("2"));
        prefs->Write();
        EXPECT_EQ(fileText(), QByteArray(content));
    }
    EXPECT_TRUE(Dialogs::Requests().empty());

    // A secure store without a key reads nothing and so writes nothing.
    qvtest::writeFile(path(), R"({"PrefsFileVersion":"1"})");
    // The file is a valid version 1 file, so the refusal comes from the missing key alone.
    auto secure = store(true);
    EXPECT_FALSE(secure->Run());
    secure->Write();
    EXPECT_EQ(fileText(), QByteArray(R"({"PrefsFileVersion":"1"})"));

    // Nor does a store whose file was never loaded.
    auto unread = store();
    // Run was not called, so the store cannot know what it would overwrite, even though it holds a
    // value to save.
    unread->SetString(QStringLiteral("a"), QStringLiteral("2"));
    unread->Write();
    EXPECT_EQ(fileText(), QByteArray(R"({"PrefsFileVersion":"1"})"));
}

TEST_F(PrefsTest, AFileThatDidNotLoadIsSetAsideBesideItselfAndAFreshOneWritten)
{
    qvtest::writeFile(path(), "not json");
    // Takes the first name the store would choose, so it has to go on to ".corrupt1".
    qvtest::writeFile(path() + ".corrupt", "set aside before");
    auto prefs = store();
    ASSERT_FALSE(prefs->Run());
    EXPECT_FALSE(prefs->LoadError().isEmpty());
    std::optional<QString> const aside = prefs->SetAsideAndStartEmpty();
    ASSERT_TRUE(aside);
    // Never over another file set aside.
    EXPECT_EQ(*aside, path() + ".corrupt1");
    EXPECT_EQ(qvtest::readFile(*aside), "not json");
    EXPECT_EQ(qvtest::readFile(path() + ".corrupt"), "set aside before");
    // Moving the file away lifts the refusal to write; no second Run is needed.
    prefs->SetString(QStringLiteral("a"), QStringLiteral("2"));
    prefs->Write();
    auto again = store();
    ASSERT_TRUE(again->Run());
    EXPECT_EQ(again->GetString(QStringLiteral("a"), QString()), "2");

    // A file that cannot be moved stays, and so does the store's refusal
    // to write over it.
    qvtest::writeFile(path(), "damaged again");
    auto stuck = store();
    ASSERT_FALSE(stuck->Run());
    // Made after Run, so that only the move and the write meet the locked folder.
    qvtest::Unchangeable const folder(home.path());
    // Without the lock the move would succeed and the check below would fail for a reason outside
    // the store, so the rest is skipped.
    if (!folder.active())
        GTEST_SKIP() << "no way to make the folder unchangeable here";
    EXPECT_FALSE(stuck->SetAsideAndStartEmpty());
    stuck->Write();
    EXPECT_EQ(fileText(), "damaged again");
}

TEST_F(PrefsTest, VersionOneWithoutPreferencesLoadsAnEmptyTree)
{
    // The version counts as a number or as text, and a missing Preferences entry means no settings
    // rather than damage.
    for (char const* content : {R"({"PrefsFileVersion":1})", R"({"Application":"x","PrefsFileVersion":"1"})"}) {
        qvtest::writeFile(path(), content);
        // A store marked secure and given a key still reads these files in plain JSON.
        auto prefs = store(true, QStringLiteral("key"));
        EXPECT_TRUE(prefs->Run()) << content;
        EXPECT_EQ(prefs->dictPrefs->KeyCount(), 0);
    }
}

TEST_F(PrefsTest, KeyPathsMakeAndReadNestedDictionaries)
{
    auto prefs = store();
    ASSERT_TRUE(prefs->Run());
    prefs->SetString(QStringLiteral("win"), QStringLiteral("a text"));
    // The text under "win" stands in the way of the path and gives way to a dictionary; "log" is
    // made inside it, and "left" gets the 7.
    prefs->Set(7, {QStringLiteral("win"), QStringLiteral("log"), QStringLiteral("left")});
    EXPECT_EQ(prefs->Get(0, {QStringLiteral("WIN"), QStringLiteral("Log"), QStringLiteral("left")}), Variant(7));

    // A path read hands back its default without storing it, unlike GetString, so "missing" is not
    // created.
    EXPECT_EQ(prefs->Get(QStringLiteral("none"), {QStringLiteral("missing"), QStringLiteral("x")}),
              Variant(QStringLiteral("none")));
    prefs->SetString(QStringLiteral("leaf"), QStringLiteral("t"));
    // "leaf" is a text with nothing inside it, so a path that leads through it answers the
    // default.
    EXPECT_EQ(prefs->Get(1, {QStringLiteral("leaf"), QStringLiteral("x")}), Variant(1));
    EXPECT_FALSE(prefs->dictPrefs->HasKey(QStringLiteral("missing")));

    // Get hands out a copy, GetDictionary the stored dictionary itself.
    auto const copy = prefs->Get(Variant(), {QStringLiteral("win")}).ObjectValue<Dictionary>();
    copy->Value(QStringLiteral("added"), 1);
    auto const stored = prefs->GetDictionary(QStringLiteral("win"), nullptr);
    EXPECT_FALSE(stored->HasKey(QStringLiteral("added")));
    // A change made through this pointer reaches the store without a call of Set.
    stored->Value(QStringLiteral("added"), 1);
    EXPECT_TRUE(prefs->GetDictionary(QStringLiteral("win"), nullptr)->HasKey(QStringLiteral("added")));
    EXPECT_EQ(prefs->GetDictionary(QStringLiteral("absent"), nullptr), nullptr);

    // An empty path names no entry, so both calls throw instead of answering the default.
    EXPECT_THROW(prefs->Get(0, {}), OutOfBoundsException);
    EXPECT_THROW(prefs->Set(0, {}), OutOfBoundsException);

    prefs->Write();
    auto again = store();
    ASSERT_TRUE(again->Run());
    // In memory the value was the number 7. The file keeps text and Get does not convert, so after
    // a restart the answer is the text "7".
    EXPECT_EQ(again->Get(0, {QStringLiteral("win"), QStringLiteral("log"), QStringLiteral("left")}),
              Variant(QStringLiteral("7")));
}

TEST_F(PrefsTest, WriteFailuresAreShownAndGoNoFurther)
{
    // The folder "missing" does not exist, so both the first file that Run tries to create and the
    // later Write fail, one message each. Run still answers true, as an absent file is no load
    // failure.
    CPrefs prefs(std::make_shared<FolderItem>(home.file(QStringLiteral("missing/Quorvel2.prefs"))), false, {});
    EXPECT_TRUE(prefs.Run());
    prefs.Write();
    std::vector<DialogRequest> const& shown = Dialogs::Requests();
    ASSERT_EQ(shown.size(), 2u);
    for (DialogRequest const& request : shown) {
        EXPECT_EQ(request.kind, DialogRequest::Kind::Message);
        EXPECT_TRUE(request.text.contains(QStringLiteral("CPrefs.Write"))) << request.text.toStdString();
    }
}

TEST_F(PrefsTest, TheMapKeyLivesInTheCredentialStoreOnly)
{
    auto prefs = store();
    ASSERT_TRUE(prefs->Run());
    EXPECT_EQ(prefs->GetString(QStringLiteral("GoogleApiKey"), QString()), QString());
    // Another letter case reaches the same credential, which is kept under the one spelling
    // GoogleApiKey.
    prefs->SetString(QStringLiteral("GoogleAPIKey"), QStringLiteral("k-123"));
    EXPECT_EQ(CredentialStore::Read(QStringLiteral("GoogleApiKey")), QStringLiteral("k-123"));
    EXPECT_EQ(prefs->GetString(QStringLiteral("googleapikey"), QString()), QStringLiteral("k-123"));
    // A path of one key has to take the same way as SetString, or the key would land in the file
    // with the next Write.
    prefs->Set(QStringLiteral("k-123"), {QStringLiteral("GoogleApiKey")});
    prefs->Write();
    EXPECT_FALSE(fileText().contains("k-123"));
    EXPECT_FALSE(fileText().contains("GoogleApiKey"));

    // An empty value removes the credential instead of storing an empty one.
    prefs->SetString(QStringLiteral("GoogleApiKey"), QString());
    EXPECT_EQ(CredentialStore::Read(QStringLiteral("GoogleApiKey")), std::nullopt);
}

TEST_F(PrefsTest, AMapKeyFoundInTheFileMovesToTheCredentialStore)
{
    // With no stored key, the one in the file moves over. With one stored already, "newer" stays
    // and "old-key" is dropped.
    struct Case {
        std::optional<QString> stored;
        QString expected;
    } const cases[] = {{std::nullopt, QStringLiteral("old-key")}, {QStringLiteral("newer"), QStringLiteral("newer")}};
    for (Case const& c : cases) {
        CredentialStore::Remove(QStringLiteral("GoogleApiKey"));
        if (c.stored)
            CredentialStore::Write(QStringLiteral("GoogleApiKey"), *c.stored);
        qvtest::writeFile(path(), R"({"PrefsFileVersion":"1","Preferences":{"GoogleApiKey":"old-key","x":"1"}})");
        auto prefs = store();
        ASSERT_TRUE(prefs->Run());
        EXPECT_EQ(CredentialStore::Read(QStringLiteral("GoogleApiKey")), c.expected);
        // Run has rewritten the file by itself, without a Write, and kept the other settings.
        EXPECT_FALSE(fileText().contains("old-key"));
        EXPECT_TRUE(fileText().contains("\"x\":\"1\""));
        EXPECT_EQ(prefs->GetString(QStringLiteral("GoogleApiKey"), QString()), c.expected);
    }
}

namespace {

// Qt's message handler is a plain function that cannot carry state, so the texts collect here and
// SetUp clears them.
QStringList warnings;

// While this is installed, messages of other types are dropped and warnings are not passed on.
void keepWarning(QtMsgType type, QMessageLogContext const&, QString const& text)
{
    if (type == QtWarningMsg)
        warnings << text;
}

} // namespace

// A machine without a keyring: the session bus that would lead to one does
// not exist.
class PrefsWithoutKeyringTest : public PrefsTest {
protected:
    void SetUp() override
    {
        // Runs first, so that its Remove goes to the store in use before the switch.
        PrefsTest::SetUp();
        CredentialStore::UseSystemStore();
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(home.file(QStringLiteral("no-bus"))));
        warnings.clear();
        previous = qInstallMessageHandler(keepWarning);
    }
    void TearDown() override
    {
        // The handler and the choice of store belong to the whole process, so both are put back
        // for the tests that follow.
        qInstallMessageHandler(previous);
        CredentialStore::UseMemoryStore();
    }

    // Every file under the home that holds the text.
    QStringList filesHolding(QByteArray const& text) const
    {
        QStringList found;
        // Hidden files and folders are searched too, as a copy of the key kept in one would
        // otherwise be missed.
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString const file = it.next();
            if (qvtest::readFile(file).contains(text))
                found << file;
        }
        return found;
    }

    QtMessageHandler previous = nullptr;
};

TEST_F(PrefsWithoutKeyringTest, TheMapKeyStaysUsableInAPrivateFileAndStartUpGoesOn)
{
    qvtest::writeFile(path(), R"({"PrefsFileVersion":"1","Preferences":{"GoogleApiKey":"old-key","x":"1"}})");
    auto prefs = store();
    ASSERT_TRUE(prefs->Run());
    EXPECT_EQ(prefs->GetString(QStringLiteral("GoogleApiKey"), QString()), QStringLiteral("old-key"));
    EXPECT_TRUE(fileText().contains("\"x\":\"1\""));

    prefs->SetString(QStringLiteral("GoogleAPIKey"), QStringLiteral("new-key"));
    prefs->Write();
    // "-key" matches both "old-key" and "new-key", so neither may be left.
    EXPECT_FALSE(fileText().contains("-key"));

    // After a restart the key is still there, kept in a file of the user's
    // only, and no warning ever shows it.
    auto again = store();
    ASSERT_TRUE(again->Run());
    EXPECT_EQ(again->GetString(QStringLiteral("googleapikey"), QString()), QStringLiteral("new-key"));
    QStringList const holders = filesHolding("new-key");
    // With no holder the loop would check nothing and still pass; the same goes for the warnings
    // below.
    ASSERT_FALSE(holders.isEmpty());
    for (QString const& file : holders)
        EXPECT_EQ(QFile::permissions(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
            << file.toStdString();
    EXPECT_FALSE(warnings.isEmpty());
    for (QString const& warning : warnings)
        EXPECT_FALSE(warning.contains(QStringLiteral("-key"))) << warning.toStdString();

    again->SetString(QStringLiteral("GoogleApiKey"), QString());
    // Erasing the key takes it out of the private file too, so the read falls back to its default.
    EXPECT_EQ(again->GetString(QStringLiteral("GoogleApiKey"), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_TRUE(filesHolding("new-key").isEmpty());
    EXPECT_TRUE(Dialogs::Requests().empty());
}

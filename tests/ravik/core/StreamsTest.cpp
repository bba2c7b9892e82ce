/*
 * Writes and reads small files in the test's home folder through the binary and text streams, and
 * compares them with what plain file helpers see on disk. Created files are followed from Create
 * through Write to Close, since the content only takes its place at the end. Failures are checked
 * by exception type and, where it matters, by the system's error number.
 */
#include "ravik/core/FolderItem.h"
#include "ravik/core/Streams.h"

#include "tests/support/qt/QtTest.h"

#include <QDir>
#include <QFile>

using namespace ravik;

class StreamsTest : public qvtest::QtTest {
protected:
    std::shared_ptr<FolderItem> item(QString const& name) { return std::make_shared<FolderItem>(home.file(name)); }
};

TEST_F(StreamsTest, CreatedFileReplacesTheOldOnlyWhenClosed)
{
    qvtest::writeFile(home.file("data.bin"), "old content");
    {
        auto stream = BinaryStream::Create(item("data.bin"), true);
        stream->Write("new");
        // Read from disk while the stream is still open: the written bytes must not show yet.
        EXPECT_EQ(qvtest::readFile(home.file("data.bin")), "old content");
        stream->Close();
    }
    EXPECT_EQ(qvtest::readFile(home.file("data.bin")), "new");

    {
        // Leaves the scope without Close, which must discard the bytes and keep the "new" written
        // before.
        auto abandoned = BinaryStream::Create(item("data.bin"), true);
        abandoned->Write("never");
    }
    EXPECT_EQ(qvtest::readFile(home.file("data.bin")), "new");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"data.bin"}); // no temporary file left
}

TEST_F(StreamsTest, CreateRefusesAnExistingFileUnlessOverwriting)
{
    qvtest::writeFile(home.file("data.bin"), "old");
    try {
        BinaryStream::Create(item("data.bin"));
        FAIL() << "an existing file was overwritten";
    } catch (IOException const& e) {
        EXPECT_EQ(e.ErrorNumber(), EEXIST);
    }
    // Permission to overwrite does not help when the folder itself is missing.
    EXPECT_THROW(BinaryStream::Create(item("missing/data.bin"), true), IOException);
    EXPECT_THROW(BinaryStream::Create(nullptr), NilObjectException);
    EXPECT_EQ(qvtest::readFile(home.file("data.bin")), "old");
}

TEST_F(StreamsTest, ReadsBytesUnchangedAndTextAsUtf8)
{
    // The length is given because the zero byte would otherwise end the array early. The 14 bytes
    // are 4 raw ones, 9 characters of text and the literal's closing zero.
    QByteArray const bytes("\xff\xfe\x00\x80 not text", 14);
    qvtest::writeFile(home.file("raw.bin"), bytes);
    auto binary = BinaryStream::Open(item("raw.bin"));
    EXPECT_EQ(binary->Length(), bytes.size());
    EXPECT_EQ(binary->Read(binary->Length()), bytes);
    binary->Close();

    qvtest::writeFile(home.file("text.txt"), "Grüße\r\nzweite Zeile");
    auto text = TextInputStream::Open(item("text.txt"));
    EXPECT_EQ(text->ReadAll(), QStringLiteral("Grüße\r\nzweite Zeile"));
    text->Close();

    try {
        BinaryStream::Open(item("missing.bin"));
        FAIL() << "a missing file was opened";
    } catch (IOException const& e) {
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
    }
}

TEST_F(StreamsTest, TextOutputCreatesOrAppends)
{
    auto created = TextOutputStream::Create(item("log.txt"));
    created->Write(QStringLiteral("first ü"));
    created->Close();
    auto appended = TextOutputStream::Open(item("log.txt"));
    // The carriage return is written as it stands; no line ending is added or translated on either
    // call.
    appended->Write(QStringLiteral("\rsecond"));
    appended->Close();
    EXPECT_EQ(qvtest::readFile(home.file("log.txt")), QStringLiteral("first ü\rsecond").toUtf8());
    EXPECT_THROW(TextOutputStream::Open(item("missing/log.txt")), IOException);
}

TEST_F(StreamsTest, OwnerOnlyFileIsPrivateAlsoWhenTheOldOneWasNot)
{
    auto const mode = [&](char const* name) { return QFile::permissions(home.file(QString::fromUtf8(name))); };
    qvtest::writeFile(home.file("shared.txt"), "old");
    // Lets others read the old file, so a replacement that took over its permissions would be
    // noticed.
    QFile::setPermissions(home.file("shared.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);

    for (char const* name : {"new.txt", "shared.txt"}) {
        auto stream = TextOutputStream::Create(item(QString::fromUtf8(name)), true, true);
        stream->Write(QStringLiteral("secret"));
        stream->Close();
        // Qt reports the current user's rights beside the owner's, so both pairs appear for a file
        // that only its owner can use.
        EXPECT_EQ(mode(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser) << name;
        EXPECT_EQ(qvtest::readFile(home.file(name)), "secret");
    }
}

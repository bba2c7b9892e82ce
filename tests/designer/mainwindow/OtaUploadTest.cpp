// The window-free parts of a firmware upload: which image an environment
// takes, piece sizes and positions, the build number that may enter the
// device's script and the offset a device asks to go on from.

#include "designer/mainwindow/OtaUpload.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

TEST(OtaUploadTest, EachEnvironmentOfTheTableTakesItsImageWhateverItsLetterCase)
{
    struct Case {
        QString env;
        std::optional<QString> path;
    };
    for (Case const& c : {Case{"ESP32", "std/firmware.bin"}, Case{"esp32ps", "std/firmware.psr.bin"},
                          Case{"Esp32S3", "s3/firmware.bin"}, Case{"esp32s3ps", "s3/firmware.psr.bin"},
                          Case{"RP2040", std::nullopt}, Case{"ESP32C3", std::nullopt}, Case{"", std::nullopt},
                          Case{"ESP32 ", std::nullopt}}) {
        SCOPED_TRACE(c.env.toStdString());
        std::optional<OtaUpload::ImageFile> const image = OtaUpload::ImageFor(c.env);
        ASSERT_EQ(image.has_value(), c.path.has_value());
        if (image) {
            EXPECT_EQ(image->folder + QLatin1Char('/') + image->file, *c.path);
        }
    }
}

TEST(OtaUploadTest, PiecesAreAtLeast4096BytesAndOtherwiseAsThePreferenceSays)
{
    struct Case {
        QString preference;
        std::int64_t bytes;
    };
    for (Case const& c : {Case{"4096", 4096}, Case{"1000", 4096}, Case{"abc", 4096}, Case{"", 4096},
                          Case{"-8192", 4096}, Case{"16384", 16384}, Case{" 8192 ", 8192}, Case{"8192abc", 8192},
                          Case{"4097", 4097}, Case{"99999999999999999999999", 4096}}) {
        SCOPED_TRACE(c.preference.toStdString());
        EXPECT_EQ(OtaUpload::PieceBytes(c.preference), c.bytes);
    }
}

TEST(OtaUploadTest, OnlyDigitsOrNothingBecomeTheBuildNumberOfTheScript)
{
    struct Case {
        QString version;
        std::optional<QString> build;
    };
    for (Case const& c : {Case{"2.0.5", "5"}, Case{"3.1.042", "042"}, Case{"2.0", ""}, Case{"", ""},
                          Case{"2.0.", ""}, Case{"2.0.5.9", "5"}, Case{"2.0.5a", std::nullopt},
                          Case{"2.0.5);drv.sys.reset(", std::nullopt}, Case{"2.0. 5", std::nullopt},
                          Case{"2.0.-5", std::nullopt}}) {
        SCOPED_TRACE(c.version.toStdString());
        EXPECT_EQ(OtaUpload::BuildNumber(c.version), c.build);
    }
    EXPECT_EQ(OtaUpload::ReceiveScript("5"), ":me.result = drv.sys.otaUpload(5,me.size,me.offset,me.data)");
    EXPECT_EQ(OtaUpload::ReceiveScript(""), ":me.result = drv.sys.otaUpload(,me.size,me.offset,me.data)");
}

TEST(OtaUploadTest, EachPieceEndsWhereTheOneSentBeforeBeganAndTheLastStartsTheFile)
{
    struct Case {
        std::int64_t end;
        std::int64_t pieceBytes;
        std::int64_t offset;
        std::int64_t length;
    };
    for (Case const& c : {Case{10000, 4096, 5904, 4096}, Case{5904, 4096, 1808, 4096}, Case{1808, 4096, 0, 1808},
                          Case{4096, 4096, 0, 4096}, Case{8192, 4096, 4096, 4096}, Case{0, 4096, 0, 0},
                          Case{4097, 4096, 1, 4096}}) {
        SCOPED_TRACE(c.end);
        OtaUpload::Piece const piece = OtaUpload::PieceBefore(c.end, c.pieceBytes);
        EXPECT_EQ(piece.offset, c.offset);
        EXPECT_EQ(piece.length, c.length);
    }
}

TEST(OtaUploadTest, ADeviceThatExpectsOtherDataNamesTheOffsetAsItsLastWord)
{
    struct Case {
        QString text;
        std::optional<std::int64_t> offset;
    };
    for (Case const& c : {Case{"expecting data at 8192", 8192}, Case{"expecting data 4096", 4096},
                          Case{"expecting data at 8192\n", 8192}, Case{"Expecting data at 8192", std::nullopt},
                          Case{"expecting data at", std::nullopt}, Case{"expecting data at -1", std::nullopt},
                          Case{"expecting data at 12ab", std::nullopt}, Case{"Flash write failed 4096", std::nullopt},
                          Case{"expecting data at 99999999999999999999", std::nullopt}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(OtaUpload::ResumeOffset(c.text), c.offset);
    }
}

TEST(OtaUploadTest, APieceIsReadOnlyFromTheFileTheUploadStartedWith)
{
    qvtest::TempDir folder;
    std::string const path = folder.file("firmware.bin");
    auto write = [&path](std::size_t size, char seed) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = char(seed + i * 7);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return bytes;
    };
    std::string const bytes = write(10000, 1);
    QByteArray const name(path.c_str());
    std::optional<OtaUpload::FileStamp> const stamp = OtaUpload::StampOf(name);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->size, 10000);
    EXPECT_FALSE(OtaUpload::StampOf(QByteArray(folder.path().c_str())).has_value());
    EXPECT_FALSE(OtaUpload::StampOf(QByteArray(folder.file("none.bin").c_str())).has_value());

    std::string piece(4096, '\0');
    EXPECT_EQ(OtaUpload::ReadPiece(name, *stamp, {5904, 4096}, piece.data()), OtaUpload::PieceRead::Read);
    EXPECT_EQ(piece, bytes.substr(5904, 4096));
    EXPECT_EQ(OtaUpload::ReadPiece(name, *stamp, {0, 1808}, piece.data()), OtaUpload::PieceRead::Read);
    EXPECT_EQ(piece.substr(0, 1808), bytes.substr(0, 1808));
    // Past the file's end the read comes short.
    EXPECT_EQ(OtaUpload::ReadPiece(name, *stamp, {9000, 4096}, piece.data()), OtaUpload::PieceRead::Failed);

    // The same size written again at another time is another file.
    write(10000, 2);
    struct timespec const times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(OtaUpload::ReadPiece(name, *stamp, {0, 4096}, piece.data()), OtaUpload::PieceRead::Changed);
    write(10001, 1);
    EXPECT_EQ(OtaUpload::ReadPiece(name, *stamp, {0, 4096}, piece.data()), OtaUpload::PieceRead::Changed);
    std::remove(path.c_str());
    EXPECT_EQ(OtaUpload::ReadPiece(name, *stamp, {0, 4096}, piece.data()), OtaUpload::PieceRead::Changed);
}

/*
 * Holds the steps of a firmware upload that can be worked out from texts, numbers and one file.
 * The image is cut from its end towards its start: PieceBefore gives each piece from the offset of
 * the one before. StampOf fixes which file is meant, and ReadPiece holds each read against that
 * stamp.
 */
#include "designer/mainwindow/OtaUpload.h"

#include "ravik/core/TextCompare.h"

#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// An empty text passes, which BuildNumber relies on and ResumeOffset rules out for itself.
bool otaAllDigits(QString const& text)
{
    for (QChar const c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

namespace OtaUpload {

std::optional<ImageFile> ImageFor(QString const& env)
{
    static struct {
        char const* env;
        char const* folder;
        char const* file;
    } const table[] = {{"ESP32", "std", "firmware.bin"},
                       {"ESP32PS", "std", "firmware.psr.bin"},
                       {"ESP32S3", "s3", "firmware.bin"},
                       {"ESP32S3PS", "s3", "firmware.psr.bin"}};
    for (auto const& row : table) {
        if (ravik::same(env, QLatin1String(row.env)))
            return ImageFile{QString::fromLatin1(row.folder), QString::fromLatin1(row.file)};
    }
    return std::nullopt;
}

std::int64_t PieceBytes(QString const& preference)
{
    constexpr std::int64_t Smallest = 4096;
    QString const text = preference.trimmed();
    qsizetype digits = 0;
    // Stops at the first other character: "8192 bytes" gives 8192, while "-5" has no leading digit
    // and ends at 4096.
    while (digits < text.size() && text[digits] >= QLatin1Char('0') && text[digits] <= QLatin1Char('9'))
        ++digits;
    bool ok = false;
    // Conversion fails for no digits and for a number too large, and both fall back to the
    // smallest size.
    std::int64_t const bytes = text.left(digits).toLongLong(&ok);
    return ok && bytes > Smallest ? bytes : Smallest;
}

std::optional<QString> BuildNumber(QString const& version)
{
    QStringList const fields = version.split(QLatin1Char('.'));
    // "1.2.345" gives "345", "1.2" gives an empty text, and "1.2.3b" gives nothing.
    QString const build = fields.size() >= 3 ? fields[2] : QString();
    if (!otaAllDigits(build))
        return std::nullopt;
    return build;
}

QString ReceiveScript(QString const& build)
{
    // The build text goes into the script as it stands, so it has to be one that BuildNumber let
    // through.
    return QStringLiteral(":me.result = drv.sys.otaUpload(") + build + QStringLiteral(",me.size,me.offset,me.data)");
}

Piece PieceBefore(std::int64_t end, std::int64_t pieceBytes)
{
    if (end <= 0)
        return {0, 0};
    // A file of 10000 bytes in pieces of 4096 goes as offset 5904, then 1808, then 0 with the
    // remaining 1808 bytes; an end of 0 then gives an empty piece.
    if (pieceBytes < end)
        return {end - pieceBytes, pieceBytes};
    return {0, end};
}

namespace {

FileStamp stampFrom(struct stat const& info)
{
    return {std::int64_t(info.st_size), std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

} // namespace

std::optional<FileStamp> StampOf(QByteArray const& path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampFrom(info);
}

PieceRead ReadPiece(QByteArray const& path, FileStamp const& stamp, Piece const& piece, char* into)
{
    int const fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    // A missing file counts as changed; any other reason, such as missing permission, is a
    // failure.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? PieceRead::Changed : PieceRead::Failed;
    struct stat info {};
    PieceRead result = PieceRead::Read;
    if (::fstat(fd, &info) != 0)
        result = PieceRead::Failed;
    else if (!S_ISREG(info.st_mode) || !(stampFrom(info) == stamp))
        result = PieceRead::Changed;
    for (std::int64_t done = 0; result == PieceRead::Read && done < piece.length;) {
        // A read may bring fewer bytes than asked, so the loop goes on from what is done. An
        // interrupted read is repeated, and an early end of file is a failure.
        ssize_t const got = ::pread(fd, into + done, std::size_t(piece.length - done), off_t(piece.offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            result = PieceRead::Failed;
        else
            done += got;
    }
    ::close(fd);
    return result;
}

std::optional<std::int64_t> ResumeOffset(QString const& errorText)
{
    if (!errorText.contains(QStringLiteral("expecting data")))
        return std::nullopt;
    QStringList const words = errorText.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString const last = words.isEmpty() ? QString() : words.last();
    // At most 15 digits always fit 64 bits, so the conversion below cannot overflow.
    if (last.isEmpty() || last.size() > 15 || !otaAllDigits(last))
        return std::nullopt;
    return last.toLongLong();
}

} // namespace OtaUpload

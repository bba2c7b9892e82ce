#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The parts of a firmware upload over the network that need no window: which
// image an environment takes, how big a piece is, what the device's script
// is told, where the next piece lies and where a device asks to go on.
namespace OtaUpload {

// The image of an environment (letter case ignored), below the folder
// "Devices" of the OS folder; none for an environment outside the table.
struct ImageFile {
    QString folder;
    QString file;
};
std::optional<ImageFile> ImageFor(QString const& env);

// Piece size from the preference text: its leading digits as a number,
// 4096 when that is smaller or there are none.
std::int64_t PieceBytes(QString const& preference);

// The build number the device's script is given: the third "."-separated
// field of the version text, empty when there is none. Only decimal digits
// may enter the script: any other field gives nothing.
std::optional<QString> BuildNumber(QString const& version);

// The script the device runs for each piece.
QString ReceiveScript(QString const& build);

// The piece that ends where the piece sent before began (the file's length
// for the first): at most `pieceBytes` long, never before the file's start.
struct Piece {
    std::int64_t offset = 0;
    std::int64_t length = 0;
};
Piece PieceBefore(std::int64_t end, std::int64_t pieceBytes);

// The firmware file as the upload found it: its size and the time of its
// last change, in nanoseconds.
struct FileStamp {
    std::int64_t size = -1;
    std::int64_t modified = 0;
    bool operator==(FileStamp const&) const = default;
};
// The stamp of the regular file at `path` (a name in the file system's
// encoding); none when there is no such file.
std::optional<FileStamp> StampOf(QByteArray const& path);

// One piece read into `into` (`piece.length` bytes): the file is opened,
// its stamp checked on the opened file, the piece read at its offset and the
// file closed again. Changed when the file is gone or not the one stamped.
enum class PieceRead { Read, Changed, Failed };
PieceRead ReadPiece(QByteArray const& path, FileStamp const& stamp, Piece const& piece, char* into);

// The offset a device names in an error such as "expecting data at 8192":
// the last word, when the text holds "expecting data" and that word is a
// whole decimal number; none otherwise.
std::optional<std::int64_t> ResumeOffset(QString const& errorText);

} // namespace OtaUpload

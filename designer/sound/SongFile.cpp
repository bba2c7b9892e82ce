/*
 * Reads a song file in one go and returns either its text or a message for the user, never both.
 * The checks run from opening through reading and size to encoding, and the first that fails
 * decides the message.
 */
#include "designer/sound/SongFile.h"

#include "ravik/core/FolderItem.h"

#include <QFile>
#include <QStringDecoder>

SongFileText ReadSongFile(ravik::FolderItem const& file, qint64 maxBytes)
{
    QString const name = file.Name();
    QFile input(file.NativePath());
    if (!input.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("The file \"%1\" could not be opened: %2").arg(name, input.errorString())};
    // One byte past the limit tells a file that is too long, also one whose
    // size the file system does not know beforehand.
    QByteArray const bytes = input.read(maxBytes + 1);
    // Checked before the size, because a failed read can also leave a short or empty array.
    if (input.error() != QFileDevice::NoError)
        return {std::nullopt, QStringLiteral("The file \"%1\" could not be read: %2").arg(name, input.errorString())};
    if (bytes.size() > maxBytes)
        return {std::nullopt, QStringLiteral("The file \"%1\" is larger than %2 MB and was not opened.")
                                  .arg(name)
                                  .arg(double(maxBytes) / (1024 * 1024))};
    QStringDecoder decode(QStringDecoder::Utf8);
    QString const text = decode(bytes);
    // The decoder knows of errors only after decoding. NUL is valid UTF-8, so it needs a test of
    // its own.
    if (decode.hasError() || bytes.contains('\0'))
        return {std::nullopt, QStringLiteral("The file \"%1\" is not a text file and was not opened.").arg(name)};
    return {text, QString()};
}

#include "designer/cloud/ZipArchive.h"

#include "ravik/core/Exceptions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace ZipArchive {

namespace {

using Reader = std::unique_ptr<archive, int (*)(archive*)>;

[[noreturn]] void refuse(QString const& archiveName, QString const& why)
{
    throw ravik::IOException(QStringLiteral("The package %1 cannot be unpacked: %2").arg(archiveName, why));
}

// The entry's place below the folder, or empty for a name that would leave it.
QString safeName(QString name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)) || (name.size() > 1 && name[1] == QLatin1Char(':')))
        return {};
    QStringList steps;
    for (QString const& step : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String(".."))
            return {};
        if (step != QLatin1String("."))
            steps << step;
    }
    return steps.join(QLatin1Char('/'));
}

} // namespace

void Unzip(QString const& archivePath, QString const& folder, Limits const& limits)
{
    QString const shown = QFileInfo(archivePath).fileName();
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    QByteArray const native = QFile::encodeName(archivePath);
    if (archive_read_open_filename(reader.get(), native.constData(), 64 * 1024) != ARCHIVE_OK)
        refuse(shown, QString::fromUtf8(archive_error_string(reader.get())));
    QDir const root(folder);
    std::int64_t total = 0;
    int count = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        int const status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            refuse(shown, QString::fromUtf8(archive_error_string(reader.get())));
        if (++count > limits.entries)
            refuse(shown, QStringLiteral("it holds more than %1 entries").arg(limits.entries));
        char const* rawName = archive_entry_pathname_utf8(entry);
        if (!rawName)
            rawName = archive_entry_pathname(entry);
        QString const raw = QString::fromUtf8(rawName ? rawName : "");
        QString const name = safeName(raw);
        if (name.isEmpty())
            refuse(shown, QStringLiteral("the entry \"%1\" lies outside the package").arg(raw));
        mode_t const type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            refuse(shown, QStringLiteral("the entry \"%1\" is not a plain file or folder").arg(raw));
        QString const target = root.filePath(name);
        if (type == AE_IFDIR) {
            if (!QDir().mkpath(target))
                refuse(shown, QStringLiteral("the folder \"%1\" cannot be made").arg(raw));
            continue;
        }
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limits.entryBytes)
            refuse(shown, QStringLiteral("the entry \"%1\" is too large").arg(raw));
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (QFileInfo(target).isSymLink() || QFileInfo(target).isDir())
            refuse(shown, QStringLiteral("the entry \"%1\" is there twice").arg(raw));
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            refuse(shown, QStringLiteral("the file \"%1\" cannot be written").arg(raw));
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        std::int64_t written = 0;
        char buffer[64 * 1024];
        for (;;) {
            la_ssize_t const got = archive_read_data(reader.get(), buffer, sizeof buffer);
            if (got == 0)
                break;
            if (got < 0)
                refuse(shown, QString::fromUtf8(archive_error_string(reader.get())));
            written += got;
            total += got;
            if (written > limits.entryBytes)
                refuse(shown, QStringLiteral("the entry \"%1\" is too large").arg(raw));
            if (total > limits.totalBytes)
                refuse(shown, QStringLiteral("it unpacks to more than %1 bytes").arg(limits.totalBytes));
            if (out.write(buffer, got) != got)
                refuse(shown, QStringLiteral("the file \"%1\" cannot be written").arg(raw));
        }
    }
}

void ZipFolder(QString const& folder, QString const& archivePath)
{
    QString const temporary = archivePath + QStringLiteral(".new");
    std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(writer.get());
    QByteArray const native = QFile::encodeName(temporary);
    auto fail = [&](QString const& why) {
        writer.reset();
        QFile::remove(temporary);
        throw ravik::IOException(QStringLiteral("The archive %1 cannot be written: %2").arg(archivePath, why));
    };
    if (archive_write_open_filename(writer.get(), native.constData()) != ARCHIVE_OK)
        fail(QString::fromUtf8(archive_error_string(writer.get())));
    QDir const base = QFileInfo(folder).absoluteDir();
    QStringList items{folder};
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        items << it.next();
    for (QString const& path : items) {
        QFileInfo const info(path);
        if (info.isSymLink() || (!info.isDir() && !info.isFile()))
            continue;
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
        QByteArray const name = (base.relativeFilePath(path) + (info.isDir() ? QStringLiteral("/") : QString())).toUtf8();
        archive_entry_set_pathname_utf8(entry.get(), name.constData());
        archive_entry_set_filetype(entry.get(), info.isDir() ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry.get(), info.isDir() ? 0755 : (info.isExecutable() ? 0755 : 0644));
        archive_entry_set_size(entry.get(), info.isDir() ? 0 : info.size());
        archive_entry_set_mtime(entry.get(), info.lastModified().toSecsSinceEpoch(), 0);
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            fail(QString::fromUtf8(archive_error_string(writer.get())));
        if (info.isDir())
            continue;
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            fail(QStringLiteral("%1 cannot be read").arg(path));
        while (!in.atEnd()) {
            QByteArray const chunk = in.read(64 * 1024);
            if (archive_write_data(writer.get(), chunk.constData(), size_t(chunk.size())) < 0)
                fail(QString::fromUtf8(archive_error_string(writer.get())));
        }
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        fail(QString::fromUtf8(archive_error_string(writer.get())));
    writer.reset();
    if (!QFile::rename(temporary, archivePath)) {
        QFile::remove(temporary);
        throw ravik::IOException(QStringLiteral("The archive %1 cannot be put in place.").arg(archivePath));
    }
}

} // namespace ZipArchive

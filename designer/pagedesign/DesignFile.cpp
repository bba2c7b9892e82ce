#include "designer/pagedesign/DesignFile.h"

#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/model/PageDocument.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/JSONItem.h"
#include "ravik/core/TextCompare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DesignFile {

namespace {

[[noreturn]] void fail(QString const& path, QString const& why)
{
    throw Failure{QStringLiteral("The design \"%1\" could not be opened: %2.").arg(QDir::toNativeSeparators(path), why)};
}

[[noreturn]] void failSave(QString const& path, QString const& why)
{
    throw Failure{QStringLiteral("The design could not be saved as \"%1\": %2.").arg(QDir::toNativeSeparators(path), why)};
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void checkSizes(CPageProject const& design, QString const& path)
{
    struct Size {
        char const* what;
        std::int64_t width;
        std::int64_t height;
    };
    Size const sizes[] = {{"page", design.width, design.height},
                          {"screen", design.widthScreen, design.heightScreen},
                          {"touch panel", design.widthTouch, design.heightTouch}};
    for (Size const& size : sizes) {
        for (std::int64_t const measure : {size.width, size.height}) {
            if (measure < 0 || measure > MaxScreenSize)
                fail(path, QStringLiteral("its %1 size of %2 x %3 pixels is outside 0 to %4")
                               .arg(QLatin1String(size.what))
                               .arg(size.width)
                               .arg(size.height)
                               .arg(MaxScreenSize));
        }
    }
}

} // namespace

std::shared_ptr<CPageProject> FromText(QString const& text, QString const& path)
{
    std::shared_ptr<ravik::JSONItem> json;
    try {
        json = PageDocument::parse(text);
    } catch (ravik::RuntimeException const&) {
        fail(path, QStringLiteral("it holds no valid JSON"));
    }
    QString const root = json->IsArray() ? QString() : json->Lookup(QStringLiteral("type"), QString()).StringValue();
    if (!ravik::same(root, QStringLiteral("CPageProject"))) {
        if (root.isEmpty())
            fail(path, QStringLiteral("it holds no page design"));
        fail(path, QStringLiteral("it holds a \"%1\", not a page design").arg(root));
    }
    std::shared_ptr<CPageProject> design;
    try {
        design = std::dynamic_pointer_cast<CPageProject>(PageDocument::make(json));
    } catch (ravik::RuntimeException const& e) {
        fail(path, QStringLiteral("it is damaged (%1)").arg(e.Message()));
    }
    if (!design)
        fail(path, QStringLiteral("it holds no page design"));
    checkSizes(*design, path);
    return design;
}

std::shared_ptr<CPageProject> Read(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    if (file.size() > MaxBytes)
        fail(path, QStringLiteral("it is %1 MB, more than the %2 MB a design may have")
                       .arg(file.size() / (1024 * 1024))
                       .arg(MaxBytes / (1024 * 1024)));
    QByteArray const bytes = file.read(MaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        fail(path, file.errorString());
    if (bytes.size() > MaxBytes)
        fail(path, QStringLiteral("it is more than the %1 MB a design may have").arg(MaxBytes / (1024 * 1024)));
    return FromText(QString::fromUtf8(bytes), path);
}

QString Text(std::shared_ptr<CPageProject> const& design)
{
    if (!design)
        throw ravik::NilObjectException(QStringLiteral("there is no design to write"));
    return PageDocument::write(design);
}

QString PartName(QString const& path)
{
    QFileInfo const info(path);
    return info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".saving"));
}

void Write(QString const& path, std::shared_ptr<CPageProject> const& design)
{
    if (!design)
        throw ravik::NilObjectException(QStringLiteral("there is no design to write"));
    QByteArray bytes = PageDocument::writeUtf8(design);
    bytes.append('\n');
    QString const part = PartName(path);
    QByteArray const partPath = QFile::encodeName(part);
    int const fd = ::open(partPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        failSave(path, systemReason());
    qsizetype written = 0;
    while (written < bytes.size()) {
        ssize_t const n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            QString const why = systemReason();
            ::close(fd);
            ::unlink(partPath.constData());
            failSave(path, why);
        }
        written += n;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        QString const why = systemReason();
        ::unlink(partPath.constData());
        failSave(path, why);
    }
    if (std::rename(partPath.constData(), QFile::encodeName(path).constData()) != 0) {
        QString const why = systemReason();
        ::unlink(partPath.constData());
        failSave(path, why);
    }
    // The rename itself reaches the disk with the folder.
    int const folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace DesignFile

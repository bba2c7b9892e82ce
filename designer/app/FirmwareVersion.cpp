#include "designer/app/FirmwareVersion.h"

#include "designer/core/Globals.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Dialogs.h"

#include <QFile>

namespace Globals {

QString Check_OSVersion()
{
    if (!folderOS)
        throw ravik::NilObjectException(QStringLiteral("Globals.folderOS"));
    std::shared_ptr<ravik::FolderItem> const devices = folderOS->Child(QStringLiteral("Devices"));
    std::shared_ptr<ravik::FolderItem> const standard = devices ? devices->Child(QStringLiteral("std")) : nullptr;
    if (!standard || !standard->Exists())
        return {};
    std::shared_ptr<ravik::FolderItem> const image = standard->Child(QStringLiteral("firmware.bin"));
    if (!image || !image->Exists())
        return {};

    QFile file(image->NativePath());
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        ravik::MessageBox(QStringLiteral("Oops - failed to create the output file."));
        return {};
    }

    return ImageVersionTag(bytes).value_or(QString());
}

std::optional<QString> ImageVersionTag(QByteArray const& bytes)
{
    static QByteArray const tag = QByteArrayLiteral("Xy*_&;");
    qsizetype const at = bytes.indexOf(tag);
    if (at < 0)
        return std::nullopt;
    QByteArray version = bytes.mid(at + tag.size(), 30 - tag.size());
    if (qsizetype const end = version.indexOf('\0'); end >= 0)
        version.truncate(end);
    return QString::fromUtf8(version);
}

} // namespace Globals

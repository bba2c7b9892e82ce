#include "designer/cloud/UpdateFolders.h"

#include "ravik/core/Exceptions.h"

#include <QCryptographicHash>
#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace UpdateFolders {

std::shared_ptr<ravik::FolderItem> PrivateTemporary()
{
    QString const path = QDir::tempPath() + QStringLiteral("/quorvel2-updates-%1").arg(getuid());
    QByteArray const native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw ravik::IOException(QStringLiteral("The folder %1 cannot be made.").arg(path), errno);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()
        || (info.st_mode & 077) != 0)
        throw ravik::IOException(QStringLiteral("The folder %1 is not a private folder of this user.").arg(path));
    return std::make_shared<ravik::FolderItem>(path);
}

std::shared_ptr<ravik::FolderItem> Downloads()
{
    return std::make_shared<ravik::FolderItem>(QDir::homePath() + QStringLiteral("/Downloads"));
}

bool IsPlainName(QString const& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QByteArray FileSha256(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace UpdateFolders

#include "ravik/core/FolderItem.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/FileType.h"
#include "ravik/core/Introspection.h"
#include "ravik/core/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ravik {

TypeInfo const& FolderItem::StaticType()
{
    // NativePath is what the engine reads of its data location.
    static TypeInfo const info(
        QStringLiteral("FolderItem"), &Object::StaticType(), nullptr,
        {PropertyInfo(QStringLiteral("NativePath"), &VariantTraits<QString>::type,
                      [](Object const& o) { return Variant(static_cast<FolderItem const&>(o).NativePath()); }, nullptr)});
    return info;
}

namespace {

[[noreturn]] void failWithErrno(QString const& what, QString const& path, int error)
{
    throw IOException(QStringLiteral("%1 \"%2\": %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))),
                      error);
}

bool linkStatus(QString const& path, struct stat& status)
{
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace

FolderItem::FolderItem(QString nativePath)
    : path_(QDir::cleanPath(nativePath))
{
}

QString FolderItem::ShellPath() const
{
    return Shell::Escaped(path_);
}

QString FolderItem::Name() const
{
    return QFileInfo(path_).fileName();
}

std::shared_ptr<FolderItem> FolderItem::Parent() const
{
    if (path_ == QStringLiteral("/") || path_.isEmpty())
        return nullptr;
    return std::make_shared<FolderItem>(QFileInfo(path_).path());
}

std::shared_ptr<FolderItem> FolderItem::Child(QString const& name) const
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")
        || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return nullptr;
    return std::make_shared<FolderItem>(path_ + QLatin1Char('/') + name);
}

bool FolderItem::Exists() const
{
    struct stat status;
    return linkStatus(path_, status);
}

bool FolderItem::IsFolder() const
{
    return QFileInfo(path_).isDir();
}

bool FolderItem::IsAlias() const
{
    struct stat status;
    return linkStatus(path_, status) && S_ISLNK(status.st_mode);
}

qint64 FolderItem::Length() const
{
    return QFileInfo(path_).size();
}

bool FolderItem::Locked() const
{
    struct stat status;
    return linkStatus(path_, status) && !S_ISLNK(status.st_mode) && (status.st_mode & S_IWUSR) == 0;
}

void FolderItem::Locked(bool locked) const
{
    struct stat status;
    if (!linkStatus(path_, status))
        failWithErrno(QStringLiteral("Cannot lock or unlock"), path_, errno);
    if (S_ISLNK(status.st_mode))
        return;
    mode_t const mode = locked ? (status.st_mode & ~mode_t(S_IWUSR)) : (status.st_mode | S_IWUSR);
    if (::chmod(QFile::encodeName(path_).constData(), mode & 07777) != 0)
        failWithErrno(QStringLiteral("Cannot lock or unlock"), path_, errno);
}

void FolderItem::CreateFolder() const
{
    if (::mkdir(QFile::encodeName(path_).constData(), 0777) == 0)
        return;
    int const error = errno;
    if (error == EEXIST && IsFolder())
        return;
    failWithErrno(QStringLiteral("Cannot create the folder"), path_, error);
}

void FolderItem::Remove() const
{
    struct stat status;
    QByteArray const native = QFile::encodeName(path_);
    if (!linkStatus(path_, status))
        failWithErrno(QStringLiteral("Cannot remove"), path_, errno);
    int const result = S_ISDIR(status.st_mode) ? ::rmdir(native.constData()) : ::unlink(native.constData());
    if (result != 0)
        failWithErrno(QStringLiteral("Cannot remove"), path_, errno);
}

std::vector<std::shared_ptr<FolderItem>> FolderItem::Children() const
{
    // O_NOFOLLOW keeps a link in place of the folder from being listed.
    QByteArray const native = QFile::encodeName(path_);
    int const fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        failWithErrno(QStringLiteral("Cannot list the folder"), path_, errno);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        int const error = errno;
        ::close(fd);
        failWithErrno(QStringLiteral("Cannot list the folder"), path_, error);
    }
    QStringList names;
    errno = 0;
    while (dirent const* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QFile::decodeName(entry->d_name));
    }
    int const error = errno;
    ::closedir(dir);
    if (error != 0)
        failWithErrno(QStringLiteral("Cannot list the folder"), path_, error);
    std::sort(names.begin(), names.end());
    std::vector<std::shared_ptr<FolderItem>> children;
    children.reserve(size_t(names.size()));
    for (QString const& name : names)
        children.push_back(std::make_shared<FolderItem>(path_ + QLatin1Char('/') + name));
    return children;
}

QString FolderItem::Type() const
{
    return FileType::TypeNameOf(Name());
}

bool FolderItem::IsInside(FolderItem const& folder) const
{
    QString const resolved = QFileInfo(path_).canonicalFilePath();
    QString const root = QFileInfo(folder.path_).canonicalFilePath();
    if (resolved.isEmpty() || root.isEmpty())
        return false;
    return resolved == root || resolved.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

namespace SpecialFolder {

namespace {

std::shared_ptr<FolderItem> fromEnvironment(char const* variable, QStandardPaths::StandardLocation fallback)
{
    QString const value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return std::make_shared<FolderItem>(value);
    return std::make_shared<FolderItem>(QStandardPaths::writableLocation(fallback));
}

} // namespace

std::shared_ptr<FolderItem> ApplicationData()
{
    return fromEnvironment("XDG_DATA_HOME", QStandardPaths::GenericDataLocation);
}

std::shared_ptr<FolderItem> Documents()
{
    return fromEnvironment("XDG_DOCUMENTS_DIR", QStandardPaths::DocumentsLocation);
}

} // namespace SpecialFolder

} // namespace ravik

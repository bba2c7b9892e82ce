#include "ravik/core/FileType.h"

#include "ravik/core/TextCompare.h"

#include <QMutex>

namespace ravik {

namespace {

struct Registry {
    QMutex lock;
    std::vector<FileType::Registered> types;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

QString join(QString const& a, QString const& b)
{
    QString joined = a + QLatin1Char(';') + b;
    joined.replace(QStringLiteral(";;"), QStringLiteral(";"));
    return joined;
}

} // namespace

FileType::operator QString() const
{
    if (!registered_) {
        registered_ = true;
        Registered entry{Name, {}};
        for (QString extension : Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            extension = extension.trimmed();
            if (extension.startsWith(QLatin1Char('.')))
                extension.remove(0, 1);
            if (!extension.isEmpty())
                entry.extensions.append(extension);
        }
        Registry& r = registry();
        QMutexLocker locker(&r.lock);
        r.types.push_back(std::move(entry));
    }
    return Name;
}

QString FileType::TypeNameOf(QString const& fileName)
{
    qsizetype const dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    QString const extension = fileName.mid(dot + 1);
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    for (Registered const& type : r.types) {
        for (QString const& candidate : type.extensions) {
            if (candidate != QStringLiteral("*") && same(candidate, extension))
                return type.name;
        }
    }
    return {};
}

std::vector<FileType::Registered> FileType::TypesInFilter(QString const& filter)
{
    std::vector<Registered> found;
    QStringList const names = filter.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    for (Registered const& type : r.types) {
        for (QString const& name : names) {
            if (same(type.name, name.trimmed())) {
                found.push_back(type);
                break;
            }
        }
    }
    return found;
}

QString operator+(FileType const& a, FileType const& b)
{
    return join(QString(a), QString(b));
}

QString operator+(FileType const& a, QString const& b)
{
    return join(QString(a), b);
}

QString operator+(QString const& a, FileType const& b)
{
    return join(a, QString(b));
}

} // namespace ravik

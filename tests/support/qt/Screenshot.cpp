#include "tests/support/qt/Screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <stdexcept>

namespace qvtest {

QString screenshotFolder()
{
    QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        QString build = qEnvironmentVariable("QV_BUILD_DIR");
#ifdef QV_BUILD_TREE
        if (build.isEmpty())
            build = QStringLiteral(QV_BUILD_TREE);
#endif
        folder = (build.isEmpty() ? QDir::tempPath() + QStringLiteral("/qv") : build) + QStringLiteral("/screenshots");
    }
    return folder;
}

QString screenshot(QWidget* widget, QString const& name)
{
    QString const folder = screenshotFolder();
    QDir().mkpath(folder);
    QString const path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!widget->grab().save(path, "PNG"))
        throw std::runtime_error("cannot write the screenshot " + path.toStdString());
    return path;
}

} // namespace qvtest

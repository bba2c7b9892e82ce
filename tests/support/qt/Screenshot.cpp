/*
 * Renders widgets with grab() and saves them as PNG files in a folder chosen from the environment
 * or the build settings. Both entry points get their path from screenshotPath(), which creates the
 * folder, and throw when the image cannot be saved.
 */
#include "tests/support/qt/Screenshot.h"

#include <QDir>
#include <QColor>
#include <QImage>
#include <QPainter>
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
        // Only this fallback appends a subfolder: a build folder /b gives /b/screenshots, while
        // QV_SCREENSHOT_DIR is used as it stands.
        folder = (build.isEmpty() ? QDir::tempPath() + QStringLiteral("/qv") : build) + QStringLiteral("/screenshots");
    }
    return folder;
}

namespace {

QString screenshotPath(QString const& name)
{
    QString const folder = screenshotFolder();
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

} // namespace

QString screenshot(QWidget* widget, QString const& name)
{
    QString const path = screenshotPath(name);
    if (!widget->grab().save(path, "PNG"))
        throw std::runtime_error("cannot write the screenshot " + path.toStdString());
    return path;
}

QString screenshotOfScreen(QSize screen, std::vector<QWidget*> const& backToFront, QString const& name)
{
    QImage image(screen, QImage::Format_RGB32);
    image.fill(QColor(0x50, 0x60, 0x70));
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        for (QWidget* window : backToFront) {
            QRect const frame = window->geometry();
            painter.drawPixmap(frame.topLeft(), window->grab());
            painter.setPen(Qt::black);
            // The outline lies just outside the window: one covering x 10 to 109 gets its lines at
            // x 9 and 110.
            painter.drawRect(frame.adjusted(-1, -1, 0, 0));
        }
    }
    QString const path = screenshotPath(name);
    if (!image.save(path, "PNG"))
        throw std::runtime_error("cannot write the screenshot " + path.toStdString());
    return path;
}

} // namespace qvtest

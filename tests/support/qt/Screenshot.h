#pragma once

#include <QSize>
#include <QString>

#include <vector>

class QWidget;

namespace qvtest {

// The folder screenshots go to: $QV_SCREENSHOT_DIR, else "screenshots" in
// the build tree ($QV_BUILD_DIR, else the tree the test support was built
// in), else qv/screenshots in the temporary folder; never the source tree.
QString screenshotFolder();

// Renders the widget (a window, shown or not) offscreen and writes it as
// <name>.png to the screenshot folder, for a reviewer to look at. Returns
// the file's path.
QString screenshot(QWidget* widget, QString const& name);

// Draws the windows at their places on a screen of that size, each later
// one over the ones before (back to front), and writes it as <name>.png to
// the screenshot folder; for windows that no real screen of that size
// shows. Returns the file's path.
QString screenshotOfScreen(QSize screen, std::vector<QWidget*> const& backToFront, QString const& name);

} // namespace qvtest

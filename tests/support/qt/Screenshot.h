#pragma once

#include <QString>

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

} // namespace qvtest

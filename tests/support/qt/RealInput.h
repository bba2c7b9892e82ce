#pragma once

#include <QKeySequence>
#include <QPoint>

class QWidget;

namespace qvtest {

// Input as a user gives it: through the window system's path, so that
// shortcuts, focus and the widgets' own mouse handling all take part.

// Shows the window, brings it to the front and waits until it is the
// active window, then runs what that set off; false when it never became
// active.
bool activate(QWidget* window);
// Presses and releases the keys (one combination, such as Ctrl+Q) on the
// widget that has the focus in the active window.
void pressKeys(QKeySequence const& keys);
// A left click at the point, in the widget's own coordinates.
void click(QWidget* widget, QPoint at);
// A left click whose pointer moves by `shift` while the button is down, as
// a hand's click does; the event loop runs before the button comes up.
void clickWithShake(QWidget* widget, QPoint at, QPoint shift);

} // namespace qvtest

#include "tests/support/qt/RealInput.h"

#include "tests/support/qt/QtTest.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

namespace qvtest {

bool activate(QWidget* window)
{
    window->show();
    // Without a window manager a window shown a moment earlier takes the
    // focus when it is mapped, after this request: ask again until this
    // window is the active one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The offscreen platform keeps no stacking order and says so on raise().
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            window->raise();
        window->activateWindow();
        if (QTest::qWaitForWindowActive(window, 1000)) {
            // What the activation set off (menus rebuilt for the window, say)
            // is done before the user's next key.
            flushEvents();
            return true;
        }
    }
    return false;
}

void pressKeys(QKeySequence const& keys)
{
    QKeyCombination const combination = keys[0];
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
}

void click(QWidget* widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void clickWithShake(QWidget* widget, QPoint at, QPoint shift)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(widget, at + shift);
    // Auto-scrolling, drag starts and the like run from timers.
    QTest::qWait(200);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at + shift);
}

} // namespace qvtest

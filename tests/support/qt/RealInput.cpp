#include "tests/support/qt/RealInput.h"

#include "tests/support/qt/QtTest.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace qvtest {

bool activate(QWidget* window)
{
    window->show();
    // Without a window manager a window shown a moment earlier takes the
    // focus when it is mapped, which may be after this request: every shown
    // window is mapped first, then this one is asked for until it is the
    // active one and stays so once the events it set off have run.
    QList<QPointer<QWidget>> windows;
    for (QWidget* shown : QApplication::topLevelWidgets())
        windows << shown;
    // Waiting runs the event loop, which may delete windows.
    for (QPointer<QWidget> const& shown : windows) {
        // One that is never mapped (a window the test hides) is no threat.
        if (shown && shown->isVisible() && shown->windowHandle() && !QTest::qWaitForWindowExposed(shown, 1000))
            continue;
    }
    flushEvents();
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The offscreen platform keeps no stacking order and says so on raise().
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            window->raise();
        window->activateWindow();
        if (QTest::qWaitForWindowActive(window, 1000)) {
            // What the activation set off (menus rebuilt for the window, say)
            // is done before the user's next key.
            flushEvents();
            if (window->isActiveWindow())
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

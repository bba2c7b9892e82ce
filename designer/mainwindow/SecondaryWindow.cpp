/*
 * Places a window when it opens and keeps its position when it closes. PlaceWindow starts from
 * DefaultPlace, lets kept preferences override it and passes the result through OnScreen, so a
 * stale position cannot put the window out of reach.
 */
#include "designer/mainwindow/SecondaryWindow.h"

#include "designer/core/Globals.h"
#include "designer/mainwindow/winQVDesigner.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// One cascading step from the main window.
constexpr int OffsetStep = 40;

QRect mainScreenArea()
{
    QScreen* const screen = QGuiApplication::primaryScreen();
    // Without any screen a fixed area of 1024 by 768 stands in, so callers need no check for null.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

SecondaryWindow::SecondaryWindow(QString placeKey)
    : placeKey_(std::move(placeKey))
{
    Closing.AddHandler([this] {
        keepPlace();
        Event_Closing();
    });
}

std::shared_ptr<winQVDesigner> SecondaryWindow::OpenMainWindow()
{
    for (auto const& window : ravik::DesktopWindow::Windows()) {
        // A main window that is closed but still listed is passed over.
        if (auto main = std::dynamic_pointer_cast<winQVDesigner>(window); main && !main->IsClosed())
            return main;
    }
    return nullptr;
}

QPoint SecondaryWindow::OnScreen(QRect const& frame)
{
    // The title strip must lie on some screen, or the user could never reach
    // the window (a display that was unplugged, a file edited by hand).
    QRect const titleStrip(frame.left(), frame.top(), frame.width(), 30);
    for (QScreen* screen : QGuiApplication::screens()) {
        QRect const seen = screen->availableGeometry().intersected(titleStrip);
        // At least 50 of the strip's width must show on one single screen. With a screen starting
        // at 0, a frame 1000 wide at left -960 shows 40 and is moved.
        if (seen.width() >= 50 && seen.height() > 0)
            return frame.topLeft();
    }
    QRect const area = mainScreenArea();
    // Normally 55 below the area's top; in an area only 60 high it is 30, which leaves room for
    // the strip.
    return {area.left(), area.top() + std::min(55, std::max(0, area.height() - 30))};
}

QPoint SecondaryWindow::OffsetFromMainWindow()
{
    if (std::shared_ptr<winQVDesigner> const main = OpenMainWindow())
        return {main->Left() + OffsetStep, main->Top() + OffsetStep};
    QRect const area = mainScreenArea();
    return {area.left() + OffsetStep, area.top() + OffsetStep};
}

std::optional<QPoint> SecondaryWindow::BesideMainWindow(int width, int below)
{
    std::shared_ptr<winQVDesigner> const main = OpenMainWindow();
    if (!main)
        return std::nullopt;
    // A negative result is taken to mean that the window does not fit beside the main one.
    int const left = winQVDesigner::dockedLeft(mainScreenArea().width(), main->Left(), main->Width(), -1, width);
    if (left < 0)
        return std::nullopt;
    return QPoint(left, main->Top() + below);
}

QPoint SecondaryWindow::DefaultPlace() const
{
    return OffsetFromMainWindow();
}

void SecondaryWindow::PlaceWindow()
{
    QPoint place = DefaultPlace();
    if (Globals::Prefs) {
        // Each coordinate falls back on its own, so a single kept value is still used.
        place.setX(int(Globals::Prefs->GetInteger(placeKey_ + QStringLiteral("_Left"), place.x())));
        place.setY(int(Globals::Prefs->GetInteger(placeKey_ + QStringLiteral("_Top"), place.y())));
    }
    place = OnScreen(QRect(place, QSize(Width(), Height())));
    Left(place.x());
    Top(place.y());
}

void SecondaryWindow::keepPlace()
{
    // A window the window system never showed has no place of its own.
    if (!Globals::Prefs || !widget()->windowHandle())
        return;
    Globals::Prefs->SetInteger(placeKey_ + QStringLiteral("_Left"), Left());
    Globals::Prefs->SetInteger(placeKey_ + QStringLiteral("_Top"), Top());
}

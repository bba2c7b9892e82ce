#include "designer/ui/SecondaryWindow.h"

#include "designer/core/Globals.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// One cascading step from the main window.
constexpr int OffsetStep = 40;

QRect mainScreenArea()
{
    return SecondaryWindow::PlacementArea();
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

std::shared_ptr<AccompaniedWindow> SecondaryWindow::OpenMainWindow()
{
    for (auto const& window : ravik::DesktopWindow::Windows()) {
        if (auto main = std::dynamic_pointer_cast<AccompaniedWindow>(window); main && !main->IsClosed())
            return main;
    }
    return nullptr;
}

QPoint SecondaryWindow::OnScreen(QRect const& frame)
{
    // The title strip must lie on some screen, or the user could never reach
    // the window (a display that was unplugged, a file edited by hand).
    QRect const titleStrip(frame.left(), frame.top(), frame.width(), 30);
    std::vector<QRect> areas;
    if (ScreenArea) {
        areas.push_back(ScreenArea());
    } else {
        for (QScreen* screen : QGuiApplication::screens())
            areas.push_back(screen->availableGeometry());
    }
    for (QRect const& area : areas) {
        QRect const seen = area.intersected(titleStrip);
        if (seen.width() >= 50 && seen.height() > 0)
            return frame.topLeft();
    }
    QRect const area = mainScreenArea();
    return {area.left(), area.top() + std::min(55, std::max(0, area.height() - 30))};
}

QPoint SecondaryWindow::OffsetFromMainWindow()
{
    if (std::shared_ptr<AccompaniedWindow> const main = OpenMainWindow())
        return {main->Left() + OffsetStep, main->Top() + OffsetStep};
    QRect const area = mainScreenArea();
    return {area.left() + OffsetStep, area.top() + OffsetStep};
}

std::optional<QPoint> SecondaryWindow::BesideMainWindow(int width, int below)
{
    std::shared_ptr<AccompaniedWindow> const main = OpenMainWindow();
    if (!main)
        return std::nullopt;
    int const left = WindowPlacement::DockedLeft(mainScreenArea().width(), main->Left(), main->Width(), -1, width);
    if (left < 0)
        return std::nullopt;
    return QPoint(left, main->Top() + below);
}

WindowPlacement::Placed SecondaryWindow::AccompanyingPlace(QSize size, int below, std::vector<QRect> const& others)
{
    std::shared_ptr<AccompaniedWindow> const main = OpenMainWindow();
    if (!main) {
        QRect const area = mainScreenArea();
        return {QRect(QPoint(area.left() + OffsetStep, area.top() + OffsetStep + below), size), true, false};
    }
    return WindowPlacement::Place(mainScreenArea(), QRect(main->Left(), main->Top(), main->Width(), main->Height()),
                                  main->DeviceListWidth(), size, below, others);
}

SecondaryWindow::AccompanyingPlacement SecondaryWindow::OpenAccompanying(ravik::DesktopWindow& window, QString const& key,
                                                                         int below, std::vector<QRect> const& others)
{
    QString const leftKey = key + QStringLiteral("_Left");
    QString const topKey = key + QStringLiteral("_Top");
    std::optional<QPoint> forced;
    QPoint place;
    if (Globals::Prefs && Globals::Prefs->HasKey(leftKey) && Globals::Prefs->HasKey(topKey)) {
        place = QPoint(int(Globals::Prefs->GetInteger(leftKey, 0)), int(Globals::Prefs->GetInteger(topKey, 0)));
    } else {
        WindowPlacement::Placed const placed = AccompanyingPlace(QSize(window.Width(), window.Height()), below, others);
        place = placed.frame.topLeft();
        window.Width(placed.frame.width());
        if (!placed.beside) {
            forced = place;
        } else if (Globals::Prefs) {
            // The place a user expects the window at is kept as chosen.
            Globals::Prefs->SetInteger(leftKey, place.x());
            Globals::Prefs->SetInteger(topKey, place.y());
        }
    }
    // A kept place that no screen shows any more comes back onto the main
    // screen.
    place = OnScreen(QRect(place, QSize(window.Width(), window.Height())));
    window.Left(place.x());
    window.Top(place.y());
    if (forced)
        forced = place;
    return {true, forced};
}

bool SecondaryWindow::CanPlaceAccompanying(QString const& key)
{
    return OpenMainWindow()
           || (Globals::Prefs && Globals::Prefs->HasKey(key + QStringLiteral("_Left"))
               && Globals::Prefs->HasKey(key + QStringLiteral("_Top")));
}

void SecondaryWindow::KeepAccompanyingPlace(ravik::DesktopWindow& window, QString const& key,
                                            AccompanyingPlacement const& placement)
{
    if (!Globals::Prefs || !placement.placed
        || (placement.forced && *placement.forced == QPoint(window.Left(), window.Top())))
        return;
    Globals::Prefs->SetInteger(key + QStringLiteral("_Left"), window.Left());
    Globals::Prefs->SetInteger(key + QStringLiteral("_Top"), window.Top());
}

QRect SecondaryWindow::PlacementArea()
{
    if (ScreenArea)
        return ScreenArea();
    QScreen* const screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QPoint SecondaryWindow::DefaultPlace() const
{
    return OffsetFromMainWindow();
}

void SecondaryWindow::PlaceWindow()
{
    QPoint place = DefaultPlace();
    if (Globals::Prefs) {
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

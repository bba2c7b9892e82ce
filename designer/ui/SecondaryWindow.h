#pragma once

#include "designer/ui/AccompaniedWindow.h"
#include "designer/ui/WindowPlacement.h"
#include "ravik/ui/DesktopWindow.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A window that opens beside the main window: at the place the user left it
// (kept in the preferences under "<key>_Left" and "<key>_Top" when it
// closes), else at the place DefaultPlace gives, by default offset from the
// main window's top left corner. A kept place that no screen shows any more
// comes back onto the main screen.
class SecondaryWindow : public ravik::DesktopWindow {
public:
    explicit SecondaryWindow(QString placeKey);

    QString const& PlaceKey() const { return placeKey_; }

    // The open main window, or nullptr; never makes one.
    static std::shared_ptr<AccompaniedWindow> OpenMainWindow();
    // The top left corner that keeps a window of that frame reachable: the
    // frame's own when some screen shows enough of its title strip, else
    // one near the top left of the main screen's available area.
    static QPoint OnScreen(QRect const& frame);
    // Offset from the main window (cascading one step down and right);
    // without a main window, the same step from the available area's top
    // left.
    static QPoint OffsetFromMainWindow();
    // Beside the main window's right edge, `below` pixels under its top,
    // when a window `width` wide fits there on the main screen; else nothing.
    static std::optional<QPoint> BesideMainWindow(int width, int below);
    // Where a window of that size that accompanies the main window opens
    // when no place is kept (WindowPlacement::Place on the main screen,
    // clear of the windows in `others`); without a main window, offset
    // from the main screen's top left.
    static WindowPlacement::Placed AccompanyingPlace(QSize size, int below, std::vector<QRect> const& others = {});

    // Where a window that accompanies the main window was placed: not yet,
    // or at a place that is the user's, or at one the screen forced.
    struct AccompanyingPlacement {
        bool placed = false;
        std::optional<QPoint> forced;
    };
    // Places a window that accompanies the main window: at the place kept
    // under "<key>_Left" and "<key>_Top", else at AccompanyingPlace (at the
    // width it gives).
    static AccompanyingPlacement OpenAccompanying(ravik::DesktopWindow& window, QString const& key, int below,
                                                  std::vector<QRect> const& others = {});
    // Whether OpenAccompanying has what it needs now: a kept place, or the
    // main window open. A window made before the main window opens is
    // placed when it is first shown.
    static bool CanPlaceAccompanying(QString const& key);
    // Keeps the window's place under the key, unless it was never placed or
    // still stands at the place the screen forced.
    static void KeepAccompanyingPlace(ravik::DesktopWindow& window, QString const& key,
                                      AccompanyingPlacement const& placement);

    // The area windows are placed on: the main screen's available area, or
    // what ScreenArea gives when set (tests give a screen of their own).
    static QRect PlacementArea();
    static inline std::function<QRect()> ScreenArea;

protected:
    // Where the window opens when no place is kept.
    virtual QPoint DefaultPlace() const;

    void PlaceWindow() override;
    // Runs when the window closes, after its place is kept.
    virtual void Event_Closing() {}

private:
    void keepPlace();

    QString placeKey_;
};

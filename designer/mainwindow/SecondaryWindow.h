#pragma once

#include "ravik/ui/DesktopWindow.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class winQVDesigner;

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
    static std::shared_ptr<winQVDesigner> OpenMainWindow();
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

#pragma once

#include "ravik/core/Timer.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopWindow.h"

#include <cstdint>

namespace ravik {
class Graphics;
class Picture;
} // namespace ravik

// The About window: the program logo above a credits area in which the
// credits scroll upward by one point per paint. After Init the list waits
// 1.5 s, then scrolls at 20 points a second until it has passed, rests at
// its start, and scrolls again on a mouse press. The wheel moves it while
// the Command key is held.
class winAbout : public ravik::DesktopWindow {
public:
    winAbout();

    std::int64_t rowCount = 30;
    std::int64_t rowStart = 0;
    std::int64_t rowEnd = 0;
    std::int64_t lineOff = 0;
    std::int64_t leftOff = 0;
    std::int64_t topOff = 0;

    ravik::Timer& Timer1() { return timer1_; }
    std::shared_ptr<ravik::DesktopCanvas> const& fldCredits() const { return fldCredits_; }

    void Init();
    void Do_Credits(ravik::Graphics& g);
    void Draw_Text(QString const& text, ravik::Picture& picture, int kind);

    void Timer1_Action(ravik::Timer& timer);
    void fldCredits_Paint(ravik::DesktopCanvas& canvas, ravik::Graphics& g);
    bool Event_MouseDown(int x, int y);
    bool Event_MouseWheel(int x, int y, int deltaX, int deltaY);
    bool _FileClose_Action();

private:
    void CreateControls();
    void AddMenuHandlers();

    ravik::Timer timer1_;
    std::shared_ptr<ravik::DesktopCanvas> fldCredits_;
    // The device operating system version, read once per Init so that the
    // image is not read twenty times a second while the credits scroll.
    QString osVersion_;
};

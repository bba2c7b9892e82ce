#pragma once

// Where the main window is, for the default places of the monitoring
// windows beside it. Only an open main window counts: a monitor window made
// while there is none (before the start or while the application closes)
// must not bring one up; it is then placed as if the main window stood at
// the screen's corner with no width.
struct MainWindowPlace {
    int left = 0;
    int top = 0;
    int width = 0;

    static MainWindowPlace Current();
};

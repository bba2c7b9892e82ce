#pragma once

#include <QGuiApplication>

// The one application object of a fuzz target, on the offscreen platform so
// that no display is needed.
inline void startHeadlessQt()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

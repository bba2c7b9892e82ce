/*
 * Takes the place from the first open winQVDesigner in the window list; without one, all three
 * figures stay zero.
 */
#include "designer/monitor/MainWindowPlace.h"

#include "designer/mainwindow/winQVDesigner.h"

MainWindowPlace MainWindowPlace::Current()
{
    for (auto const& window : ravik::DesktopWindow::Windows()) {
        if (auto const main = std::dynamic_pointer_cast<winQVDesigner>(window); main && !main->IsClosed())
            return MainWindowPlace{main->Left(), main->Top(), main->Width()};
    }
    return {};
}

// A second running application for the clipboard test: its page canvas
// pastes what the system clipboard holds onto an empty page, and the
// pasted element's document text goes to the standard output ("none" when
// nothing was pasted, "failed: <message>" when the paste failed).
//
// Usage: qv_clipboard_paste_child

#include "designer/pagedesign/canvas/CPane.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/model/PageDocument.h"
#include "designer/pagedesign/model/PageModel.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/DesktopWindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    RegisterPageModel();
    auto window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
    auto canvas = window->NewControl<CPane>(QStringLiteral("Pane"), 0, 0, 320, 240);
    canvas->Init(QStringLiteral("Dashboard"));
    auto page = std::make_shared<CPage>();
    canvas->pageProject->pages.push_back(page);
    canvas->presentPage = page;
    QByteArray out = "none";
    try {
        canvas->Element_Paste();
        if (page->arrayElements.size() == 1)
            out = PageDocument::write(page->arrayElements[0]).toUtf8();
    } catch (ravik::RuntimeException const& error) {
        out = "failed: " + error.Message().toUtf8();
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

/*
 * Builds the help page window and fills its viewer. The constructor sets size, controls and menu
 * commands; after that callers hand over a title with an address (Init) or with a problem text
 * (InitProblem). Both set the title and the stored address before they touch the viewer, then end
 * in LoadURL or in LoadPage with a paragraph put together here.
 */
#include "designer/viewers/winHTML.h"

#include "designer/dialogs/WindowSettings.h"
#include "ravik/core/Color.h"
#include "ravik/ui/DesktopMenuBar.h"

namespace {

char const* const ViewerEditItems[] = {"EditClear", "EditCopy", "EditCut", "EditPaste", "EditSelectAll"};

} // namespace

winHTML::winHTML()
    : SecondaryWindow(QStringLiteral("Help"))
{
    Layout();
    CreateControls();
    AddMenuHandlers();
    // The focus can move between two uses of the menu, so the Edit items are worked out anew
    // whenever this event fires, not once here.
    MenuBarSelected.AddHandler([this] { enableEditItems(); });
}

void winHTML::Layout()
{
    WindowSettings{QStringLiteral("Help"), Types::Document, 1116, 620, 300, 150, true, true, Locations::MainScreen}
        .applyTo(*this);
}

void winHTML::CreateControls()
{
    _CreateControls0();
}

void winHTML::_CreateControls0()
{
    htmlViewer1_ = NewControl<ravik::DesktopHTMLViewer>(QStringLiteral("HTMLViewer1"), 0, 0, 1116, 600);
    lockAllEdges(*htmlViewer1_);

    // Starts where the viewer ends: 600 plus its height of 20 makes the window's 620. In width, 20
    // + 1076 leaves 20 free of the 1116.
    lblInfo_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblInfo"), 20, 600, 1076, 20);
    lblInfo_->LockLeft(true);
    lblInfo_->LockRight(true);
    lblInfo_->LockBottom(true);
    lblInfo_->TextColor(ravik::Color::RGB(0, 0, 0));
    lblInfo_->Selectable(false);
}

void winHTML::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    // The viewer is read-only: cutting, pasting and deleting change nothing.
    AddMenuHandler(QStringLiteral("EditCopy"), [this] {
        htmlViewer1_->Copy();
        return true;
    });
    AddMenuHandler(QStringLiteral("EditSelectAll"), [this] {
        htmlViewer1_->SelectAll();
        return true;
    });
    for (char const* name : {"EditCut", "EditPaste", "EditClear"})
        AddMenuHandler(QLatin1String(name), [] { return true; });
}

void winHTML::enableEditItems()
{
    std::shared_ptr<ravik::DesktopMenuBar> const bar = MenuBar();
    if (!bar)
        return;
    bool const focused = htmlViewer1_->HasFocus();
    for (char const* name : ViewerEditItems) {
        if (std::shared_ptr<ravik::DesktopMenuItem> const item = bar->FindItem(QLatin1String(name)))
            item->Enabled(focused);
    }
}

bool winHTML::_FileClose_Action()
{
    Close();
    return true;
}

void winHTML::Init(QString const& title, QString const& url, QString const&)
{
    Title(title);
    // Kept as given, even when blank: only the test below trims, and LoadURL gets the untrimmed
    // text too.
    address_ = url;
    if (url.trimmed().isEmpty())
        htmlViewer1_->LoadPage(QStringLiteral("<p>") + NoHelpSite.toHtmlEscaped() + QStringLiteral("</p>"));
    else
        htmlViewer1_->LoadURL(url);
}

void winHTML::InitProblem(QString const& title, QString const& problem)
{
    Title(title);
    address_.clear();
    // Escaping lets a < or & in the problem text show as typed instead of being read as markup.
    htmlViewer1_->LoadPage(QStringLiteral("<p>") + problem.toHtmlEscaped() + QStringLiteral("</p><p>") + NoHelpSite.toHtmlEscaped()
                           + QStringLiteral("</p>"));
}

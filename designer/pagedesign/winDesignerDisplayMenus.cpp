/*
 * Builds the designer window's menus and ties menu commands to their actions. Init_Menus makes new
 * action, direction, font, gradient and page trees, then refills the menu bar's ViewMenu in place.
 * The names that viewItem gives its entries are the strings AddMenuHandlers binds, so a rename has
 * to be made in both. The page entries and the state of Run are taken from Pane_ as it is at the
 * time of the call.
 */
#include "designer/pagedesign/winDesignerDisplay.h"

#include "designer/core/FontBlob.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "ravik/ui/DesktopMenuBar.h"

#include <QDir>
#include <QFontDatabase>
#include <QtGlobal>

using ravik::DesktopMenuItem;

// The mobile fonts are linked in as a Qt resource; a static library drops a
// resource nobody names, so it is named here.
static int initMobileFonts()
{
    // The macro declares an external function, so it must not be expanded inside a namespace; this
    // helper has to stay above the unnamed one.
    Q_INIT_RESOURCE(mobilefonts);
    return 0;
}
// The initializer is what makes the call at start-up; the number itself carries nothing.
static int const mobileFontsReady = initMobileFonts();

namespace {

std::shared_ptr<DesktopMenuItem> menuOf(std::initializer_list<char const*> captions)
{
    // An empty list still gives a root, one without entries, so the result is never null.
    auto root = std::make_shared<DesktopMenuItem>();
    for (char const* caption : captions)
        root->AddMenu(std::make_shared<DesktopMenuItem>(QString::fromLatin1(caption)));
    return root;
}

std::shared_ptr<DesktopMenuItem> fontEntry(QString const& name, int width)
{
    // The caption stays empty because the picture shows the name; the name itself travels as the
    // item's variant.
    auto item = std::make_shared<DesktopMenuItem>(QString(), ravik::Variant(name));
    item->Icon(Globals::Picture_FromFont(name, width, 20));
    return item;
}

std::shared_ptr<DesktopMenuItem> viewItem(QString const& caption, QString const& name, QString const& shortcut)
{
    auto item = std::make_shared<DesktopMenuItem>(caption);
    item->Name(name);
    item->Shortcut(shortcut);
    item->AutoEnabled(true);
    return item;
}

} // namespace

void winDesignerDisplay::Init_Menus(QString const& designerType)
{
    // The stored mode picks the action menu, while the font menu below goes by the designerType
    // argument.
    QString const stored = mode();
    if (stored == QLatin1String("Display"))
        menuAction = menuOf({"goToPage", "macro"});
    else if (stored == QLatin1String("Mobile"))
        menuAction = menuOf({"goToPage", "sensor", "button", "camera", "qrScanner", "barcodeScanner", "browser",
                             "location", "code"});
    else
        menuAction = menuOf({});

    menuDirection = menuOf({"Expand L", "Expand T", "Expand R", "Expand B", "Expand C", "Expand LT", "Expand LR",
                            "Expand LB", "Expand RT", "Expand RB", "Expand TB", "Move L", "Move T", "Move R", "Move B",
                            "Move LT", "Move LB", "Move RT", "Move RB"});

    // No font application to open on this platform: the menu holds the
    // fonts alone.
    menuFont = std::make_shared<DesktopMenuItem>();
    if (designerType == QLatin1String("Mobile")) {
        QDir const folder(QStringLiteral(":/MobileFonts/MobileFonts"));
        if (!folder.exists()) {
            // menuFont then stays an empty menu, not a null one.
            fldInfo_->Text(QStringLiteral("Mobile fonts not found"));
        } else {
            QStringList names;
            for (QString const& file : folder.entryList(QDir::Files, QDir::Name)) {
                // Keeps what stands before the first dot: "Some-Bold.ttf" gives "Some-Bold", and
                // "a.b.ttf" gives "a". A file name that starts with a dot gives nothing and is
                // skipped.
                QString const name = file.section(QLatin1Char('.'), 0, 0);
                if (!name.isEmpty())
                    names.append(name);
            }
            // QDir::Name alone sorts by case, with "Zed" before "alpha"; this second sort puts
            // "alpha" first.
            names.sort(Qt::CaseInsensitive);
            for (QString const& name : names)
                menuFont->AddMenu(fontEntry(name, 80));
        }
    } else {
        // Fonts are grouped by their first word: "Noto Sans" and "Noto Serif" both go under one
        // "Noto" entry. Only neighbours are compared, so the grouping relies on the sorted list
        // that families() returns.
        std::shared_ptr<DesktopMenuItem> family;
        QString familyWord;
        for (QString const& font : QFontDatabase::families()) {
            QString const word = font.section(QLatin1Char(' '), 0, 0);
            // The test on family covers the first font, when there is no group to add to yet.
            if (!family || word != familyWord) {
                family = fontEntry(word, 80);
                familyWord = word;
                menuFont->AddMenu(family);
            }
            // A font alone in its group is still put one level down, under an entry for its first
            // word.
            family->AddMenu(fontEntry(font, 150));
        }
    }

    menuGradient = menuOf({"None", "Linear", "Radial L", "Radial T", "Radial R", "Radial B", "Radial C"});

    menuPages = std::make_shared<DesktopMenuItem>();
    if (Pane_->pageProject) {
        // A null page gets an entry with an empty caption, so an entry's row stays equal to the
        // page's index.
        for (std::shared_ptr<CPage> const& page : Pane_->pageProject->pages)
            menuPages->AddMenu(std::make_shared<DesktopMenuItem>(page ? page->name : QString()));
    }

    std::shared_ptr<ravik::DesktopMenuBar> const bar = MenuBar();
    std::shared_ptr<DesktopMenuItem> const view = bar ? bar->FindItem(QStringLiteral("ViewMenu")) : nullptr;
    // Without a menu bar or a ViewMenu only the view entries are left out; the menus above are
    // already built.
    if (!view)
        return;
    // Emptying the menu first keeps a second call from doubling the entries; it takes the last row
    // each time until none is left.
    while (view->Count() > 0)
        view->RemoveMenuAt(view->LastRowIndex());
    view->AddMenu(viewItem(QStringLiteral("Library"), QStringLiteral("ViewLibrary"), QStringLiteral("1")));
    view->AddMenu(viewItem(QStringLiteral("Inspect"), QStringLiteral("ViewInspect"), QStringLiteral("2")));
    view->AddMenu(viewItem(QStringLiteral("Images"), QStringLiteral("ViewImages"), QStringLiteral("3")));
    view->AddMenu(viewItem(QStringLiteral("Settings"), QStringLiteral("ViewSettings"), QStringLiteral("4")));
    view->AddMenu(viewItem(QStringLiteral("Cloud"), QStringLiteral("ViewCloud"), QStringLiteral("5")));
    view->AddMenu(std::make_shared<DesktopMenuItem>(DesktopMenuItem::TextSeparator));
    auto layer = std::make_shared<DesktopMenuItem>(QStringLiteral("Layer"));
    layer->AutoEnabled(true);
    layer->AddMenu(viewItem(QStringLiteral("Front"), QStringLiteral("LayerFront"), QString()));
    layer->AddMenu(viewItem(QStringLiteral("Forward"), QStringLiteral("LayerForward"), QString()));
    layer->AddMenu(viewItem(QStringLiteral("Behind"), QStringLiteral("LayerBehind"), QString()));
    layer->AddMenu(viewItem(QStringLiteral("Back"), QStringLiteral("LayerBack"), QString()));
    view->AddMenu(layer);
    view->AddMenu(std::make_shared<DesktopMenuItem>(DesktopMenuItem::TextSeparator));
    auto run = viewItem(QStringLiteral("Run"), QStringLiteral("ViewRun"), QStringLiteral("R"));
    // Overrides the automatic enabling that viewItem switched on, since the next line works out
    // the state itself: a dashboard, a present page and a selected page index of 0 or more.
    run->AutoEnabled(false);
    run->Enabled(mode() == QLatin1String("Dashboard") && Pane_->presentPage && Pane_->selectedPageIndex >= 0);
    view->AddMenu(run);
    view->AddMenu(std::make_shared<DesktopMenuItem>(DesktopMenuItem::TextSeparator));
}

void winDesignerDisplay::AddMenuHandlers()
{
    // The wrapper returns true whatever the command did. FileQuit has to return its own answer and
    // so is registered without it.
    auto bind = [this](char const* name, std::function<void()> command) {
        AddMenuHandler(QString::fromLatin1(name), [command = std::move(command)] {
            command();
            return true;
        });
    };
    bind("FileNewDesign", [this] { Cmd_DesignNew(); });
    bind("FileOpenDesign", [this] { Cmd_DesignOpen(nullptr); });
    bind("FileSave", [this] { Cmd_DesignSave(); });
    bind("FileSaveAs", [this] { Cmd_DesignSaveAs(); });
    bind("FileClose", [this] {
        // The question about the current design comes before Close, and a refusal leaves the
        // window open.
        if (MaySetDesignAside())
            Close();
    });
    // Quitting asks about unsaved changes first; the application quits
    // unless the user cancelled.
    AddMenuHandler(QStringLiteral("FileQuit"), [this] { return !MaySetDesignAside(); });
    // The position in this list is the panel's index, so the order matters: "ViewImages" at 2
    // selects panel 2. The loop's limit of 5 has to follow the length of the list.
    static char const* const panels[] = {"ViewLibrary", "ViewInspect", "ViewImages", "ViewSettings", "ViewCloud"};
    for (int panel = 0; panel < 5; ++panel)
        bind(panels[panel], [this, panel] { PagePanel1_->SelectedPanelIndex(panel); });
    bind("LayerFront", [this] { Pane_->Layer_Front(); });
    bind("LayerForward", [this] { Pane_->Layer_Forward(); });
    bind("LayerBehind", [this] { Pane_->Layer_Behind(); });
    bind("LayerBack", [this] { Pane_->Layer_Back(); });
    bind("ViewRun", [this] { Cmd_RunDashboard(); });
    AddEditMenuHandlers();
}

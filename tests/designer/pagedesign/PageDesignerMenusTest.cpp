// The page designer's menu bar at work: which names the window binds, the
// five Edit items that follow the focus, the enabling of the items the bar
// leaves to the window, pages through the clipboard, the page list's context
// menu and picture export.
#include "tests/designer/pagedesign/PageDesignerFixture.h"

#include "designer/pagedesign/PageClipboard.h"
#include "designer/pagedesign/model/PageDocument.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/Picture.h"
#include "tests/support/qt/RealInput.h"

#include <QImage>

namespace {

// The raw data type a page carries on the clipboard. Paste looks for this type, so page JSON
// placed there as plain text counts as no page.
QString const PageType = QStringLiteral("CopyPage");

// Makes a new Picture of one colour on each call, so two results are never the same object even
// with equal pixels. The size is what the export test finds again in the proposed names and in the
// written files.
std::shared_ptr<ravik::Picture> picture(int width, int height, QRgb fill = qRgb(200, 30, 30))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(fill);
    return std::make_shared<ravik::Picture>(image);
}

class PageDesignerMenusTest : public PageDesignerTest {
protected:
    // The clipboard outlives a test, so it is emptied before anything else. Init_Menus takes the
    // mode that Init_DesignerDisplay has just set, and the bar is fetched after both. A
    // constructor cannot use ASSERT_TRUE, hence EXPECT_TRUE.
    PageDesignerMenusTest()
    {
        ravik::Clipboard().Clear();
        EXPECT_TRUE(designer->Init_DesignerDisplay(QString(), QString()));
        designer->Init_Menus(designer->mode());
        bar = designer->MenuBar();
        edit = bar->Child(QStringLiteral("EditMenu"));
    }
    // Empties the clipboard again, so that a page copied here is not found by a later test in the
    // same process.
    ~PageDesignerMenusTest() override { ravik::Clipboard().Clear(); }

    // Gives the design's own vector, not a copy. Changes through it skip the window's commands, so
    // the page list shows a name set this way after BoxPages_Show or a command that refills it.
    std::vector<std::shared_ptr<CPage>>& pages() { return designer->design()->pages; }
    // Names in the order the design holds the pages; compare listNames, which reads the rows as
    // displayed. With Main then Alpha in the design the list shows Alpha first.
    QStringList pageNames() { QStringList names; for (auto const& page : pages()) names << page->name; return names; }
    QStringList listNames()
    {
        QStringList names;
        for (int row = 0; row < designer->BoxPages()->RowCount(); ++row)
            names << designer->BoxPages()->CellTextAt(row, 0);
        return names;
    }
    // The names, captions and enabled states of the Edit items at 2, 3, 4,
    // 5 and 7.
    QStringList focusItems()
    {
        QStringList items;
        for (int position : {2, 3, 4, 5, 7}) {
            auto const item = edit->MenuAt(position);
            // Name, caption and shortcut are joined with bars so that one comparison covers all
            // three, as in "EditCutPage|Cut Page|Cmd+X".
            items << item->Name() + QLatin1Char('|') + item->Text() + QLatin1Char('|') + item->Shortcut();
        }
        return items;
    }
    // The user opens the bar.
    void openBar() { bar->Update(designer.get()); }
    // The found item is dereferenced unchecked, so the name must be one that the bar holds at that
    // moment. The five Edit items change their names with the focus and are therefore read by
    // position instead.
    bool enabled(QString const& name) { return bar->FindItem(name)->Enabled(); }
    // Puts a 40 by 30 element straight at the end of the shown page's array, past the window's
    // commands. A page must be on the canvas. The element is not selected; tests that need a
    // selection set selectedElementIndex themselves.
    std::shared_ptr<CPageElement> addElement(QString const& type)
    {
        auto element = std::make_shared<CPageElement>();
        element->type = type;
        element->width = 40;
        element->height = 30;
        designer->Pane()->presentPage->arrayElements.push_back(element);
        return element;
    }
    // Returns whether a handler took the name. That is true even where the command then finds
    // nothing to do, as the export test shows with an empty page.
    bool choose(QString const& name) { return ravik::DesktopMenuBar::Choose(*bar->FindItem(name), designer.get()); }
    // Chooses the Edit item at the position under whatever name it carries.
    bool chooseEdit(int position) { return ravik::DesktopMenuBar::Choose(*edit->MenuAt(position), designer.get()); }

    std::shared_ptr<ravik::DesktopMenuBar> bar;
    std::shared_ptr<ravik::DesktopMenuItem> edit;
};

TEST_F(PageDesignerMenusTest, TheWindowBindsItsNamesAndLeavesTheOthersToTheApplicationOrNone)
{
    for (char const* name : {"FileSaveAs", "FileClose", "FileOpenDesign", "FileSave", "EditDuplicateElement",
                             "EditDeleteElement", "ViewRun", "ViewSettings", "ViewLibrary", "ViewInspect",
                             "ViewImages", "ViewCloud", "LayerBack", "LayerBehind", "LayerForward", "LayerFront",
                             "EditCopyElement", "EditPasteElement", "EditCutElement", "EditCopyPage", "EditCutPage",
                             "EditDeletePage", "EditDuplicatePage", "EditPastePage", "ExportImage", "FileNewDesign",
                             "ExportBackdrop", "HelpDocumentation", "HelpHomepage", "FileInstallPage",
                             "FileInstallTouch", "FileInstallDesign"})
        EXPECT_TRUE(designer->ServesMenuItem(QLatin1String(name))) << name;
    // The plain names EditCut to EditDuplicate belong to this group: they are what the five Edit
    // items carry while an inspector field has the focus, and the window must not answer to them.
    for (char const* name : {"FileOpenDashboard", "FileCloudLogin", "EditClipboard", "EditPreferences",
                             "DesignerDashboard", "DesignerDisplay", "DesignerMobile", "DesignerPixel",
                             "ToolsColorPicker", "ToolsPictureViewer", "HelpQuickReference", "AppleAbout", "EditUndo",
                             "EditSelectAll", "EditClearAll", "DesignerSound", "EditCut", "EditCopy", "EditPaste",
                             "EditDelete", "EditDuplicate"})
        EXPECT_FALSE(designer->ServesMenuItem(QLatin1String(name))) << name;

    // A name the window does not bind reaches the application's handler.
    int viewer = 0;
    // The handler counts its calls and returns true, so Choose reports the item as handled and the
    // count proves that it ran once.
    ravik::DesktopApplication::Current()->AddMenuHandler(QStringLiteral("ToolsPictureViewer"),
                                                        std::function<bool(int)>([&](int) { return ++viewer > 0; }));
    EXPECT_TRUE(choose(QStringLiteral("ToolsPictureViewer")));
    EXPECT_EQ(viewer, 1);
    // The View and Layer items run without a new binding after a refill.
    designer->Init_Menus(designer->mode());
    EXPECT_TRUE(choose(QStringLiteral("ViewSettings")));
    // Index 3 is the Settings panel, after Library 0, Inspect 1 and Images 2. The fixture had
    // already filled the menus once, so this choice runs after the second filling.
    EXPECT_EQ(designer->PagePanel1()->SelectedPanelIndex(), 3);
}

TEST_F(PageDesignerMenusTest, TheFiveEditItemsFollowTheFocusAndSoDoTheirShortcuts)
{
    // Focus changes and key presses reach the controls of an active window, so the test stops here
    // if the window could not be activated.
    ASSERT_TRUE(qvtest::activate(designer->widget()));
    selectPage(QStringLiteral("Untitled"));
    designer->BoxPages()->SetFocus();
    qvtest::flushEvents();
    EXPECT_EQ(designer->pControl, "BoxPages");
    EXPECT_EQ(focusItems(), (QStringList{"EditCutPage|Cut Page|Cmd+X", "EditCopyPage|Copy Page|Cmd+C",
                                         "EditPastePage|Paste Page|Cmd+V", "EditDeletePage|Delete Page|Cmd+BackSpace",
                                         "EditDuplicatePage|Duplicate Page|Cmd+D"}));
    // Ctrl+C copies the page, Ctrl+D duplicates it.
    qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+C")));
    // The key press went through the item's current name, EditCopyPage; had the item still carried
    // another name, no page data would be on the clipboard.
    EXPECT_TRUE(ravik::Clipboard().RawDataAvailable(PageType));
    qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+D")));
    EXPECT_EQ(pageNames(), (QStringList{"Untitled", "Untitled1"}));

    selectPage(QStringLiteral("Untitled"));
    auto const element = addElement(QStringLiteral("Rectangle"));
    // Index 0 is the rectangle just added. It has to be selected for Ctrl+D on the canvas to have
    // something to duplicate.
    designer->Pane()->selectedElementIndex = 0;
    designer->Pane()->SetFocus();
    qvtest::flushEvents();
    EXPECT_EQ(designer->pControl, "pane");
    EXPECT_EQ(focusItems(), (QStringList{"EditCutElement|Cut Element|Cmd+X", "EditCopyElement|Copy Element|Cmd+C",
                                         "EditPasteElement|Paste Element|Cmd+V",
                                         "EditDeleteElement|Delete Element|Cmd+BackSpace",
                                         "EditDuplicateElement|Duplicate Element|Cmd+D"}));
    qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+D")));
    // The rectangle and its duplicate. The page count checked next shows that the same key no
    // longer reaches the page command.
    EXPECT_EQ(designer->Pane()->presentPage->arrayElements.size(), 2u);
    EXPECT_EQ(pages().size(), 2u) << "Ctrl+D on the canvas duplicates no page";

    // Into an inspector field: the standard names, with no handler here,
    // and the canvas's enabling still applies.
    designer->PagePanel1()->SelectedPanelIndex(1);
    designer->BoxInspector()->SetFocus();
    qvtest::flushEvents();
    // pControl remembers the last of page list and canvas that had the focus, so an inspector
    // field leaves it at "pane" while the names and captions of the items do change.
    EXPECT_EQ(designer->pControl, "pane");
    EXPECT_EQ(focusItems(), (QStringList{"EditCut|Cut|Cmd+X", "EditCopy|Copy|Cmd+C", "EditPaste|Paste|Cmd+V",
                                         "EditDelete|Delete|Cmd+BackSpace", "EditDuplicate|Duplicate|Cmd+D"}));
    openBar();
    EXPECT_TRUE(edit->MenuAt(3)->Enabled());
    // The item is enabled by the canvas's rule, since an element is selected, yet it now carries
    // EditCopy, which no handler takes. Choose therefore returns false, and the page keeps its two
    // elements.
    EXPECT_FALSE(chooseEdit(3));
    EXPECT_EQ(designer->Pane()->presentPage->arrayElements.size(), 2u);
}

TEST_F(PageDesignerMenusTest, OpeningTheBarEnablesByFocusSelectionKindPageAndInstallTarget)
{
    auto const exportTitle = bar->FindItem(QStringLiteral("FileExportImage"));
    auto run = [&] { return enabled(QStringLiteral("ViewRun")); };
    // Yields six digits: the Edit items at 2, 3, 4, 5 and 7, then ViewRun. "111111" means all five
    // and Run are enabled.
    auto editStates = [&] {
        QString states;
        for (int position : {2, 3, 4, 5, 7})
            states += edit->MenuAt(position)->Enabled() ? QLatin1Char('1') : QLatin1Char('0');
        return states + (run() ? QLatin1Char('1') : QLatin1Char('0'));
    };

    // Before the list or the canvas had the focus the window sets only the
    // install items: the Edit items and the Export title stay as the bar
    // gives them, disabled.
    openBar();
    EXPECT_EQ(editStates(), "000000");
    EXPECT_EQ(exportTitle->Text(), "Export");
    EXPECT_FALSE(exportTitle->Enabled());

    // One opening of the bar: the focus and selection set beforehand, then the expected digits of
    // editStates and the expected Export title.
    struct Case {
        char const* focus;
        bool rowSelected;
        char const* element; // nullptr: none selected
        char const* edits;
        char const* exportCaption; // nullptr: unchanged
        bool exportEnabled;
    };
    // The list needs a selected row and the canvas a selected element, or all six digits are 0,
    // Run included, even with a page shown. "Image" and "image" give the same result, so letter
    // case in the kind does not matter. With the list in focus the Export title is left alone.
    Case const cases[] = {
        {"BoxPages", false, nullptr, "000000", nullptr, false},
        {"BoxPages", true, nullptr, "111111", nullptr, false},
        {"pane", true, nullptr, "000000", "Export Background Image", true},
        {"pane", true, "Image", "111111", "Export Image", true},
        {"pane", true, "image", "111111", "Export Image", true},
        {"pane", true, "Rectangle", "111111", "Export", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + " " + (c.element ? c.element : "-"));
        // Clearing the row from code leaves the page on the canvas, which is why presentPage can
        // still be used below in the case without a row.
        designer->BoxPages()->SelectedRowIndex(-1);
        if (c.rowSelected)
            selectPage(QStringLiteral("Untitled"));
        designer->Pane()->presentPage->arrayElements.clear();
        designer->Pane()->selectedElementIndex = -1;
        if (c.element) {
            addElement(QLatin1String(c.element));
            designer->Pane()->selectedElementIndex = 0;
        }
        // The focus is written straight into pControl, so these cases do not depend on real focus
        // events.
        designer->pControl = QLatin1String(c.focus);
        // A caption the window would never set, with the item disabled. If it is still there after
        // the bar opens, the window did not touch the title.
        exportTitle->Text(QStringLiteral("unchanged"));
        exportTitle->Enabled(false);
        openBar();
        EXPECT_EQ(editStates(), QLatin1String(c.edits));
        EXPECT_EQ(exportTitle->Text(), c.exportCaption ? QLatin1String(c.exportCaption) : QLatin1String("unchanged"));
        EXPECT_EQ(exportTitle->Enabled(), c.exportEnabled);
    }

    // The canvas showing no page still offers the background export.
    designer->BoxPages_Detail(-1);
    designer->pControl = QStringLiteral("pane");
    // The last case left the title as a disabled "Export", so both the caption and the enabling
    // checked below must come from this opening.
    openBar();
    EXPECT_EQ(exportTitle->Text(), "Export Background Image");
    EXPECT_TRUE(exportTitle->Enabled());

    // Install items: offered by device, driver and a shown page.
    struct Install {
        char const* device;
        char const* driver;
        bool page;
        char const* states; // Design, Touch, Page
    };
    // Device and driver must both have text, or all three items are off. The page matters for
    // FileInstallPage alone: without one the digits are "110", with one "111".
    Install const installs[] = {
        {"board", "tft", false, "110"}, {"board", "tft", true, "111"}, {"board", "", true, "000"},
        {"", "tft", true, "000"},
    };
    for (Install const& install : installs) {
        designer->fldMacroDevices()->Text(QLatin1String(install.device));
        designer->fldMacroDrivers()->Text(QLatin1String(install.driver));
        // The touch field stays empty in all cases, yet FileInstallTouch is expected on with a
        // device and a driver, so its enabling does not hang on this field.
        designer->fldMacroTouch()->Text(QString());
        designer->BoxPages()->SelectedRowIndex(-1);
        if (install.page)
            selectPage(QStringLiteral("Untitled"));
        else
            designer->BoxPages_Detail(-1);
        openBar();
        QString states;
        for (char const* name : {"FileInstallDesign", "FileInstallTouch", "FileInstallPage"})
            states += enabled(QLatin1String(name)) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(states, QLatin1String(install.states)) << install.device << "/" << install.driver << install.page;
    }
}

TEST_F(PageDesignerMenusTest, CopiedAndPastedPagesGetNamesNoOtherPageHasAtTheEndOfTheDesign)
{
    // The names are set in the model, behind the list's back. BoxPages_Show must refill the rows
    // before selectPage can find "Main".
    pages()[0]->name = QStringLiteral("Main");
    designer->Cmd_PageNew();
    pages()[1]->name = QStringLiteral("Alpha");
    designer->BoxPages_Show();
    selectPage(QStringLiteral("Main"));
    designer->pControl = QStringLiteral("BoxPages");
    designer->Cmd_PageCopy();
    EXPECT_EQ(pageNames(), (QStringList{"Main", "Alpha"})) << "copy changes nothing";

    // Paste needs no selected row.
    designer->BoxPages()->SelectedRowIndex(-1);
    designer->Cmd_PagePaste();
    designer->Cmd_PagePaste();
    // A taken name gets a "1" appended until it is free; it is not counted up. The clipboard holds
    // Main: the first paste finds it taken and gives Main1, the second finds Main and Main1 taken
    // and gives Main11.
    EXPECT_EQ(pageNames(), (QStringList{"Main", "Alpha", "Main1", "Main11"}));
    EXPECT_EQ(listNames(), (QStringList{"Alpha", "Main", "Main1", "Main11"}));
    // A paste leaves no row selected, an empty canvas and a zoom of 1, so a test must select a
    // page before it touches presentPage again.
    EXPECT_EQ(designer->BoxPages()->SelectedRowIndex(), -1);
    EXPECT_EQ(designer->Pane()->presentPage, nullptr);
    EXPECT_EQ(designer->Pane()->magnify, 1.0);

    // Letter case counts as the same name; duplicate names the same way.
    pages()[1]->name = QStringLiteral("MAIN111");
    selectPage(QStringLiteral("Main11"));
    designer->Cmd_PageDuplicate();
    // Main11 is taken, and Main111 clashes with MAIN111 because case is ignored, so another "1" is
    // added.
    EXPECT_EQ(pageNames().last(), "Main1111");
    // The menu's page names follow.
    EXPECT_EQ(designer->menuPages->Count(), 5);
}

TEST_F(PageDesignerMenusTest, CutAndPasteKeepsThePageWholeAndADuplicateSharesNothing)
{
    auto& page = *pages()[0];
    page.name = QStringLiteral("Main");
    page.backImage = picture(32, 24);
    page.backImageName = QStringLiteral("logo.png");
    // Three distinct names make the order of the elements part of the written text, so a paste
    // that reordered them would fail the comparison with before.
    for (char const* name : {"back", "middle", "front"}) {
        auto element = addElement(QStringLiteral("Image"));
        element->name = QLatin1String(name);
        element->backImage = picture(8, 8, qRgb(0, 0, 200));
    }
    RegisterPageModel();
    // The whole page as text, taken before any command runs. It is compared with the pasted page
    // after the cut, so each written property is covered without naming it.
    QString const before = PageDocument::write(pages()[0]);

    selectPage(QStringLiteral("Main"));
    designer->Cmd_PageDuplicate();
    ASSERT_EQ(pages().size(), 2u);
    auto const source = pages()[0];
    auto const copy = pages()[1];
    EXPECT_EQ(copy->name, "Main1");
    // Pointers are compared, not pixels: the duplicate must own its pictures and elements, or an
    // edit to one page would show in the other.
    EXPECT_NE(copy->backImage, source->backImage);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(copy->arrayElements[i], source->arrayElements[i]);
        EXPECT_NE(copy->arrayElements[i]->backImage, source->arrayElements[i]->backImage);
    }

    // Cut asks nothing; the page comes back last, under its own name now
    // that no other page has it, with everything it held.
    selectPage(QStringLiteral("Main"));
    designer->Cmd_PageCut();
    EXPECT_EQ(pageNames(), (QStringList{"Main1"}));
    EXPECT_EQ(designer->Pane()->presentPage, nullptr);
    designer->Cmd_PagePaste();
    // Main was cut, so the name is free and stays as it is, while Main1 keeps the name it got as a
    // duplicate.
    ASSERT_EQ(pageNames(), (QStringList{"Main1", "Main"}));
    EXPECT_EQ(PageDocument::write(pages()[1]), before);
    // QImage's comparison also takes in the pixel format, which the way through the clipboard may
    // change. The expected picture is therefore rebuilt and converted to the pasted one's format
    // first.
    EXPECT_EQ(pages()[1]->backImage->image(), picture(32, 24)->image().convertToFormat(pages()[1]->backImage->image().format()));

    // The only page cut: a design without pages, into which a paste goes.
    selectPage(QStringLiteral("Main1"));
    designer->Cmd_PageCut();
    selectPage(QStringLiteral("Main"));
    designer->Cmd_PageCut();
    EXPECT_TRUE(pages().empty());
    EXPECT_EQ(designer->BoxPages()->RowCount(), 0);
    // The clipboard holds the page cut last, Main; Main1, cut before it, has been replaced and
    // does not come back.
    designer->Cmd_PagePaste();
    EXPECT_EQ(pageNames(), (QStringList{"Main"}));
    // Covers the whole test: unlike Cmd_PageDelete, cutting raises no question, not even for the
    // last page.
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
}

TEST_F(PageDesignerMenusTest, WithoutASelectedRowCopyCutAndDuplicateDoNothingEvenWhileAPageIsShown)
{
    // Marker text: a copy or cut that wrote to the clipboard would replace it or add page data
    // beside it.
    ravik::Clipboard().Text(QStringLiteral("kept"));
    designer->BoxPages()->SelectedRowIndex(-1);
    // The precondition that gives the test its point: a page is on the canvas, so commands that
    // went by the shown page instead of the selected row would act here.
    ASSERT_NE(designer->Pane()->presentPage, nullptr);
    designer->Cmd_PageCopy();
    designer->Cmd_PageCut();
    designer->Cmd_PageDuplicate();
    EXPECT_EQ(pageNames(), (QStringList{"Untitled"}));
    EXPECT_FALSE(ravik::Clipboard().RawDataAvailable(PageType));
    EXPECT_EQ(ravik::Clipboard().Text(), "kept");
}

TEST_F(PageDesignerMenusTest, AClipboardWithoutAPageLeavesTheDesignUnchanged)
{
    RegisterPageModel();
    auto element = std::make_shared<CPageElement>();
    element->type = QStringLiteral("Text");
    // A well-formed document, but of an element. It is offered once under another type and once as
    // page data, to separate the check of the type from the check of the content.
    QByteArray const elementText = PageDocument::write(element).toUtf8();
    struct Case {
        char const* what;
        std::function<void(ravik::Clipboard&)> fill;
        bool message;
    };
    // Without data of PageType the paste ends silently, even for text that looks like a page. With
    // such data that does not yield a page, because it is cut short, describes an element or names
    // an unknown class, one message appears.
    Case const cases[] = {
        {"empty", [](ravik::Clipboard&) {}, false},
        {"text", [](ravik::Clipboard& c) { c.Text(QStringLiteral("{\"type\":\"CPage\"}")); }, false},
        {"picture", [](ravik::Clipboard& c) { c.Picture(*picture(4, 4)); }, false},
        {"an element", [&](ravik::Clipboard& c) { c.AddRawData(elementText, QStringLiteral("jSONItem")); }, false},
        {"broken page data", [](ravik::Clipboard& c) { c.AddRawData("{\"type\":\"CPage\",", PageType); }, true},
        {"an element as page data", [&](ravik::Clipboard& c) { c.AddRawData(elementText, PageType); }, true},
        {"a class no design has", [](ravik::Clipboard& c) { c.AddRawData("{\"type\":\"QFile\"}", PageType); }, true},
    };
    // The whole design as text, so a paste that failed halfway and left any written trace would be
    // noticed.
    QString const design = DesignFile::Text(designer->design());
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ravik::Clipboard clipboard;
        clipboard.Clear();
        c.fill(clipboard);
        // Requests pile up over the cases, so the count is taken before each paste and the
        // expected result is that count plus one or none.
        size_t const requests = ravik::Dialogs::Requests().size();
        designer->Cmd_PagePaste();
        EXPECT_EQ(DesignFile::Text(designer->design()), design);
        EXPECT_EQ(ravik::Dialogs::Requests().size(), requests + (c.message ? 1 : 0));
        if (c.message) {
            EXPECT_TRUE(lastRequestText().startsWith("The page on the clipboard could not be pasted"))
                << lastRequestText().toStdString();
        }
    }
}

TEST_F(PageDesignerMenusTest, ThePageListsContextMenuOffersItsSixEntriesOnlyForASelectedRow)
{
    designer->BoxPages()->SelectedRowIndex(-1);
    EXPECT_FALSE(designer->BoxPages()->ShowContextualMenu(5, 5));
    EXPECT_TRUE(ravik::Dialogs::Requests().empty()) << "no menu pops up";

    selectPage(QStringLiteral("Untitled"));
    // The answer must be queued before the menu opens, because the menu takes it while
    // ShowContextualMenu runs. The two "-" entries below are separators, not counted among the
    // choices a user can make.
    ravik::Dialogs::QueueChoice(QStringLiteral("Copy Page"));
    designer->BoxPages()->ShowContextualMenu(5, 5);
    ASSERT_EQ(ravik::Dialogs::Requests().size(), 1u);
    EXPECT_EQ(ravik::Dialogs::Requests()[0].choices,
              (QStringList{"Rename Page", "-", "Copy Page", "Paste Page", "-", "Delete Page"}));
    EXPECT_TRUE(ravik::Clipboard().RawDataAvailable(PageType));
    selectPage(QStringLiteral("Untitled"));
    ravik::Dialogs::QueueChoice(QStringLiteral("Paste Page"));
    designer->BoxPages()->ShowContextualMenu(5, 5);
    EXPECT_EQ(pageNames(), (QStringList{"Untitled", "Untitled1"}));
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
}

TEST_F(PageDesignerMenusTest, ExportProposesStemAndSizeAndWritesThePngAtThatSize)
{
    auto& pane = *designer->Pane();
    // Queues the target file, chooses the item and returns the name the dialog proposed. The
    // queued answer must be used up, so the helper fits exports that open a dialog and not those
    // expected to do nothing.
    auto exported = [&](QString const& item, QString const& file) {
        ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(file));
        EXPECT_TRUE(choose(item));
        EXPECT_TRUE(ravik::Dialogs::AllAnswered());
        return ravik::Dialogs::Requests().back().suggestedName;
    };

    // Nothing to export shows no dialog.
    pane.presentPage->backImage = nullptr;
    EXPECT_TRUE(choose(QStringLiteral("ExportImage")));
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());

    struct Case {
        char const* name;
        char const* proposed;
    };
    // The stem ends at the last dot: "logo.final.png" gives "logo.final", then the size and
    // ".png". A name without a dot yields an empty stem, so "logo" and an empty name both propose
    // "_320x240.png".
    Case const names[] = {{"logo.final.png", "logo.final_320x240.png"}, {"logo", "_320x240.png"}, {"", "_320x240.png"}};
    for (Case const& c : names) {
        pane.presentPage->backImage = picture(320, 240);
        pane.presentPage->backImageName = QLatin1String(c.name);
        QString const file = home.file(QStringLiteral("background.png"));
        EXPECT_EQ(exported(QStringLiteral("ExportImage"), file), QLatin1String(c.proposed));
        EXPECT_EQ(QImage(file).size(), QSize(320, 240));
    }

    // A selected Image element exports its own picture; another kind
    // exports nothing, even over a background picture.
    auto const image = addElement(QStringLiteral("Image"));
    // The size differs from the 320 by 240 background, so the proposed name and the file both tell
    // which picture was exported.
    image->backImage = picture(16, 12);
    image->backImageName = QStringLiteral("icon.v2.jpg");
    pane.selectedElementIndex = 0;
    EXPECT_EQ(exported(QStringLiteral("ExportImage"), home.file(QStringLiteral("icon.png"))), "icon.v2_16x12.png");
    EXPECT_EQ(QImage(home.file(QStringLiteral("icon.png"))).size(), QSize(16, 12));
    // The element keeps its picture and merely changes its kind, so the refusal must come from the
    // kind and not from a missing picture.
    image->type = QStringLiteral("Rectangle");
    size_t const requests = ravik::Dialogs::Requests().size();
    EXPECT_TRUE(choose(QStringLiteral("ExportImage")));
    EXPECT_EQ(ravik::Dialogs::Requests().size(), requests);

    // The painted page at its zoom, its name kept whole.
    pane.presentPage->name = QStringLiteral("v1.2.main");
    // A page name is no file name, so nothing is cut at its dots. The size is the page's 320 by
    // 240 times the zoom: 640 by 480 at 2, 160 by 120 at 0.5.
    for (auto [zoom, proposed, size] : {std::tuple{2.0, "v1.2.main_640x480.png", QSize(640, 480)},
                                        std::tuple{0.5, "v1.2.main_160x120.png", QSize(160, 120)}}) {
        designer->Set_Magnify(zoom);
        // Grabbing the widget makes it paint, which fills pagePicture at the new zoom. Without it
        // the export would have no picture of this zoom to write.
        pane.widget()->grab();
        ASSERT_NE(pane.pagePicture, nullptr);
        QString const file = home.file(QStringLiteral("page.png"));
        EXPECT_EQ(exported(QStringLiteral("ExportBackdrop"), file), QLatin1String(proposed));
        EXPECT_EQ(QImage(file).size(), size);
    }
}

} // namespace

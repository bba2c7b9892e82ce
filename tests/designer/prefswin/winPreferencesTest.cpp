/*
 * Opens the preferences window on a store's description and checks what it builds and what it
 * hands back. Modules become rows of a list, selecting a row draws that module's page the first
 * time, and groups and entries become frames and fields on it. Edits return to the store and
 * closing the window writes the file, so a reopened window or a restarted store has to show them
 * again. The tests register fields and set values before Open, since the window is built from
 * them.
 */
#include "designer/prefswin/winPreferences.h"

#include "ravik/core/CredentialStore.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Picture.h"

#include <algorithm>
#include <QImage>
#include <QTreeView>

#include "tests/designer/prefswin/PrefsWinFixture.h"
#include "tests/support/qt/Screenshot.h"

using namespace ravik;

namespace {

// Every control of the page panel's page, by the set name or key it carries.
std::vector<DesktopUIControl*> pageControls(winPreferences& w, int page)
{
    // Hidden controls are left out, which keeps the unused templates out of the counts. The page
    // still owns the controls, so the pointers must not outlive the window.
    std::vector<DesktopUIControl*> out;
    for (auto const& c : w.ppModules()->Panel(page).Controls()) {
        if (c->Visible())
            out.push_back(c.get());
    }
    return out;
}

// Shifts only the left edge: a control at Left 1 on its page reads as 175.
QString geometryOf(DesktopUIControl const& c)
{
    // Window coordinates: the page starts at the panel's left edge.
    return QStringLiteral("%1,%2 %3x%4").arg(c.Left() + 174).arg(c.Top()).arg(c.Width()).arg(c.Height());
}

// Open brings back a window that is still open, so the close and its pending events have to be
// done before it is called again. The new window then takes its values from the store, not from
// the old controls.
void reopenAfterClose(std::shared_ptr<winPreferences>& window)
{
    window->Close();
    qvtest::flushEvents();
    window = winPreferences::Open();
}

} // namespace

TEST_F(PrefsWinTest, EveryPageOfTheApplicationDescriptionBuildsOnce)
{
    restart();
    auto window = winPreferences::Open();
    ASSERT_EQ(window->BoxModules()->RowCount(), 4);
    EXPECT_EQ(window->BoxModules()->CellTextAt(3, 0), "System");
    EXPECT_EQ(window->BoxModules()->SelectedRowIndex(), 0);
    EXPECT_EQ(window->BoxModules()->DefaultRowHeight(), 28);
    EXPECT_EQ(window->BoxModules()->FontName(), "Helvetica");
    // Asks the view itself, as the property could say 28 while the rows are drawn at another
    // height.
    auto* modules = static_cast<QTreeView*>(window->BoxModules()->widget());
    EXPECT_EQ(modules->visualRect(modules->model()->index(1, 0)).height(), 28);
    EXPECT_FALSE(window->lblSorry()->Visible());
    // Pages are drawn when first selected: one after opening, four once the loop below has visited
    // them.
    EXPECT_EQ(window->dictDrawn->KeyCount(), 1);
    screenshotPrefs(window->widget(), "winPreferences_Behavior");

    // Behavior has three groups and four check boxes, which gives 7, and Logs three of each, which
    // gives 6. Driver has two groups, a check box, a label and a text field, which gives 5. System
    // has two groups, two labels and two text fields, which gives 6.
    size_t const expected[] = {7, 6, 5, 6}; // frames and fields of each page
    for (int row = 0; row < 4; ++row) {
        window->BoxModules()->SelectedRowIndex(row);
        EXPECT_EQ(window->ppModules()->SelectedPanelIndex(), row);
        EXPECT_EQ(pageControls(*window, row).size(), expected[row]) << row;
    }
    screenshotPrefs(window->widget(), "winPreferences_System");
    // Selecting a drawn page again must not build its controls a second time, so the count below
    // stays at 6.
    window->BoxModules()->SelectedRowIndex(3);
    window->BoxModules()->SelectedRowIndex(-1); // no row: the page stays
    EXPECT_EQ(window->ppModules()->SelectedPanelIndex(), 3);
    EXPECT_EQ(pageControls(*window, 3).size(), 6u);
    EXPECT_EQ(window->dictDrawn->KeyCount(), 4);
    // A second request brings the same window.
    EXPECT_EQ(winPreferences::Open(), window);
}

TEST_F(PrefsWinTest, TheUnusedTemplatesStandHiddenAndDisabledOnTheFirstPage)
{
    restart();
    auto window = winPreferences::Open();
    // Index 0 is the template itself. No field is made from it here, so index 1 answers null.
    auto radio = window->fldRadioButton(0);
    auto tabs = window->fldTabPanel();
    ASSERT_TRUE(radio && tabs);
    EXPECT_EQ(window->fldRadioButton(1), nullptr);
    EXPECT_EQ(radio->Name(), "fldRadioButton");
    EXPECT_EQ(radio->Caption(), "Untitled");
    EXPECT_FALSE(radio->Value());
    EXPECT_EQ(tabs->TabCount(), 2);
    EXPECT_TRUE(tabs->SmallTabs());
    for (DesktopUIControl* c : {static_cast<DesktopUIControl*>(radio.get()), static_cast<DesktopUIControl*>(tabs.get())}) {
        EXPECT_FALSE(c->Visible());
        EXPECT_FALSE(c->Enabled());
    }
    auto const& page0 = window->ppModules()->Panel(0).Controls();
    // The templates belong to the first page although they are hidden, so they are looked up in
    // Controls(), not through pageControls.
    EXPECT_NE(std::find(page0.begin(), page0.end(), radio), page0.end());
    EXPECT_NE(std::find(page0.begin(), page0.end(), tabs), page0.end());
}

TEST_F(PrefsWinTest, GroupsAreFramedAndFieldsStackedByTheirAdvance)
{
    prefs->Module_AddCheckBox("M", "one", "a", "A");
    prefs->Module_AddCheckBox("M", "two", "b", "B");
    prefs->Module_AddCheckBox("M", "two", "c", "C");
    prefs->Module_AddLabel("M", "three", "label");
    prefs->Module_AddCheckBox("M", "", "d", "D");
    auto window = winPreferences::Open();
    QStringList seen;
    for (DesktopUIControl* c : pageControls(*window, 0))
        seen << geometryOf(*c);
    // The frame of "one" starts at 10 and is 50 high; with a gap of 10 the next starts at 70. Its
    // second check box sits 25 below the first, at 115, and makes the frame 75 high instead of 50.
    // That puts "three" at 70 + 75 + 10 = 155. The entry without a group follows directly at 155 +
    // 50 = 205, with no frame, at the left edge of the frames.
    EXPECT_EQ(seen, QStringList({"175,10 351x50", "195,30 312x20", "175,70 351x75", "195,90 312x20", "195,115 312x20",
                                 "175,155 351x50", "195,175 311x20", "175,205 352x20"}));
}

TEST_F(PrefsWinTest, ModulePicturesShowBesideTheirModulesOnly)
{
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // Two objects with the same image: the checks below compare pointers, so they tell which of
    // the two is shown.
    auto first = std::make_shared<Picture>(red);
    auto second = std::make_shared<Picture>(red);
    prefs->Module_SetPicture("Net", first); // before the module's first entry
    prefs->Module_AddCheckBox("Net", "", "a", "A");
    prefs->Module_AddCheckBox("Plain", "", "b", "B");
    prefs->Module_SetPicture("net", second); // replaces the first
    // A picture for a module without entries adds no row, so the count stays at 2.
    prefs->Module_SetPicture("Never", first);
    auto window = winPreferences::Open();
    ASSERT_EQ(window->BoxModules()->RowCount(), 2);
    EXPECT_EQ(window->BoxModules()->RowImageAt(0), second);
    EXPECT_EQ(window->BoxModules()->RowImageAt(1), nullptr);
}

TEST_F(PrefsWinTest, EmptyDescriptionSaysThereAreNoPreferences)
{
    // The fixture's first store has no description, and nothing is registered here.
    auto window = winPreferences::Open();
    EXPECT_EQ(window->BoxModules()->RowCount(), 0);
    EXPECT_TRUE(window->lblSorry()->Visible());
    EXPECT_TRUE(window->lblSorry()->Enabled());
    EXPECT_EQ(window->ppModules()->PanelCount(), 2);
}

TEST_F(PrefsWinTest, EditedFieldsOfEveryKindShowAgainAfterReopeningAndRestart)
{
    // The description is not kept in the file, so the store made for the restart has to be given
    // it again.
    auto describe = [](CiPrefs& store) {
        auto options = std::make_shared<Dictionary>();
        options->Value("Low", 1);
        options->Value("High", 2);
        store.Module_AddTextField("Edit", "Fields", "name");
        store.Module_AddCheckBox("Edit", "Fields", "flag", "Flag");
        store.Module_AddPopupMenu("Edit", "Fields", "level", options);
        store.Module_AddTextFieldPassword("Edit", "Fields", "devicePassword");
    };
    describe(*prefs);
    // Takes away a password left by an earlier run of the test, which the field would otherwise
    // show.
    CredentialStore::Remove("devicePassword");
    auto window = winPreferences::Open();
    // The fields built for the page count from 1. The check comes first because the next line uses
    // the pointer.
    ASSERT_TRUE(window->fldPassField(1));
    EXPECT_TRUE(window->fldPassField(1)->Password());
    window->fldTextField(1)->Text("kitchen");
    window->fldCheckBox(1)->Value(true);
    EXPECT_EQ(prefs->GetBoolean("flag", false), true); // stored on change
    window->fldPopupMenu(1)->SelectedRowIndex(1);
    window->fldPassField(1)->Text("pa55word");
    screenshotPrefs(window->widget(), "winPreferences_Fields");

    reopenAfterClose(window);
    EXPECT_EQ(window->fldTextField(1)->Text(), "kitchen");
    EXPECT_TRUE(window->fldCheckBox(1)->Value());
    EXPECT_EQ(window->fldPopupMenu(1)->RowTextAt(window->fldPopupMenu(1)->SelectedRowIndex()), "High");
    EXPECT_EQ(window->fldPassField(1)->Text(), "pa55word");
    // Nothing of the templates is stored, and the secret never reaches the file.
    EXPECT_FALSE(prefs->dictPrefs->HasKey("fldTextField"));
    // The password goes to the credential store, so it is absent from the settings in memory as
    // well as from the file.
    EXPECT_FALSE(prefs->dictPrefs->HasKey("devicePassword"));
    EXPECT_FALSE(fileText().contains("pa55word"));
    EXPECT_EQ(CredentialStore::Read("devicePassword"), QString("pa55word"));
    // Closing writes the file, so it has to be finished before the next store reads it.
    window->Close();
    qvtest::flushEvents();

    // The file holds every edit: the next start shows them.
    describe(restart(false));
    window = winPreferences::Open();
    EXPECT_EQ(window->fldTextField(1)->Text(), "kitchen");
    EXPECT_TRUE(window->fldCheckBox(1)->Value());
    EXPECT_EQ(window->fldPopupMenu(1)->SelectedRowIndex(), 1);
}

TEST_F(PrefsWinTest, PopupSelectsTheStoredChoiceOrAddsIt)
{
    auto options = std::make_shared<Dictionary>();
    options->Value("Low", 1);
    options->Value("High", 2);
    prefs->Module_AddPopupMenu("M", "", "same", options);
    prefs->Module_AddPopupMenu("M", "", "other", options);
    prefs->Module_AddPopupMenu("M", "", "unset", options);
    // "high" finds the option "High" at row 1 without regard to letter case. "Medium" is no
    // option, so it is added after the two and selected as row 2.
    prefs->SetString("same", "high");
    prefs->SetString("other", "Medium");
    auto window = winPreferences::Open();
    EXPECT_EQ(window->fldPopupMenu(1)->SelectedRowIndex(), 1);
    ASSERT_EQ(window->fldPopupMenu(2)->RowCount(), 3);
    EXPECT_EQ(window->fldPopupMenu(2)->RowTextAt(2), "Medium");
    EXPECT_EQ(window->fldPopupMenu(2)->SelectedRowIndex(), 2);
    EXPECT_EQ(window->fldPopupMenu(3)->SelectedRowIndex(), -1);
    window->Close();
    // Opening the window read "unset" with an empty default, and such a read stores the default.
    // The key therefore holds an empty text and "x" is not answered.
    EXPECT_EQ(prefs->GetString("unset", "x"), ""); // no choice: nothing stored beyond the read
}

TEST_F(PrefsWinTest, SecretKeysAreMaskedAndRefusedValuesKeepTheStoredOne)
{
    restart();
    prefs->SetString("OTASpeed", "115200");
    prefs->SetString("GoogleAPIKey", "AIza-secret");
    auto window = winPreferences::Open();
    // A page has no fields until its row is selected, so the lookup by key has to come after this.
    window->BoxModules()->SelectedRowIndex(2);
    auto key = window->ppModules()->Panel(2).Control<DesktopTextField>("GoogleAPIKey");
    ASSERT_TRUE(key);
    // Masked although the description lists it as an ordinary TextField; the speed field, of the
    // same type, is not.
    EXPECT_TRUE(key->Password());
    window->BoxModules()->SelectedRowIndex(3);
    auto speed = window->ppModules()->Panel(3).Control<DesktopTextField>("OTASpeed");
    ASSERT_TRUE(speed);
    EXPECT_FALSE(speed->Password());
    // The check for this key takes whole numbers above 0, so "fast" is not stored and 115200
    // stays.
    speed->Text("fast");
    window->Close();

    // Refused at the field, not at closing: no box, and the stored value stays.
    EXPECT_TRUE(Dialogs::Requests().empty());
    EXPECT_EQ(prefs->GetString("OTASpeed", ""), "115200");
    EXPECT_FALSE(fileText().contains("AIza-secret"));
    EXPECT_TRUE(fileText().contains("115200"));
}

TEST_F(PrefsWinTest, FieldChecksAcceptPositiveWholeSpeedsAndWebAddressesOnly)
{
    CiPrefs& store = restart();
    struct Case {
        char const* value;
        bool accepted;
    } const cases[] = {{"", false}, {"921600", true}, {"0", false}, {"-5", false}, {"12.5", false}, {"fast", false}};
    // CheckField answers a text that is empty when the value is accepted.
    for (Case const& c : cases)
        EXPECT_EQ(store.CheckField("otaspeed", c.value).isEmpty(), c.accepted) << c.value;
    // The help site: an https address, or none.
    Case const sites[] = {{"", true},
                          {"https://help.example/docs/", true},
                          {"http://help.example", false},
                          {"help.example", false},
                          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false},
                          {"https://", false}};
    for (Case const& c : sites)
        EXPECT_EQ(store.CheckField("HelpSite", c.value).isEmpty(), c.accepted) << c.value;
    // A key without a check of its own accepts the value as it is.
    EXPECT_TRUE(store.CheckField("showRestarts", "anything").isEmpty());
}

TEST_F(PrefsWinTest, ContextMenuOffersItsEntriesAndHandlesOnlySome)
{
    auto window = winPreferences::Open();
    DesktopMenuItem base;
    EXPECT_TRUE(window->CMenu_Init(base, 0, 0));
    // The six include the separator at index 4.
    ASSERT_EQ(base.Count(), 6);
    EXPECT_TRUE(base.MenuAt(4)->IsSeparator());
    // The answer tells whether the entry was handled; the bookmark entries are offered but answer
    // false.
    EXPECT_TRUE(window->CMenu_ItemHit(*base.Child("Preferences")));
    EXPECT_FALSE(window->CMenu_ItemHit(*base.Child("Add Bookmark")));
    EXPECT_FALSE(window->CMenu_ItemHit(*base.Child("Delete Bookmark")));

    // A right click in the window offers the same entries.
    Dialogs::QueueChoice("Preferences");
    // The choice is queued beforehand because the menu takes its answer from the queue. The result
    // is the one CMenu_ItemHit gives for that entry.
    EXPECT_TRUE(window->ShowContextualMenu(10, 10));
    Dialogs::QueueChoice("Add Bookmark");
    EXPECT_FALSE(window->ShowContextualMenu(10, 10));
}

TEST_F(PrefsWinTest, AWindowLeftOpenClosesQuietlyAfterThePreferencesAreGone)
{
    auto window = winPreferences::Open();
    // Keeps the store, so that the global pointer can be put back at the end.
    auto const kept = Globals::Prefs;
    Globals::Prefs.reset(); // as after the application's shut-down
    // Closing normally writes through the global store, so it has to cope with finding none.
    EXPECT_NO_THROW(window->Close());
    EXPECT_TRUE(window->IsClosed());
    Globals::Prefs = kept;
}

TEST_F(PrefsWinTest, FileCloseClosesAndWritesEvenWithoutEdits)
{
    // The fixture's first Run has already created the file. Once it is removed, finding it again
    // proves that the closing wrote it.
    QFile::remove(path());
    auto window = winPreferences::Open();
    // The action answers false even though it closes the window.
    EXPECT_FALSE(window->_FileClose_Action());
    EXPECT_TRUE(window->IsClosed());
    EXPECT_TRUE(QFile::exists(path()));
}

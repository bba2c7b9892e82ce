/*
 * Checks the two trees a store carries: the description of fields by module, group and entry,
 * which stays in memory, and the settings, which go to the file. The Module_ calls fill the
 * description, and the helpers here read it by walking its nested dictionaries. Control state is
 * saved from one control as a record with a kind name and restored into another, within a run or
 * after Write and restart(). As restart() replaces the fixture's store, later uses of prefs mean
 * the new one.
 */
#include "designer/prefs/CiPrefs.h"

#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopWindow.h"

#include "tests/designer/prefswin/PrefsWinFixture.h"

using namespace ravik;

namespace {

// "module/group/key:Type" for every entry, in order.
QStringList describedEntries(CiPrefs const& store)
{
    // Walks by index rather than by name, so that the result shows the order of the entries as
    // well as their presence.
    QStringList out;
    Dictionary const& modules = *store.dictModules;
    for (qsizetype m = 0; m < modules.KeyCount(); ++m) {
        auto const module = modules.Value(modules.Key(m)).ObjectValue<Dictionary>();
        for (qsizetype g = 0; g < module->KeyCount(); ++g) {
            auto const group = module->Value(module->Key(g)).ObjectValue<Dictionary>();
            for (qsizetype e = 0; e < group->KeyCount(); ++e) {
                auto const entry = group->Value(group->Key(e)).ObjectValue<Dictionary>();
                out << modules.Key(m).StringValue() + "/" + module->Key(g).StringValue() + "/"
                           + group->Key(e).StringValue() + ":" + entry->Value("Type").StringValue();
            }
        }
    }
    return out;
}

// No level is checked on the way down, so the module, group and entry have to exist.
std::shared_ptr<Dictionary> entryAt(CiPrefs const& store, QString const& module, QString const& group, QString const& key)
{
    return store.dictModules->Value(module).ObjectValue<Dictionary>()->Value(group).ObjectValue<Dictionary>()->Value(key)
        .ObjectValue<Dictionary>();
}

} // namespace

TEST_F(PrefsWinTest, ApplicationDescriptionListsItsEntriesInRegistrationOrder)
{
    CiPrefs& store = restart();
    EXPECT_EQ(describedEntries(store),
              QStringList({"Behavior/Designer/showRestarts:CheckBox", "Behavior/Windows/winLog_autoOpen:CheckBox",
                           "Behavior/Windows/winRecorder_autoOpen:CheckBox", "Behavior/Login/autoLogin:CheckBox",
                           "Logs/API/fldLogsAPI:CheckBox", "Logs/Application/fldLogsApp:CheckBox",
                           "Logs/Serial/fldLogsSerial:CheckBox", "Driver/General/driverScan:CheckBox",
                           "Driver/GPS/0:DesktopLabel", "Driver/GPS/GoogleAPIKey:TextField", "System/OTA/0:DesktopLabel",
                           "System/OTA/OTASpeed:TextField", "System/Help/0:DesktopLabel", "System/Help/HelpSite:TextField"}));
    // A field shows its default while its key holds nothing.
    EXPECT_EQ(store.FieldDefault("otaspeed"), "4096");
    EXPECT_EQ(store.FieldDefault("HelpSite"), "");
    // A label is keyed by its position in the group, here 0, and its text goes into Title. That
    // keeps it apart from the text field whose key is GoogleAPIKey.
    EXPECT_EQ(entryAt(store, "Driver", "GPS", "0")->Value("Title").StringValue(), "GoogleAPIKey");
    EXPECT_EQ(store.dictModulePictures->KeyCount(), 0);
    // The description never reaches the file.
    store.Write();
    EXPECT_FALSE(fileText().contains("Behavior"));
}

TEST_F(PrefsWinTest, BuildersKeyLabelsByPositionAndReplaceEntriesInPlace)
{
    // The fixture's first store has no application description, so the list below holds just what
    // is added here.
    CiPrefs& store = *prefs;
    auto options = std::make_shared<Dictionary>();
    options->Value("fast", 1);
    store.Module_AddTextField("M", "G", "a");
    store.Module_AddCheckBox("M", "G", "b", "first caption");
    // Two entries, a and b, stand before it in the group, so the label gets the key "2".
    store.Module_AddLabel("M", "G", "after two");
    // Names match without regard to letter case, so this replaces the entry b, which keeps its
    // place and its spelling and takes the new caption.
    store.Module_AddCheckBox("m", "g", "B", "second caption");
    store.Module_AddPopupMenu("M", "", "choice", options);
    store.Module_AddTextFieldPassword("M", "", "secret");
    // A file selector is described as a TextField that also carries a Filter. The empty group name
    // is a group of its own, shown as "M//file".
    store.Module_AddFileSelect("M", "", "file", "*.json");
    EXPECT_EQ(describedEntries(store), QStringList({"M/G/a:TextField", "M/G/b:CheckBox", "M/G/2:DesktopLabel",
                                                    "M//choice:DesktopPopUpMenu", "M//secret:TextFieldPassword",
                                                    "M//file:TextField"}));
    EXPECT_EQ(entryAt(store, "M", "G", "b")->Value("Title").StringValue(), "second caption");
    EXPECT_EQ(entryAt(store, "M", "", "file")->Value("Filter").StringValue(), "*.json");
    // The options are the caller's map: later changes show.
    options->Value("slow", 2);
    EXPECT_EQ(entryAt(store, "M", "", "choice")->Value("Options").ObjectValue<Dictionary>()->KeyCount(), 2);
}

TEST_F(PrefsWinTest, ControlStateSurvivesARestart)
{
    // Qt needs its application object before the first widget is made.
    qvtest::qtApp();
    DesktopPopupMenu popup;
    for (QString const row : {"one", "two", "three"})
        popup.AddRow(row);
    popup.SelectedRowIndex(2);
    DesktopComboBox combo;
    combo.AddRow("x");
    combo.AddRow("y");
    combo.SelectedRowIndex(1);
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    window->Left(40);
    window->Top(50);
    window->Width(333);
    window->Height(222);

    // The alpha of 128 has to survive as well as the three colours.
    prefs->SetColor("tint", Color::RGB(10, 20, 30, 128));
    prefs->SetPopupMenu("popupState", popup);
    prefs->SetComboBox("comboState", combo);
    prefs->SetWindow("winState", *window);
    prefs->Write();

    CiPrefs& next = restart();
    EXPECT_EQ(next.GetColor("tint", Color()).Value(), Color::RGB(10, 20, 30, 128).Value());
    EXPECT_EQ(next.GetColor("missing", Color::RGB(1, 2, 3)).Value(), Color::RGB(1, 2, 3).Value());
    // GetColor answers its default without storing it, unlike GetString.
    EXPECT_FALSE(next.dictPrefs->HasKey("missing"));

    DesktopPopupMenu restoredPopup;
    // Restoring replaces the rows: one stale and three saved rows give 3, not 4.
    restoredPopup.AddRow("stale");
    next.GetPopupMenu("popupState", restoredPopup);
    ASSERT_EQ(restoredPopup.RowCount(), 3);
    EXPECT_EQ(restoredPopup.RowTextAt(0), "one");
    EXPECT_EQ(restoredPopup.RowTextAt(2), "three");
    EXPECT_EQ(restoredPopup.SelectedRowIndex(), 2);

    DesktopComboBox restoredCombo;
    next.GetComboBox("comboState", restoredCombo);
    ASSERT_EQ(restoredCombo.RowCount(), 2);
    EXPECT_EQ(restoredCombo.SelectedRowIndex(), 1);

    // The width alone is changed before the restore, so it is the value that shows GetWindow at
    // work.
    window->Width(100);
    next.GetWindow("winState", *window);
    EXPECT_EQ(window->Left(), 40);
    EXPECT_EQ(window->Top(), 50);
    EXPECT_EQ(window->Width(), 333);
    EXPECT_EQ(window->Height(), 222);
}

TEST_F(PrefsWinTest, RestoresIgnoreRecordsOfAnotherKindOrPlainSettings)
{
    qvtest::qtApp();
    DesktopPopupMenu popup;
    popup.AddRow("saved");
    // No selection is a state of its own and has to come back as -1, not as the first row.
    popup.SelectedRowIndex(-1);
    prefs->SetPopupMenu("state", popup);
    prefs->SetString("plain", "text");

    DesktopComboBox combo;
    combo.AddRow("mine");
    prefs->GetComboBox("state", combo); // a popup record is not a combo box record
    // Neither a plain text nor an absent key touches the control, so its row "mine" stays.
    prefs->GetComboBox("plain", combo);
    prefs->GetComboBox("absent", combo);
    ASSERT_EQ(combo.RowCount(), 1);
    EXPECT_EQ(combo.RowTextAt(0), "mine");

    // The kind name matches without regard to letter case.
    prefs->dictPrefs->Value("state").ObjectValue<Dictionary>()->Value("Type", "desktoppopupmenu");
    DesktopPopupMenu restored;
    restored.AddRow("old");
    // Selects a row first, so that the -1 at the end can come only from the record.
    restored.SelectedRowIndex(0);
    prefs->GetPopupMenu("state", restored);
    ASSERT_EQ(restored.RowCount(), 1);
    EXPECT_EQ(restored.RowTextAt(0), "saved");
    EXPECT_EQ(restored.SelectedRowIndex(), -1);
}

TEST_F(PrefsWinTest, ListBoxStateComesBackInSavedOrderWithinARunAndAfterARestart)
{
    qvtest::qtApp();
    DesktopListBox saved;
    saved.ColumnCount(2);
    saved.ColumnWidths("60,*");
    saved.HeaderAt(0, "Name");
    saved.HeaderAt(1, "Value");
    // Twelve rows take the row number past one digit. In text order 10 comes before 2, so rows
    // restored in that order would show up here.
    for (int i = 0; i < 12; ++i)
        saved.AddRow({QString("row%1").arg(i), QString::number(i * i)});
    saved.RowSelectedAt(10, true);
    prefs->SetListBox("listState", saved);

    auto restoredRows = [](DesktopListBox const& box) {
        QStringList rows;
        for (int i = 0; i < box.RowCount(); ++i)
            rows << box.CellTextAt(i, 0) + "|" + box.CellTextAt(i, 1);
        return rows;
    };
    DesktopListBox same;
    same.AddRow({"stale"});
    prefs->GetListBox("listState", same);
    EXPECT_EQ(same.ColumnCount(), 2);
    EXPECT_EQ(same.ColumnWidths(), "60,*");
    EXPECT_EQ(restoredRows(same), restoredRows(saved));
    // Within the run the record still knows the selected row; after the restart below it is gone,
    // while rows, widths and headings go on.
    EXPECT_EQ(same.SelectedRowIndex(), 10);

    prefs->Write();
    CiPrefs& next = restart();
    DesktopListBox afterRestart;
    next.GetListBox("listState", afterRestart);
    EXPECT_EQ(restoredRows(afterRestart), restoredRows(saved));
    EXPECT_EQ(afterRestart.HeaderAt(1), "Value");
    EXPECT_EQ(afterRestart.SelectedRowIndex(), -1); // the file keeps no selection

    DesktopListBox empty;
    prefs->SetListBox("emptyState", empty);
    // The list box still holds twelve rows from the restore above, so a count of zero proves that
    // an empty record clears it.
    prefs->GetListBox("emptyState", afterRestart);
    EXPECT_EQ(afterRestart.RowCount(), 0);
}

/*
 * Checks the helpers that turn strings into menu entries and switch entries by position, and the
 * colour picker that carries a tag. describe() flattens a menu into a list, so one comparison
 * covers texts, order and enabled state. Answers for pop-ups and the colour panel are queued
 * before the call that asks for them.
 */
#include "designer/ui/DesktopColorPickerTag.h"
#include "designer/ui/GlobalHelpers.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Dialogs.h"

#include "tests/support/qt/QtTest.h"

using namespace ravik;

namespace {

// Each child as text, "(off)" for a disabled one.
QStringList describe(DesktopMenuItem const& menu)
{
    QStringList children;
    for (int i = 0; i < menu.Count(); ++i) {
        auto child = menu.MenuAt(i);
        children << child->Text() + (child->Enabled() ? "" : "(off)");
    }
    return children;
}

} // namespace

class GlobalHelpersTest : public qvtest::QtTest {};

TEST_F(GlobalHelpersTest, EntryStringsBecomeEntriesThatKnowTheirMenu)
{
    auto menu = std::make_shared<DesktopMenuItem>("Context");
    // The last character is cut off and decides the state: "+" enables and anything else disables,
    // so "Paste" becomes a disabled "Past". Only the exact string "---" makes a separator; "---+"
    // is an enabled entry with the text "---", and a lone "+" or "-" leaves an empty text.
    GlobalHelpers::CreateItems(menu, "Copy+", "---", "Install-", "---+", "+", "-", "Paste");
    EXPECT_EQ(describe(*menu), QStringList({"Copy", "-", "Install(off)", "---", "", "(off)", "Past(off)"}));
    EXPECT_TRUE(menu->MenuAt(1)->IsSeparator());
    // Separators get no tag, so code that climbs from an entry to its menu must not start from
    // one.
    EXPECT_TRUE(menu->MenuAt(1)->Tag().IsNull());
    EXPECT_EQ(menu->MenuAt(0)->Tag().ObjectValue<DesktopMenuItem>(), menu);
    EXPECT_EQ(menu->MenuAt(3)->Tag().ObjectValue<DesktopMenuItem>(), menu);

    // A submenu: the chain of tags leads from an entry to the top menu.
    auto types = std::make_shared<DesktopMenuItem>("Types");
    menu->AddMenu(types);
    // CreateItems tags the entries it adds with their direct menu. The link from the submenu up to
    // its parent is set here by hand.
    types->Tag(Variant(menu));
    GlobalHelpers::CreateItems(types, QStringList{"Number+", "Text+"});
    auto text = types->MenuAt(1);
    EXPECT_EQ(text->Tag().ObjectValue<DesktopMenuItem>(), types);
    EXPECT_EQ(text->Tag().ObjectValue<DesktopMenuItem>()->Tag().ObjectValue<DesktopMenuItem>(), menu);

    // The same list twice appends everything twice.
    GlobalHelpers::CreateItems(types, QStringList{"Number+", "Text+"});
    EXPECT_EQ(types->Count(), 4);
    EXPECT_THROW(GlobalHelpers::CreateItems(nullptr, QStringList{"Copy+"}), NilObjectException);

    // Chosen from the pop-up, an entry still finds its menu; and the tags
    // keep no menu alive once the menu is gone.
    Dialogs::QueueChoice("Text");
    auto chosen = menu->PopUp();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Tag().ObjectValue<DesktopMenuItem>(), types);
    // Every strong pointer to the menus is dropped next, while `chosen` still holds its entry. If
    // tags held their menu strongly, menu and entry would keep each other alive and `gone` would
    // never expire.
    std::weak_ptr<DesktopMenuItem> gone = menu;
    menu.reset();
    types.reset();
    text.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(chosen->Tag().IsNull());
}

TEST_F(GlobalHelpersTest, EnableAndDisableByPositionSkipPositionsOutsideTheChildren)
{
    auto menu = std::make_shared<DesktopMenuItem>("Context");
    GlobalHelpers::CreateItems(menu, "Copy+", "---", "Install-");
    // Positions count from 0 and include separators, so 2 is "Install".
    GlobalHelpers::EnableItems(menu, {2});
    EXPECT_EQ(describe(*menu), QStringList({"Copy", "-", "Install"}));
    // With three children 3 is one past the end; it is skipped like -1, without an exception.
    GlobalHelpers::DisableItems(menu, {3, -1});
    GlobalHelpers::DisableItems(menu, {});
    EXPECT_EQ(describe(*menu), QStringList({"Copy", "-", "Install"}));
    // A repeated position disables again and does not toggle back.
    GlobalHelpers::DisableItems(menu, {0, 0, 2});
    EXPECT_EQ(describe(*menu), QStringList({"Copy(off)", "-", "Install(off)"}));
    EXPECT_THROW(GlobalHelpers::EnableItems(nullptr, {0}), NilObjectException);
}

TEST_F(GlobalHelpersTest, ColorPickerCarriesItsTagThroughTheColourPanel)
{
    DesktopColorPickerTag picker;
    EXPECT_TRUE(picker.tag.IsNull());
    picker.tag = 7;
    // -1 stands for a handler that has not run; it is set again before the cancelled panel.
    std::int64_t led = -1;
    Color chosen;
    picker.ColorSelected.AddHandler([&](DesktopColorPicker&, Color c) {
        led = picker.tag.Int64Value();
        chosen = c;
    });
    Dialogs::QueueColorAnswer(Color::RGB(255, 0, 0));
    picker.Show(Color::RGB(0, 0, 0));
    EXPECT_EQ(led, 7);
    EXPECT_EQ(chosen, Color::RGB(255, 0, 0));
    Dialogs::QueueColorAnswer(std::nullopt); // cancelled: nothing selected
    led = -1;
    picker.Show(Color::RGB(0, 0, 0));
    EXPECT_EQ(led, -1);
}

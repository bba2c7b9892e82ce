#include "designer/menus/MenuTable.h"

#include "ravik/core/Exceptions.h"

namespace menutable {

using ravik::DesktopMenuItem;

std::shared_ptr<DesktopMenuItem> makeItem(MenuRow const& row)
{
    std::shared_ptr<DesktopMenuItem> made;
    switch (row.kind) {
    case DesktopMenuItem::Kinds::Quit: made = std::make_shared<ravik::DesktopQuitMenuItem>(); break;
    case DesktopMenuItem::Kinds::Preferences: made = std::make_shared<ravik::DesktopPreferencesMenuItem>(); break;
    case DesktopMenuItem::Kinds::Application: made = std::make_shared<ravik::DesktopApplicationMenuItem>(); break;
    case DesktopMenuItem::Kinds::Plain: made = std::make_shared<DesktopMenuItem>(); break;
    }
    made->Name(QString::fromUtf8(row.name));
    made->AutoEnabled(row.autoEnabled);
    if (row.index != DesktopMenuItem::NoIndex)
        made->Index(row.index);
    made->Text(QString::fromUtf8(row.text));
    made->Visible(row.visible);
    if (row.shortcut)
        made->Shortcut(QString::fromUtf8(row.shortcut));
    return made;
}

namespace {

// Adds the rows under the given top menu; the last Item row is where
// SubItem rows go.
void addRows(DesktopMenuItem& root, std::shared_ptr<DesktopMenuItem> menu, Rows rows)
{
    std::shared_ptr<DesktopMenuItem> lastItem;
    for (MenuRow const& row : rows) {
        std::shared_ptr<DesktopMenuItem> const made = makeItem(row);
        switch (row.level) {
        case Level::Top:
            root.AddMenu(made);
            menu = made;
            lastItem.reset();
            break;
        case Level::Item:
            if (!menu)
                throw ravik::NilObjectException(QStringLiteral("menu row \"%1\" has no menu").arg(row.name));
            menu->AddMenu(made);
            lastItem = made;
            break;
        case Level::SubItem:
            if (!lastItem)
                throw ravik::NilObjectException(QStringLiteral("menu row \"%1\" has no submenu").arg(row.name));
            lastItem->AddMenu(made);
            break;
        }
    }
}

} // namespace

void build(ravik::DesktopMenuBar& bar, std::initializer_list<Rows> menus)
{
    for (Rows const& rows : menus)
        addRows(bar, nullptr, rows);
}

void refill(DesktopMenuItem& menu, Rows rows)
{
    while (menu.Count() > 0)
        menu.RemoveMenuAt(menu.LastRowIndex());
    append(menu, rows);
}

void append(DesktopMenuItem& menu, Rows rows)
{
    addRows(menu, menu.shared_from_this(), rows);
}

} // namespace menutable

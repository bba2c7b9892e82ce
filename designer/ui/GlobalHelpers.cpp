#include "designer/ui/GlobalHelpers.h"

#include "ravik/core/Exceptions.h"
#include "ravik/ui/DesktopMenuItem.h"

using namespace ravik;

namespace GlobalHelpers {

namespace {

void requireMenu(std::shared_ptr<DesktopMenuItem> const& menu)
{
    if (!menu)
        throw NilObjectException(QStringLiteral("no menu item"));
}

void setEnabled(std::shared_ptr<DesktopMenuItem> const& menu, std::vector<std::int64_t> const& positions, bool enabled)
{
    requireMenu(menu);
    for (std::int64_t const position : positions) {
        if (position >= 0 && position <= menu->LastRowIndex())
            menu->MenuAt(int(position))->Enabled(enabled);
    }
}

} // namespace

void CreateItems(std::shared_ptr<DesktopMenuItem> const& menu, QStringList const& entries)
{
    requireMenu(menu);
    for (QString const& entry : entries) {
        if (entry == QLatin1String("---")) {
            menu->AddMenu(std::make_shared<DesktopMenuItem>(DesktopMenuItem::TextSeparator));
            continue;
        }
        auto item = std::make_shared<DesktopMenuItem>(entry.left(entry.size() - 1));
        menu->AddMenu(item);
        item->Enabled(entry.endsWith(QLatin1Char('+')));
        item->Tag(Variant(menu));
    }
}

void EnableItems(std::shared_ptr<DesktopMenuItem> const& menu, std::vector<std::int64_t> const& positions)
{
    setEnabled(menu, positions, true);
}

void DisableItems(std::shared_ptr<DesktopMenuItem> const& menu, std::vector<std::int64_t> const& positions)
{
    setEnabled(menu, positions, false);
}

} // namespace GlobalHelpers

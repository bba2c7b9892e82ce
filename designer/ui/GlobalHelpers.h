#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace ravik {
class DesktopMenuItem;
}

// Filling a menu from compact entry strings and enabling its entries by
// position. An entry string is the entry's text followed by one flag
// character: "+" for enabled, anything else for disabled ("Copy+",
// "Install-"); the string "---" alone is a separator. Every entry made this
// way carries the menu it was added to as its Tag, so a handler can walk up
// from a chosen entry to its submenu and the menu above it.
namespace GlobalHelpers {

// Appends one child per entry string, after the children the menu has.
// NilObjectException without a menu.
void CreateItems(std::shared_ptr<ravik::DesktopMenuItem> const& menu, QStringList const& entries);
template <class... Entries>
void CreateItems(std::shared_ptr<ravik::DesktopMenuItem> const& menu, QString const& first, Entries const&... rest)
{
    CreateItems(menu, QStringList{first, QString(rest)...});
}

// Enable or disable the direct children at those positions (separators
// counted); positions outside the children are skipped. NilObjectException
// without a menu.
void EnableItems(std::shared_ptr<ravik::DesktopMenuItem> const& menu, std::vector<std::int64_t> const& positions);
void DisableItems(std::shared_ptr<ravik::DesktopMenuItem> const& menu, std::vector<std::int64_t> const& positions);

} // namespace GlobalHelpers

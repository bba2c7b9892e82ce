#pragma once

#include "ravik/ui/DesktopMenuBar.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

// Menu bars are described as tables of rows, one row per top menu, item or
// separator, in the order the items appear. A builder turns the rows into
// items of the framework, setting on each, in this order, its name,
// AutoEnabled, Index (where a row gives one), caption, Visible and shortcut.
namespace menutable {

enum class Level { Top, Item, SubItem };

struct MenuRow {
    Level level = Level::Item;
    char const* name = "";
    char const* text = "";
    // nullptr: the builder sets no shortcut at all; "" an empty one.
    char const* shortcut = nullptr;
    ravik::DesktopMenuItem::Kinds kind = ravik::DesktopMenuItem::Kinds::Plain;
    bool autoEnabled = true;
    bool visible = true;
    int index = ravik::DesktopMenuItem::NoIndex;

    constexpr MenuRow off() const { MenuRow r = *this; r.autoEnabled = false; return r; }
    constexpr MenuRow hidden() const { MenuRow r = *this; r.visible = false; return r; }
    constexpr MenuRow at(int i) const { MenuRow r = *this; r.index = i; return r; }
    // An item of the submenu item that the last Item row opened.
    constexpr MenuRow in() const { MenuRow r = *this; r.level = Level::SubItem; return r; }
    constexpr MenuRow quit() const { MenuRow r = *this; r.kind = ravik::DesktopMenuItem::Kinds::Quit; return r; }
    constexpr MenuRow prefs() const { MenuRow r = *this; r.kind = ravik::DesktopMenuItem::Kinds::Preferences; return r; }
    constexpr MenuRow app() const { MenuRow r = *this; r.kind = ravik::DesktopMenuItem::Kinds::Application; return r; }
};

// A top menu; its shortcut is set empty.
constexpr MenuRow top(char const* name, char const* text) { return {Level::Top, name, text, ""}; }
// A plain item; "" for an empty shortcut, nullptr for none set.
constexpr MenuRow item(char const* name, char const* text, char const* shortcut = "")
{
    return {Level::Item, name, text, shortcut};
}
// A separator: it gets no shortcut.
constexpr MenuRow sep(char const* name) { return {Level::Item, name, "-", nullptr}; }
// A submenu item; the rows marked in() that follow are its items.
constexpr MenuRow sub(char const* name, char const* text) { return {Level::Item, name, text, nullptr}; }

using Rows = std::span<MenuRow const>;

// A table that differs from another in one row: the row of that item name
// as change makes it.
template <std::size_t N, class Change>
constexpr std::array<MenuRow, N> withChanged(MenuRow const (&rows)[N], std::string_view name, Change change)
{
    std::array<MenuRow, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = std::string_view(rows[i].name) == name ? change(rows[i]) : rows[i];
    return out;
}

// A table without the row of that item name, which must be in it.
template <std::size_t N>
constexpr std::array<MenuRow, N - 1> without(MenuRow const (&rows)[N], std::string_view name)
{
    std::array<MenuRow, N - 1> out{};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (std::string_view(rows[i].name) != name)
            out.at(kept++) = rows[i];
    }
    return out;
}

// A new item of the row's kind with the row's settings.
std::shared_ptr<ravik::DesktopMenuItem> makeItem(MenuRow const& row);
// Appends the rows to the bar, each top menu's builder in turn. Any failure
// passes on with the bar partly built.
void build(ravik::DesktopMenuBar& bar, std::initializer_list<Rows> menus);
// Removes every item of the menu, the last first, then appends the rows
// (Item rows to the menu, SubItem rows to the last submenu item).
void refill(ravik::DesktopMenuItem& menu, Rows rows);
// Appends the rows to the menu as refill does, keeping its items.
void append(ravik::DesktopMenuItem& menu, Rows rows);

} // namespace menutable

#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

// The help page of the drivers, made from what the application knows when
// it runs, so that it never says other than the program does: every row of
// the driver catalogue (type id, group, description), and for each driver
// type the desktop's own engine can load its type name and its settings as
// a fresh driver of that type has them.
namespace HelpDriversPage {

struct Setting {
    QString key;
    QString value;
};

struct LoadableType {
    QString name;
    std::int64_t id = 0;
    // Empty for a type whose settings a fresh driver does not show (one
    // written in application code).
    std::vector<Setting> settings;
};

// The types the desktop's engine can load (its drv.sys.driverList()), each
// with the settings of a fresh, unnamed driver of the type.
std::vector<LoadableType> DesktopTypes();

// The page as HTML, from the catalogue and the desktop's types.
QString Html(std::vector<LoadableType> const& desktopTypes);

} // namespace HelpDriversPage

/*
 * Collects the driver types the desktop's engine can load and renders them, with the driver
 * catalogue, as one HTML page. DesktopTypes runs a script expression in the engine to get names
 * and ids, then makes a short-lived driver per id to read its settings. Html runs no script and
 * makes no driver: it works from the list it is given and from the shared catalogue in Globals,
 * which may be null. Ids in the first table are left out of the second, so a type is described in
 * one place.
 */
#include "designer/viewers/HelpDriversPage.h"

#include "designer/catalogue/DriverCatalogue.h"
#include "engine/host/RI20Classes.h"
#include "engine/system/Driver.h"
#include "engine/value/IOObject.h"
#include "engine/value/TextOfValue.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <set>

namespace HelpDriversPage {

namespace {

// Names, descriptions, groups and settings come from the engine or the catalogue, so they pass
// through here before they join the page; a "<" or a quote in them would otherwise be read as
// markup or end an attribute.
QString escaped(QString const& text)
{
    return text.toHtmlEscaped();
}

// The settings of a fresh driver of the type: made by the class registry
// and set up without a configuration, never named, registered or enabled,
// so it opens nothing and is gone again at once.
std::vector<Setting> freshSettings(std::int64_t id)
{
    std::vector<Setting> settings;
    // The id arrives as 64 bits and is cast to unsigned below. The range 1 to 65535 is checked
    // first, because -1, for example, would turn into a huge positive number.
    if (id <= 0 || id > 0xFFFF)
        return settings;
    // The cast gives null both when no object came back and when the object is not a driver; the
    // type then stays in the list without settings.
    auto const driver = std::dynamic_pointer_cast<qv2core::Driver>(qv2core::IOObject::sharedByUID(static_cast<unsigned>(id)));
    if (!driver)
        return settings;
    driver->init(nullptr);
    qv2core::PNewValue cfg = driver->member("cfg");
    // Without a map under "cfg" there are no key and value pairs to walk, so the list stays empty
    // and the page shows a dash.
    if (cfg.Type() != qv2core::V_MAP)
        return settings;
    // simplified() turns line breaks and runs of blanks into single blanks, so a value of several
    // lines takes one line in the table.
    for (auto& [key, cell] : cfg.SMap())
        settings.push_back(
            {QString::fromStdString(key), QString::fromStdString(qv2core::valuetext::text(qv2core::PNewValue(&cell))).simplified()});
    return settings;
}

// Puts all settings of a type into one table cell, one per line. A setting without a value reads
// "(empty)", which keeps it apart from the dash for a type with no settings at all.
QString settingsText(std::vector<Setting> const& settings)
{
    if (settings.empty())
        return QStringLiteral("&mdash;");
    QStringList items;
    for (Setting const& setting : settings)
        items << QStringLiteral("<code>") + escaped(setting.key) + QStringLiteral("</code> ")
                     + (setting.value.isEmpty() ? QStringLiteral("(empty)") : escaped(setting.value));
    return items.join(QStringLiteral("<br>"));
}

} // namespace

// The engine answers with a map from type name to id. When the expression cannot be run, or its
// result is null or no map, the list is empty and the page's first table has its heading row
// alone.
std::vector<LoadableType> DesktopTypes()
{
    std::vector<LoadableType> types;
    auto const list =
        std::make_shared<qv2core::RI20::Value>(rvk::Variant(std::string(":return(drv.sys.driverList())")));
    if (!list->IsExecutable())
        return types;
    std::shared_ptr<qv2core::RI20::Value> const found = list->Execute(true, {});
    if (!found || found->Type() != qv2core::V_MAP)
        return types;
    for (auto& [name, cell] : found->value().SMap()) {
        std::int64_t const id = static_cast<long long>(qv2core::PNewValue(&cell));
        types.push_back({QString::fromStdString(name), id, freshSettings(id)});
    }
    // The map is walked by name, while the page lists by id. Types that share an id come in no
    // fixed order, since std::sort does not keep the order of equals.
    std::sort(types.begin(), types.end(), [](LoadableType const& a, LoadableType const& b) { return a.id < b.id; });
    return types;
}

QString Html(std::vector<LoadableType> const& desktopTypes)
{
    QString html = QStringLiteral(
        "<html>\n<head><title>Drivers and their settings</title></head>\n<body>\n"
        "<h1>Drivers and their settings</h1>\n<p><a href=\"index.html\">Contents</a></p>\n"
        "<p>A driver is one unit of an engine: a gate to a network, a sensor, an actor, a display, a "
        "service. Each has its settings (<code>cfg</code>, on the <b>Config</b> page), its run-time values "
        "(<code>var</code>, shown on the <b>Control</b> page) and its commands. A device lists the types "
        "it can load on the <b>Library</b> page; double-click one, or drag it onto the driver list, to "
        "install it. This page is made by the application from what it knows, so it names the types and "
        "settings as the program has them.</p>\n");

    html += QStringLiteral(
        "<h2>Drivers of the desktop's engine</h2>\n"
        "<p>The types the desktop's own engine can load, with the settings a new driver of the type "
        "starts with.</p>\n"
        "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">\n"
        "<tr><th>Type</th><th>Id</th><th>Description</th><th>Settings</th></tr>\n");
    // Gathers the ids written to the first table; the catalogue loop further down skips them.
    std::set<std::int64_t> shown;
    for (LoadableType const& type : desktopTypes) {
        shown.insert(type.id);
        // The description is asked for after the catalogue is known to be loaded and to hold the
        // id; otherwise the cell stays empty and the row is still written.
        QString const description = Globals::dictDriverStruct && Globals::dictDriverStruct->count(type.id)
                                        ? Globals::Driver_GetDescription(type.id)
                                        : QString();
        // The type name is also the row's anchor, so a link can lead straight to one type;
        // changing the anchor's form would break such links.
        html += QStringLiteral("<tr><td><a name=\"") + escaped(type.name) + QStringLiteral("\">") + escaped(type.name)
                + QStringLiteral("</a></td><td>") + QString::number(type.id) + QStringLiteral("</td><td>")
                + escaped(description) + QStringLiteral("</td><td>") + settingsText(type.settings)
                + QStringLiteral("</td></tr>\n");
    }
    html += QStringLiteral("</table>\n");

    html += QStringLiteral(
        "<h2>Drivers of devices</h2>\n"
        "<p>The driver types the application has a description and a pane for, by their group. A device "
        "names them in its own list, and a driver's settings are shown on the <b>Config</b> page once it "
        "is installed on a device.</p>\n");
    if (!Globals::dictDriverStruct) {
        html += QStringLiteral("<p>The driver catalogue is not loaded.</p>\n");
    } else {
        // The map sorts the groups by name, and rows keep the catalogue's order within their
        // group. A group comes into being with its first row, so no empty table is written.
        std::map<QString, std::vector<std::pair<std::int64_t, std::shared_ptr<DriverRow const>>>> groups;
        for (auto const& [id, row] : *Globals::dictDriverStruct) {
            if (row && !shown.count(id))
                groups[row->driverGroup].emplace_back(id, row);
        }
        for (auto const& [group, rows] : groups) {
            html += QStringLiteral("<h3>") + escaped(group) + QStringLiteral("</h3>\n<table border=\"1\" cellpadding=\"3\" "
                                                                             "cellspacing=\"0\">\n<tr><th>Id</th><th>Description</th></tr>\n");
            for (auto const& [id, row] : rows)
                html += QStringLiteral("<tr><td>") + QString::number(id) + QStringLiteral("</td><td>")
                        + escaped(row->description.simplified()) + QStringLiteral("</td></tr>\n");
            html += QStringLiteral("</table>\n");
        }
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html;
}

} // namespace HelpDriversPage

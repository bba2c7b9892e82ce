#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

namespace ravik {
class Picture;
}

// How the application presents the drivers of one type: a one-line
// description, the palette group, the icon in three sizes and the class of
// the device pane that shows and drives it.
struct DriverRow {
    std::int64_t driverID = 0;
    QString paneClass;
    QString description;
    QString driverGroup;
    std::shared_ptr<ravik::Picture> icon16;
    std::shared_ptr<ravik::Picture> icon32;
    std::shared_ptr<ravik::Picture> icon64;
};

namespace Globals {

// The driver catalogue, by driver type id. Nil until Init_Struct runs at
// start-up; read-only afterwards.
using DriverCatalogue = std::map<std::int64_t, std::shared_ptr<DriverRow const>>;
inline std::shared_ptr<DriverCatalogue> dictDriverStruct;

// Builds a fresh catalogue: every id of the four driver ranges is offered
// to the builder that owns its range, with a yield to the event loop after
// each one. An exception from a row ends the build there and passes on.
void Init_Struct();

// Row builders: make the row of `id` and store it (in place of an earlier
// one) when the builder has a row for the id; any other id changes nothing.
// Storing into a nil catalogue raises NilObjectException.
void Init_StructDesktop(std::int64_t id);
void Init_StructESP(std::int64_t id);
void Init_StructAll(std::int64_t id);

// Look-ups; each raises NilObjectException before Init_Struct has run.
// "No description yet (<id>)" for an id without a row.
QString Driver_GetDescription(std::int64_t id);
// "No group yet" for an id without a row.
QString Driver_GetGroup(std::int64_t id);
// The row's picture of 16, 32 or 64 pixels, or the placeholder cap_x<size>
// for an id without a row; nullptr for any other size.
std::shared_ptr<ravik::Picture> Driver_GetIcon(std::int64_t id, int size);

} // namespace Globals

#include "designer/panes/PaneFactory.h"

#include "designer/catalogue/DriverCatalogue.h"
#include "designer/panes/Ctrl_AnalogIn.h"
#include "designer/panes/Ctrl_AnalogOut.h"
#include "designer/panes/Ctrl_DigitalIO.h"
#include "designer/panes/Ctrl_Display.h"
#include "designer/panes/Ctrl_GPS.h"
#include "designer/panes/Ctrl_I2C.h"
#include "designer/panes/Ctrl_Master.h"
#include "designer/panes/Ctrl_Motor.h"
#include "designer/panes/Ctrl_RTC.h"
#include "designer/panes/Ctrl_Storage.h"
#include "designer/panes/Ctrl_USB.h"
#include "designer/panes/Ctrl_WS2812.h"
#include "designer/panes/Ctrl_Wifi.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"

#include <QString>

namespace {

template <class Pane>
std::shared_ptr<CtrlControl> newPane()
{
    return std::make_shared<Pane>();
}

struct PaneMaker {
    char const* paneClass;
    std::shared_ptr<CtrlControl> (*make)();
};

// The pane classes by the names the catalogue rows give; a pane class joins
// the application by a row here.
constexpr PaneMaker PaneMakers[] = {
    {"Ctrl_Master", &newPane<Ctrl_Master>},
    {"Ctrl_RTC", &newPane<Ctrl_RTC>},
    {"Ctrl_AnalogIn", &newPane<Ctrl_AnalogIn>},
    {"Ctrl_AnalogOut", &newPane<Ctrl_AnalogOut>},
    {"Ctrl_DigitalIO", &newPane<Ctrl_DigitalIO>},
    {"Ctrl_I2C", &newPane<Ctrl_I2C>},
    {"Ctrl_Motor", &newPane<Ctrl_Motor>},
    {"Ctrl_Display", &newPane<Ctrl_Display>},
    {"Ctrl_WS2812", &newPane<Ctrl_WS2812>},
    {"Ctrl_Storage", &newPane<Ctrl_Storage>},
    {"Ctrl_Wifi", &newPane<Ctrl_Wifi>},
    {"Ctrl_GPS", &newPane<Ctrl_GPS>},
    {"Ctrl_USB", &newPane<Ctrl_USB>},
};

} // namespace

namespace Globals {

std::shared_ptr<CtrlControl> Driver_GetControl(std::int64_t id)
{
    if (!dictDriverStruct)
        throw ravik::NilObjectException(QStringLiteral("the driver catalogue has not been built"));
    auto const row = dictDriverStruct->find(id);
    if (row != dictDriverStruct->end()) {
        for (PaneMaker const& maker : PaneMakers) {
            if (ravik::same(row->second->paneClass, QLatin1String(maker.paneClass)))
                return maker.make();
        }
    }
    return std::make_shared<Ctrl_Master>();
}

} // namespace Globals

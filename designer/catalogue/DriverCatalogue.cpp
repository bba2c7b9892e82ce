#include "designer/catalogue/DriverCatalogue.h"

#include "designer/catalogue/BackgroundYield.h"
#include "designer/ui/IconSet.h"
#include "ravik/core/Exceptions.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string_view>

namespace {

// One row of a builder's table; a row may stand for up to three ids (the
// unused ones are 0).
struct CatalogueRowSpec {
    std::int64_t ids[3];
    char const* pane;
    char const* description;
    char const* group;
    char const* icon;
};

constexpr CatalogueRowSpec CatalogueDesktopRows[] = {
    {{4096}, "Ctrl_Master", "Operating system Kelvra", "System", "kernel"},
    {{4097}, "Ctrl_USB", "Build in multiple serial connector", "Network", "usb"},
    {{4100}, "Ctrl_Master", "Gatway to the UDP network", "Network", "network"},
    {{4352}, "Ctrl_Master", "Bridge to community drivers written in application code", "Network", "keynote"},
};

// Texts are kept exactly as the palette has always shown them, typos and
// doubled or trailing blanks included.
constexpr CatalogueRowSpec CatalogueDeviceRows[] = {
    {{8192}, "Ctrl_Master", "Operating system Kelvra", "System", "kernel"},
    {{8193}, "Ctrl_Master", "Build in multiple serial connector", "Network", "usb"},
    {{8194}, "Ctrl_DigitalIO", "Digital 0=input, 1=output, 2 = both", "System", "digital_inout"},
    {{8195}, "Ctrl_Wifi", "Build in WIFI connection. Provides booth AP & STA modes", "Network", "network"},
    {{8197}, "Ctrl_Master", "Gateway to the UDP network", "Network", "network"},
    {{8198}, "Ctrl_AnalogIn", "Retrives analog input signals", "System", "analog_in"},
    {{8199}, "Ctrl_WS2812", "Neopixel controller", "Display", "neopixel"},
    {{8200}, "Ctrl_I2C", "Controller for I2C connections", "System", "network"},
    {{8201, 8245, 8247}, "Ctrl_Master", "Reads out humidity & temperature", "Enviroment", "climate"},
    {{8202}, "Ctrl_Master", "Distance sensor from 2cm up to 2meters", "Distance", "distance"},
    {{8203}, "Ctrl_AnalogOut", "Sends an analog signal to a sensor with PWM", "System", "analog_out"},
    {{8204}, "Ctrl_Master", "Ultrasonic distance sensor", "Distance", "ultrasonic"},
    {{8205, 8249, 8251}, "Ctrl_Motor", "2 channel motor driver", "Actuator", "motor"},
    {{8206, 8216}, "Ctrl_Master", "Barometic sensor", "Enviroment", "climate"},
    {{8207, 8229}, "Ctrl_Master", "Accelometer and 3D position locator", "Location", "compass"},
    {{8208}, "Ctrl_RTC", "Real Time Clock (RTC)", "System", "time"},
    {{8209}, "Ctrl_Master", "M5 Ultrasonic distance sensor", "Distance", "ultrasonic"},
    {{8210, 8254}, "Ctrl_Master", "RFID Card Reader and Writer for RC522 13.56 MHz Mifare", "HID", "rfid"},
    {{8211}, "Ctrl_Master", "Gesture recognition sensor", "HID", "gesture"},
    {{8212}, "Ctrl_Master", "Volt meter", "Other", "voltmeter"},
    {{8213}, "Ctrl_Master", "Ampere meter", "Other", "anmeter"},
    {{8214},
     "Ctrl_Master",
     "Messures eCO2, Ethanol, H2, Humidity, Temperature, total volatile organic compounds (TVOC)",
     "Enviroment",
     "gas"},
    {{8217}, "Ctrl_Master", "Use M5 joystick to control your quorvel device", "HID", "joystick"},
    {{8218}, "Ctrl_Master", "Use standard joystick to control your quorvel device", "HID", "joystick"},
    {{8219}, "Ctrl_Master", "High temperature sensor", "Enviroment", "temperatur"},
    {{8220}, "Ctrl_Master", "Internal SPI gate", "Network", "network"},
    {{8221, 8255},
     "Ctrl_Display",
     "Color LCD Display. Use Macros or Display Designer to edit screen.",
     "Display",
     "display"},
    {{8222}, "Ctrl_Master", "Rotary encoder", "HID", "rotaryswitch"},
    {{8223}, "Ctrl_Master", "QRCode and Barcode reader", "HID", "qrcode"},
    {{8224}, "Ctrl_Master", "Power management unit", "System", "kernel"},
    {{8225}, "Ctrl_Master", "Power management unit", "System", "kernel"},
    {{8226},
     "Ctrl_Master",
     "Ambiente light. Senses the  illuminance of light, measured in lux",
     "Enviroment",
     "ambiente"},
    {{8227}, "Ctrl_Master", "Temperature and air pressure sensor", "Enviroment", "climate"},
    {{8228}, "Ctrl_Master", "Touch Screen", "Display", "display"},
    {{8230}, "Ctrl_Master", "Face recpgnition with ESPEye camera", "Distance", "ai_face"},
    {{8231}, "Ctrl_Master", "Network Real Time Clock (RTC)", "System", "time"},
    {{8232}, "Ctrl_Master", "Finger print recognition", "HID", "fingerprint"},
    {{8233}, "Ctrl_Master", "Color sensor ", "Enviroment", "ambiente"},
    {{8234}, "Ctrl_GPS", "GPS receiver", "Location", "gps"},
    {{8236}, "Ctrl_Master", "Air quality sensor", "Enviroment", "climate"},
    {{8240}, "Ctrl_Master", "Reads and Writes to NEXTION displays, 2.4 to 10 inches", "Display", "display"},
    {{8241},
     "Ctrl_Master",
     "integrated pulse oximetry and heart-rate monitor sensor solution",
     "Other",
     "heartrate"},
    {{8242}, "Ctrl_Master", "M5 Motor and Servo controller", "Actuator", "motor"},
    {{8243}, "Ctrl_Master", "M5 4x Relay", "Actuator", "relay"},
    {{8244}, "Ctrl_Master", "Radio communication on 433MHz", "Network", "radio"},
    {{8246}, "Ctrl_Master", "Infrared transmitter & receiver", "Network", "ir_inout"},
    {{8248}, "Ctrl_Master", "Servo controller", "Actuator", "motor"},
    {{8250}, "Ctrl_Master", "Distance sensor 10-200cm", "Distance", "distance"},
    {{8252}, "Ctrl_Master", "SD Card", "System", "sdcard"},
    {{8253}, "Ctrl_Master", "Bluetooth to Nuki Lock", "Actuator", "nuki"},
    {{8256}, "Ctrl_Master", "Sim8xx series optional with gps", "Network", "sim_808"},
    {{8257}, "Ctrl_Master", "microphone driver", "Other", "speaker"},
    {{8258}, "Ctrl_Master", "microphone driver", "Other", "microphone"},
    {{8259}, "Ctrl_Master", "M5 one channel hbridge motor driver", "Actuator", "motor"},
};

constexpr CatalogueRowSpec CatalogueGeneralRows[] = {
    {{61441}, "Ctrl_Master", "Gatway to mobile app (android and iOS)", "Network", "mobileapp"},
    {{61442}, "Ctrl_Storage", "Tasmota light & switching network", "Actuator", "tasmota"},
    {{61443}, "Ctrl_Master", "Quorvel cloud network. Needed for mobile app", "Network", "qvcloud"},
    {{61444}, "Ctrl_Master", "Shelly Bulb light & switching network", "Actuator", "tasmota"},
    {{61445}, "Ctrl_Master", "Control and navigate your onvif camera", "Actuator", "onvif"},
    {{61446}, "Ctrl_Master", "Receive whatsUp messages", "Network", "whatsUp"},
    {{61447, 61448}, "Ctrl_Master", "Web Gateway to Nuki Lock", "Actuator", "nuki"},
    {{61450}, "Ctrl_Master", "Build in http client. Call a URL and receive the results", "Network", "httpclient"},
    {{61451}, "Ctrl_Master", "Mail client for sending mails", "Network", "smtp"},
    {{61452}, "Ctrl_Master", "Build in http server", "Network", "httpserver"},
    {{61453}, "Ctrl_Master", "Gateway to the UDP network", "System", "network"},
    {{61454}, "Ctrl_Master", "Gateway to the MQTT network", "Network", "network"},
    {{61455}, "Ctrl_Master", "Client - TCP communication", "Network", "network"},
    {{61456}, "Ctrl_Master", "Server - TCP communication", "Network", "network"},
    {{61457}, "Ctrl_Master", "If this then that driver", "Network", "ifttt"},
    {{61458}, "Ctrl_Storage", "Filesystem for storage", "System", "kernel"},
};

using CatalogueIconAccessor = std::shared_ptr<ravik::Picture> (*)();

struct CatalogueIconEntry {
    std::string_view name;
    CatalogueIconAccessor accessor;
};

#define QV_ICON(name) CatalogueIconEntry{#name, &::name},
constexpr CatalogueIconEntry CatalogueIcons[] = {
#include "designer/ui/IconNames.h"
};
#undef QV_ICON

// The icon set's picture of that name; a name the set lacks gives nullptr,
// as a picture missing from the resources does.
std::shared_ptr<ravik::Picture> catalogueIcon(QString const& name)
{
    QByteArray const wanted = name.toLatin1();
    for (CatalogueIconEntry const& entry : CatalogueIcons) {
        if (entry.name == std::string_view(wanted.constData(), wanted.size()))
            return entry.accessor();
    }
    return nullptr;
}

void buildCatalogueRow(std::span<CatalogueRowSpec const> rows, std::int64_t id)
{
    auto const found = std::ranges::find_if(rows, [id](CatalogueRowSpec const& row) {
        return std::ranges::find(row.ids, id) != std::end(row.ids) && id != 0;
    });
    if (found == rows.end())
        return;
    auto row = std::make_shared<DriverRow>();
    row->driverID = id;
    row->paneClass = QString::fromLatin1(found->pane);
    row->description = QString::fromUtf8(found->description);
    row->driverGroup = QString::fromLatin1(found->group);
    QString const base = QString::fromLatin1(found->icon);
    row->icon16 = catalogueIcon(base + QStringLiteral("_x16"));
    row->icon32 = catalogueIcon(base + QStringLiteral("_x32"));
    row->icon64 = catalogueIcon(base + QStringLiteral("_x64"));
    // Storing is the last step, so a failure above leaves the id without a row.
    if (!Globals::dictDriverStruct)
        throw ravik::NilObjectException(QStringLiteral("the driver catalogue has not been built"));
    (*Globals::dictDriverStruct)[id] = std::move(row);
}

void buildCatalogueRange(std::int64_t first, std::int64_t last, void (*builder)(std::int64_t))
{
    for (std::int64_t id = first; id <= last; ++id) {
        builder(id);
        BackgroundYield();
    }
}

Globals::DriverCatalogue& builtCatalogue()
{
    if (!Globals::dictDriverStruct)
        throw ravik::NilObjectException(QStringLiteral("the driver catalogue has not been built"));
    return *Globals::dictDriverStruct;
}

DriverRow const* catalogueRow(std::int64_t id)
{
    Globals::DriverCatalogue const& catalogue = builtCatalogue();
    auto const found = catalogue.find(id);
    return found == catalogue.end() ? nullptr : found->second.get();
}

} // namespace

namespace Globals {

void Init_Struct()
{
    dictDriverStruct = std::make_shared<DriverCatalogue>();
    buildCatalogueRange(4096, 4200, &Init_StructDesktop);
    buildCatalogueRange(4352, 4400, &Init_StructDesktop);
    buildCatalogueRange(8192, 8300, &Init_StructESP);
    buildCatalogueRange(61440, 61500, &Init_StructAll);
}

void Init_StructDesktop(std::int64_t id) { buildCatalogueRow(CatalogueDesktopRows, id); }
void Init_StructESP(std::int64_t id) { buildCatalogueRow(CatalogueDeviceRows, id); }
void Init_StructAll(std::int64_t id) { buildCatalogueRow(CatalogueGeneralRows, id); }

QString Driver_GetDescription(std::int64_t id)
{
    if (DriverRow const* row = catalogueRow(id))
        return row->description;
    return QStringLiteral("No description yet (%1)").arg(id);
}

QString Driver_GetGroup(std::int64_t id)
{
    if (DriverRow const* row = catalogueRow(id))
        return row->driverGroup;
    return QStringLiteral("No group yet");
}

std::shared_ptr<ravik::Picture> Driver_GetIcon(std::int64_t id, int size)
{
    DriverRow const* row = catalogueRow(id);
    switch (size) {
    case 16: return row ? row->icon16 : cap_x16();
    case 32: return row ? row->icon32 : cap_x32();
    case 64: return row ? row->icon64 : cap_x64();
    default: return nullptr;
    }
}

} // namespace Globals

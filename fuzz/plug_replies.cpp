// Feeds arbitrary text to the plug driver's reply readers: the energy
// readings of a status reply and the state of a switch output. Readings
// never carry the members the driver leaves out, and a switch member is
// found only under its exact name.
#include "engine/drivers/devices/Tasmota.h"

#include <cjson/cJSON.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using qv2core::Tasmota;
    std::string text(reinterpret_cast<char const*>(data), size);
    for (auto const& [name, value] : Tasmota::plugReadings(text)) {
        if (name == "TotalStartTime" || name == "Factor" || name == "ApparentPower" || name == "ReactivePower")
            std::abort();
        (void)value;
    }
    for (char const* member : {"POWER", "POWER1", "POWER12"}) {
        std::optional<bool> on = Tasmota::switchReply(text, member);
        if (!on)
            continue;
        cJSON* root = cJSON_ParseWithLength(text.data(), text.size());
        cJSON* item = cJSON_GetObjectItemCaseSensitive(root, member);
        bool exact = item && item->string && std::string(item->string) == member;
        bool isOn = cJSON_IsString(item) && std::string(item->valuestring) == "ON";
        cJSON_Delete(root);
        if (!exact || isOn != *on)
            std::abort();
    }
    return 0;
}

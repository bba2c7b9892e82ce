// Reads arbitrary bytes as JSON into a value, in both text modes, and checks
// that the value's own JSON form reads back to the same JSON form.
#include "engine/value/PNewValue.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <string>

using qv2core::PNewValue;

namespace {

std::string printedJson(PNewValue const& value, bool base64)
{
    cJSON* tree = value.toJSON(base64);
    char* text = cJSON_PrintUnformatted(tree);
    std::string out = text ? text : "";
    cJSON_free(text);
    cJSON_Delete(tree);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(unsigned char const* data, std::size_t size)
{
    std::string input(reinterpret_cast<char const*>(data), size);
    cJSON* tree = cJSON_ParseWithLength(input.data(), input.size());
    if (!tree)
        return 0;
    for (bool base64 : {false, true}) {
        PNewValue value = PNewValue::fromJSON(tree, base64);
        std::string once = printedJson(value, base64);
        cJSON* again = cJSON_Parse(once.c_str());
        if (!again)
            std::abort();
        PNewValue reread = PNewValue::fromJSON(again, base64);
        cJSON_Delete(again);
        if (printedJson(reread, base64) != once)
            std::abort();
    }
    cJSON_Delete(tree);
    return 0;
}

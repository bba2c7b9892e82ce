// Reads arbitrary bytes as JSON into a value, in both text modes (plain and
// Base64), and checks that the value's own JSON form reads back to the same
// JSON form.
//
// A JSON string that begins with ":" (after decoding, in the Base64 mode) is
// script code in this form: it is compiled, and code does not come back as
// the text it was read from. Such a tree is still read and written, but only
// trees without code strings are compared: that is everything the form can
// carry back.
#include "engine/value/PNewValue.h"
#include "engine/value/StringHelpers.h"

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

bool holdsCode(cJSON const* node, bool base64)
{
    for (; node; node = node->next) {
        if (cJSON_IsString(node)) {
            std::string text = node->valuestring;
            if (base64)
                text = qv2core::StringHelpers::base64_decode(text);
            if (!text.empty() && text[0] == ':')
                return true;
        }
        if (holdsCode(node->child, base64))
            return true;
    }
    return false;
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
        if (holdsCode(tree, base64))
            continue;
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

#include "tests/support/DisplayStubs.h"

#include "tests/support/ConnectivityStubs.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/value/Error.h"
#include "engine/value/TextOfValue.h"

#include <algorithm>

using namespace qv2core;

namespace qvtest {

namespace {

// Longest strip the stub makes.
constexpr long long MaxStripLeds = 4096;

long long wholeOr(PNewValue const& value, long long fallback)
{
    return value.isNumeric() ? static_cast<long long>(static_cast<double>(value)) : fallback;
}

} // namespace

std::shared_ptr<RecordingDriver> makePaneStub(std::string const& typeName, unsigned uid)
{
    if (uid == 8221 || uid == 8255)
        return std::make_shared<DisplayStub>(typeName, uid);
    if (uid == 8199)
        return std::make_shared<StripStub>(typeName, uid);
    return makeConnectivityStub(typeName, uid);
}

// ------------------------------------------------------------------ display

void DisplayStub::init(IOCon* config)
{
    bool const first = !initDone;
    RecordingDriver::init(config);
    if (!first)
        return;
    auto shared = std::dynamic_pointer_cast<DisplayStub>(self());
    using F = ObjFunction2<DisplayStub>;
    F::Create(&DisplayStub::transferImage, shared, "w,h,name,first,toSD,data", "transferImage");
    F::Create(&DisplayStub::transferFont, shared, "name,first,toSD,size,data", "transferFont");
    F::Create(&DisplayStub::blobInfo, shared, "name", "blobInfo");
}

PNewValue DisplayStub::take(char const* method, PNewValue& params, std::vector<char const*> const& names)
{
    std::vector<std::string> args;
    for (char const* name : names) {
        PNewValue value = params.contains(name) ? params[name] : PNewValue();
        if (std::string(name) == "data")
            args.push_back(value.Type() == V_STRING ? std::to_string(static_cast<std::string>(value).size()) + " bytes"
                                                    : valuetext::text(value));
        else
            args.push_back(valuetext::text(value));
    }
    firmwareJournal().call(getName(), method, args);
    if (params["data"].Type() != V_STRING)
        return errorValue("No data");
    std::string const name = valuetext::text(params["name"]);
    std::string& blob = blobs[name];
    if (static_cast<bool>(params["first"]))
        blob.clear();
    blob += static_cast<std::string>(params["data"]);
    return Error::OK;
}

PNewValue DisplayStub::transferImage(PNewValue& params)
{
    return take("transferImage", params, {"w", "h", "name", "first", "toSD", "data"});
}

PNewValue DisplayStub::transferFont(PNewValue& params)
{
    return take("transferFont", params, {"name", "first", "toSD", "size", "data"});
}

PNewValue DisplayStub::blobInfo(PNewValue& params)
{
    auto found = blobs.find(valuetext::text(params["name"]));
    if (found == blobs.end())
        return PNewValue(std::string());
    return PNewValue(std::to_string(found->second.size()) + ":" + blobHash(found->second));
}

// ------------------------------------------------------------------ strip

void StripStub::init(IOCon* config)
{
    bool const first = !initDone;
    RecordingDriver::init(config);
    if (!first)
        return;
    auto shared = std::dynamic_pointer_cast<StripStub>(self());
    using F = ObjFunction2<StripStub>;
    F::Create(&StripStub::resize, shared, "count", "resize");
    F::Create(&StripStub::setLeds, shared, "red,green,blue,flag,led...", "setLeds");
    F::Create(&StripStub::clear, shared, "flag", "clear");
    PNewValue sized(V_MAP);
    PNewValue cfg = member("cfg");
    sized["count"] = cfg.Type() == V_MAP && cfg.contains("count") ? wholeOr(cfg["count"], 0) : 0LL;
    resize(sized);
    member("var")["shown"] = 0LL;
}

PNewValue StripStub::resize(PNewValue& params)
{
    long long const count = std::clamp(wholeOr(params["count"], 0), 0LL, MaxStripLeds);
    for (char const* component : {"red", "green", "blue"}) {
        PNewValue array(V_ARRAY);
        for (long long i = 0; i < count; ++i)
            array.push_back(PNewValue(0LL));
        member("var")[component] = array;
    }
    return Error::OK;
}

PNewValue StripStub::setLeds(PNewValue& params)
{
    std::vector<std::string> args;
    for (char const* name : {"red", "green", "blue", "flag"})
        args.push_back(valuetext::text(params[name]));
    PNewValue leds = params["led"];
    std::vector<long long> numbers;
    for (long long i = 0; i < static_cast<long long>(leds.Size()); ++i) {
        args.push_back(valuetext::text(leds[i]));
        numbers.push_back(wholeOr(leds[i], -1));
    }
    firmwareJournal().call(getName(), "setLeds", args);
    PNewValue var = member("var");
    long long const size = static_cast<long long>(var["blue"].Size());
    for (long long const led : numbers)
        if (led < 0 || led >= size)
            return errorValue("No such LED");
    for (long long const led : numbers)
        for (char const* component : {"red", "green", "blue"})
            var[component][led] = wholeOr(params[component], 0);
    if (wholeOr(params["flag"], 0) == 1)
        var["shown"] = wholeOr(var["shown"], 0) + 1;
    return Error::OK;
}

PNewValue StripStub::clear(PNewValue& params)
{
    firmwareJournal().call(getName(), "clear", {valuetext::text(params["flag"])});
    PNewValue var = member("var");
    long long const shown = wholeOr(var["shown"], 0);
    PNewValue count(V_MAP);
    count["count"] = static_cast<long long>(var["blue"].Size());
    resize(count);
    member("var")["shown"] = shown;
    return member("var");
}

} // namespace qvtest

/*
 * Builds the Wi-Fi and GPS stub drivers by type id and gives the Wi-Fi one canned answers. Methods
 * are bound and start values set on the first init alone. After that scan, connect and disconnect
 * write to the shared firmware journal before they answer, while connect also keeps its two texts
 * in the object, where lastConnect reads them without a journal line.
 */
#include "tests/support/ConnectivityStubs.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/value/Error.h"
#include "engine/value/TextOfValue.h"

using namespace qv2core;

namespace qvtest {

std::shared_ptr<RecordingDriver> makeConnectivityStub(std::string const& typeName, unsigned uid)
{
    if (uid == 8195)
        return std::make_shared<WifiStub>(typeName, uid);
    if (uid == 8234)
        return std::make_shared<GpsStub>(typeName, uid);
    return nullptr;
}

// ------------------------------------------------------------------- Wi-Fi

void WifiStub::init(IOCon* config)
{
    // Read before the base init runs, so that a repeated init neither binds the methods again nor
    // resets the networks.
    bool const first = !initDone;
    RecordingDriver::init(config);
    if (!first)
        return;
    auto shared = std::dynamic_pointer_cast<WifiStub>(self());
    using F = ObjFunction2<WifiStub>;
    F::Create(&WifiStub::scan, shared, "passive", "scan");
    F::Create(&WifiStub::connect, shared, "ssid,password", "connect");
    F::Create(&WifiStub::disconnect, shared, "", "disconnect");
    F::Create(&WifiStub::lastConnect, shared, "", "lastConnect");
    networks = PNewValue(V_MAP);
    networks["Kitchen"] = -67LL;
    networks["Attic"] = -80LL;
    networks["a\"b\\c"] = -45LL;
}

PNewValue WifiStub::scan(PNewValue& params)
{
    firmwareJournal().call(getName(), "scan", {valuetext::text(params["passive"])});
    // A script gets a copy, so editing the answer does not change what the next scan reports.
    return networks.clone();
}

PNewValue WifiStub::connect(PNewValue& params)
{
    // A string is taken as it stands; other types, such as the number 1234, become their text
    // form.
    ssid = params["ssid"].Type() == V_STRING ? static_cast<std::string>(params["ssid"]) : valuetext::text(params["ssid"]);
    password = params["password"].Type() == V_STRING ? static_cast<std::string>(params["password"])
                                                     : valuetext::text(params["password"]);
    // The journal is read and kept by tests: the password stays out of it.
    firmwareJournal().call(getName(), "connect", {ssid, "****"});
    return PNewValue(true);
}

PNewValue WifiStub::disconnect(PNewValue&)
{
    firmwareJournal().call(getName(), "disconnect", {});
    return Error::OK;
}

PNewValue WifiStub::lastConnect(PNewValue&)
{
    return PNewValue(ssid + "\n" + password);
}

// --------------------------------------------------------------------- GPS

void GpsStub::init(IOCon* config)
{
    bool const first = !initDone;
    RecordingDriver::init(config);
    if (!first)
        return;
    member("var")["latitude"] = 0.0;
    member("var")["longitude"] = 0.0;
}

} // namespace qvtest

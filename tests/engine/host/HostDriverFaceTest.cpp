#include "engine/host/RavikHTTPClient.h"
#include "engine/host/RavikUSBGate.h"
#include "engine/value/Error.h"
#include "tests/engine/host/HostFixture.h"
#include "tests/support/ResultText.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qv2core;
using namespace qvtest;

namespace {

using HostDriverFaceTest = HostFixture;

template <class Face>
std::shared_ptr<Face> madeByHost(rvk::Host& host, char const* className)
{
    return std::dynamic_pointer_cast<Face>(host.createInstance(className));
}

} // namespace

TEST_F(HostDriverFaceTest, FacesMadeByHostCodeOwnANewDriverOfTheirKind)
{
    struct Case {
        char const* className;
        char const* name;
        char const* typeName;
    };
    for (Case c : {Case{"RI20.USBPort", "USB", "usb"}, Case{"RI20.HTTPClient", "httpClient", "httpclient"}}) {
        SCOPED_TRACE(c.className);
        auto face = madeByHost<RI20::HostDriverFace>(host, c.className);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->Name(), c.name);
        std::shared_ptr<RI20::Driver> handle = face->getDriver();
        ASSERT_NE(handle, nullptr);
        auto driver = RI20::gClassData<qv2core::Driver>(handle.get());
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver->Idf(), c.typeName);
        EXPECT_EQ(face->engineDriver(), driver);
        // Dropping the face frees its driver: no cycle keeps either.
        std::weak_ptr<qv2core::Driver> weak = driver;
        driver.reset();
        handle.reset();
        face.reset();
        EXPECT_TRUE(weak.expired());
    }
}

TEST_F(HostDriverFaceTest, ADriverMadeByTheEngineOwnsItsFace)
{
    auto gate = std::make_shared<RavikUSBGate>();
    gate->init(nullptr);
    std::weak_ptr<RI20::USBPort> face = gate->hostObject();
    ASSERT_FALSE(face.expired());
    EXPECT_EQ(face.lock()->engineDriver(), gate);
    EXPECT_TRUE(static_cast<bool>(gate->member("cfg")["startEnabled"]));
    std::weak_ptr<RavikUSBGate> weakGate = gate;
    gate.reset();
    EXPECT_TRUE(weakGate.expired());
    EXPECT_TRUE(face.expired());
}

TEST_F(HostDriverFaceTest, StandardEnableAndDisableReachTheEngineOnlyFromHostCode)
{
    auto face = madeByHost<RI20::USBPort>(host, "RI20.USBPort");
    auto gate = std::dynamic_pointer_cast<RavikUSBGate>(face->engineDriver());
    gate->init(nullptr);
    EXPECT_EQ(resultText(face->Enable(true)->value()), "OK");
    EXPECT_FALSE(gate->getEnabled());
    EXPECT_EQ(resultText(face->Enable(false)->value()), "OK");
    EXPECT_TRUE(gate->getEnabled());
    EXPECT_EQ(resultText(face->Update(true)->value()), "OK");
    EXPECT_EQ(resultText(face->Disable(false)->value()), "OK");
    EXPECT_FALSE(gate->getEnabled());
}

TEST_F(HostDriverFaceTest, ReceivedContentReachesTheResultOnlyThroughUpdate)
{
    auto face = madeByHost<RI20::HTTPClient>(host, "RI20.HTTPClient");
    auto driver = std::dynamic_pointer_cast<RavikHTTPClient>(face->engineDriver());
    driver->init(nullptr);
    // The connection may report from any thread; the result changes only in
    // the driver's update, where scripts expect it to.
    std::thread connection([&] { face->ContentReceived("http://127.0.0.1/x", 404, "not here"); });
    connection.join();
    EXPECT_NE(resultText(driver->member("var")["result"]), "not here");
    PNewValue params;
    driver->update(params);
    EXPECT_EQ(resultText(driver->member("var")["result"]), "not here");
    driver->update(params);
    EXPECT_EQ(driver->member("var")["result"].Type(), V_NONE);
}

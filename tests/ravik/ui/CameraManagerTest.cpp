/*
 * Checks that the platform's camera manager exists, yet takes neither a USB camera nor an RTSP
 * stream and gives the reason in its log.
 */
#include "ravik/ui/CameraManager.h"

#include <gtest/gtest.h>

TEST(CameraManagerTest, ThisPlatformsManagerRefusesEveryStreamAndSaysWhy)
{
    std::unique_ptr<ravik::CameraManager> const manager = ravik::CameraManager::Create();
    ASSERT_TRUE(manager);
    EXPECT_FALSE(manager->AddUSBCamera(QStringLiteral("cam"), 0));
    EXPECT_FALSE(manager->AddRTSPstream(QStringLiteral("cam"), QStringLiteral("rtsp://127.0.0.1/live")));
    EXPECT_EQ(manager->getLog(), "CameraManager not supported");
}

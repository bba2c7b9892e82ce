/*
 * Keeps the device and driver a placeholder page was given and shows them in a second label, which
 * is rewritten after each change.
 */
#include "designer/mainwindow/PagePlaceholder.h"

void PagePlaceholder::Init(QString const& device, QString const& driver)
{
    Reset();
    deviceName_ = device;
    driverName_ = driver;
    showLoaded();
}

void PagePlaceholder::Reset()
{
    deviceName_.clear();
    driverName_.clear();
    showLoaded();
}

void PagePlaceholder::Reset(bool)
{
    Reset();
}

void PagePlaceholder::showLoaded()
{
    // Made on first use, so a page never given a device or reset has no such label.
    if (!lblLoaded_)
        lblLoaded_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblLoaded"), 20, 56, 640, 120);
    lblLoaded_->Text(deviceName_.isEmpty() ? QString()
                                           : QStringLiteral("Device ") + deviceName_ + QStringLiteral(", driver ") + driverName_);
}

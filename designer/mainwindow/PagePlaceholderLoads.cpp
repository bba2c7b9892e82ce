#include "designer/mainwindow/PagePlaceholder.h"

#include "ravik/core/Dictionary.h"

namespace {

QStringList pagePlaceholderKeys(std::shared_ptr<ravik::Dictionary> const& dict)
{
    QStringList keys;
    if (dict) {
        for (ravik::Variant const& key : dict->Keys())
            keys.append(key.StringValue());
    }
    return keys;
}

} // namespace

void PagePlaceholder::Init(QString const& device, QString const& driver)
{
    Reset();
    deviceName_ = device;
    driverName_ = driver;
    showLoaded();
}

void PagePlaceholder::Init(QString const& device, std::shared_ptr<ravik::Dictionary> const& types, QString const& driver)
{
    Reset();
    deviceName_ = device;
    driverName_ = driver;
    typeNames_ = pagePlaceholderKeys(types);
    showLoaded();
}

void PagePlaceholder::Init(std::shared_ptr<ravik::Dictionary> const& types)
{
    Reset();
    typeNames_ = pagePlaceholderKeys(types);
    showLoaded();
}

void PagePlaceholder::Update(QString const& device, QString const& driver, std::shared_ptr<ravik::Dictionary> const& data)
{
    if (!device.isEmpty())
        deviceName_ = device;
    if (!driver.isEmpty()) {
        driverName_ = driver;
        updatedDrivers_ = QStringList{driver};
    } else if (data && data->HasKey(ravik::Variant(QStringLiteral("driver")))) {
        updatedDrivers_ = QStringList{data->Value(ravik::Variant(QStringLiteral("driver"))).StringValue()};
    } else {
        updatedDrivers_ = pagePlaceholderKeys(data);
    }
    showLoaded();
}

void PagePlaceholder::Reset()
{
    deviceName_.clear();
    driverName_.clear();
    typeNames_.clear();
    updatedDrivers_.clear();
    showLoaded();
}

void PagePlaceholder::Reset(bool)
{
    Reset();
}

void PagePlaceholder::showLoaded()
{
    if (!lblLoaded_)
        lblLoaded_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblLoaded"), 20, 56, 640, 120);
    QStringList lines;
    if (!deviceName_.isEmpty())
        lines.append(QStringLiteral("Device ") + deviceName_ + QStringLiteral(", driver ") + driverName_);
    if (!typeNames_.isEmpty())
        lines.append(QStringLiteral("Driver types: ") + typeNames_.join(QStringLiteral(", ")));
    if (!updatedDrivers_.isEmpty())
        lines.append(QStringLiteral("Values of: ") + updatedDrivers_.join(QStringLiteral(", ")));
    lblLoaded_->Text(lines.join(QLatin1Char('\n')));
}

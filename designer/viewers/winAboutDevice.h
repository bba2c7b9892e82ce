#pragma once

#include "designer/core/MessageHandler.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopWindow.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace qv2core {
class PNewValue;
}

// The device information window: one list of label and value rows in
// sections, some of which open to show detail rows. The main window makes
// a new one for every request, fills it once with InitDevice (a device's
// "DeviceInfo" reply) or InitHome (the desktop's own engine) and shows it;
// any number may be open, none is reused or refreshed. It keeps no place:
// every window opens centred on the main screen.
//
// Filling reads the reply and the device mirror without adding entries to
// either, so opening a window changes nothing in the engine. A section the
// reply or the mirror lacks ends the report with a row that says so.
class winAboutDevice : public ravik::DesktopWindow {
public:
    winAboutDevice();

    static inline QString const DefaultTitle = QStringLiteral("About Device");
    // The texts of a separator row, column 0 and column 1.
    static inline QString const SeparatorLabel = QString(28, QLatin1Char('-'));
    static inline QString const SeparatorValue = QString(32, QLatin1Char('-'));
    // Column 1 of the row that stands for a section the device left out.
    static inline QString const MissingText = QStringLiteral("missing");
    // The most detail rows one expansion adds; a longer list ends with a
    // row that counts the rest.
    static constexpr int MaxExpandedRows = 1000;

    void Layout();
    void CreateControls();
    void _CreateControls0();
    void AddMenuHandlers();
    void Event_Opening() {}
    void Event_Closing() {}

    std::shared_ptr<ravik::DesktopListBox> BoxAbout() const;
    // Lists the entries of the row's tag (a Dictionary) as its detail rows.
    void BoxAbout_RowExpanded(ravik::DesktopListBox& list, int row);
    bool _FileClose_Action();

    // The device information request for the device key, ready to send
    // with the requester as reply handler: "cmd" "DeviceInfo", the device
    // runs drv.sys.deviceInfo(), and the desktop engine keeps the reply's
    // pin map in the device's mirror. An error reply stays an error, so it
    // reaches the handler's MessageError.
    static std::shared_ptr<RI20::Message> DeviceInfoRequest(QString const& device);
    static inline QString const RequestCommand = QStringLiteral("DeviceInfo");

    void InitDevice(std::shared_ptr<RI20::Message> const& reply);
    void InitHome(QString const& key);

    // A byte count with its unit: above 1,000,000 in MB of 1,024,000
    // bytes, above 1000 in KB of 1024 bytes, both with two decimals (a
    // point), else the number and " Bytes".
    static QString MemoryFormat(std::int64_t bytes);

private:
    void addHeader(QString const& name);
    void addValue(QString const& label, QString const& value);
    void addSeparator();
    // Sizes the label column to its widest text, up to two thirds of the
    // list, and leaves the rest to the values (left alone, the labels got
    // what the view gives a column, about 100 pixels, and were cut).
    void fitColumns();
    void addMissing(QString const& label);
    ravik::DesktopListBox& list() const;

    void addConnection(QString const& owner);
    void addFlash(qv2core::PNewValue& result, qv2core::PNewValue& partitionMap);
    void addDrivers(QString const& key);

    std::shared_ptr<ravik::DesktopListBox> boxAbout_;
};

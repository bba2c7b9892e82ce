#pragma once

// The application linked to the device double, which has a display driver
// "disp" (8221) and a touch driver "touch" (8228), and the page designer set
// up for the double as its install target. Installs run through the real
// window; the review is answered by the test.

#include "designer/core/FontBlob.h"
#include "designer/core/PictureBlob.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/pagedesign/install/InstallEntries.h"
#include "designer/pagedesign/install/InstallSender.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/winDesignerDisplay.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/designer/panes/DisplayPaneAnswers.h"
#include "tests/support/DisplayStubs.h"

#include <QImage>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DisplayInstallTest : public AppWithDeviceDouble {
protected:
    DisplayInstallTest() { displayanswers::addDejaVuFonts(); }
    ~DisplayInstallTest() override
    {
        winDesignerDisplay::ReviewInstall = nullptr;
        InstallSender::TimeoutMs = 30000;
    }

    // Starts the double and sets the designer up with it, the display
    // driver and, unless `touch` is false, the touch driver chosen.
    bool load(bool touch = true, std::vector<std::string> faults = {})
    {
        qvtest::DoubleOptions options;
        options.offered = {{"tft", 8221}, {"tp", 8228}};
        options.drivers = {{"disp", 8221}, {"touch", 8228}};
        options.faults = std::move(faults);
        if (!startDouble(options))
            return false;
        key = QString::fromStdString(device->deviceKey());
        designer = ravik::DesktopWindow::Implicit<winDesignerDisplay>();
        if (!designer->Init_DesignerDisplay(key, QStringLiteral("disp")))
            return false;
        designer->fldMacroTouch()->Text(touch ? QStringLiteral("touch") : QString());
        return roundTrip() && roundTrip();
    }

    std::shared_ptr<CPageProject> design() { return designer->design(); }
    std::shared_ptr<CPage> page(int index) { return design()->pages.at(std::size_t(index)); }
    std::shared_ptr<CPage> addPage(QString const& name)
    {
        auto made = std::make_shared<CPage>();
        made->name = name;
        design()->pages.push_back(made);
        return made;
    }
    static std::shared_ptr<CPageElement> element(QString const& type, std::int64_t left, std::int64_t top,
                                                 std::int64_t width, std::int64_t height)
    {
        auto made = std::make_shared<CPageElement>();
        made->type = type;
        made->left = left;
        made->top = top;
        made->width = width;
        made->height = height;
        made->borderWidth = 0;
        return made;
    }
    static std::shared_ptr<ravik::Picture> picture(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, (x + y) & 255));
        return std::make_shared<ravik::Picture>(image);
    }

    // Runs the install command with the review confirming (or cancelling)
    // and waits until the queue ran to its end or stopped. The review's
    // rows ("<cmd>_<name>") are kept in `reviewed`.
    bool install(std::function<void()> const& command, bool confirm = true)
    {
        reviewed.clear();
        winDesignerDisplay::ReviewInstall = [this, confirm](InstallSender& queue) {
            for (auto const& message : queue.Messages())
                reviewed.push_back((InstallEntries::TextOf(*message, "cmd") + QLatin1Char('_')
                                    + InstallEntries::TextOf(*message, "name"))
                                       .toStdString());
            return confirm;
        };
        device->forget();
        requestsBefore = ravik::Dialogs::Requests().size();
        command();
        return endToEndUntil([&] { return !designer->dictMessages().Running(); }, std::chrono::seconds(60));
    }
    bool installDesign(bool confirm = true)
    {
        return install([&] { designer->Cmd_InstallDesign(false); }, confirm)
               && (!confirm || designer->dictMessages().Completed());
    }

    // The calls that running the script on the double records, as
    // "<driver>.<method>(<args>)".
    std::vector<std::string> drawn(std::string const& script)
    {
        device->forget();
        device->run(script);
        std::vector<std::string> texts;
        for (qvtest::RecordedCall const& call : device->calls()) {
            if (call.driver == "disp" || call.driver == "touch")
                texts.push_back(call.text());
        }
        return texts;
    }
    std::vector<qvtest::RecordedCall> callsOf(std::string const& method)
    {
        std::vector<qvtest::RecordedCall> found;
        for (qvtest::RecordedCall const& call : device->calls()) {
            if (call.method == method)
                found.push_back(call);
        }
        return found;
    }
    // The message boxes shown since the last install began.
    std::vector<QString> messages() const
    {
        std::vector<QString> texts;
        auto const& requests = ravik::Dialogs::Requests();
        for (std::size_t i = requestsBefore; i < requests.size(); ++i) {
            if (requests[i].kind == ravik::DialogRequest::Kind::Message)
                texts.push_back(requests[i].text);
        }
        return texts;
    }
    std::string blobOnDevice(std::string const& name)
    {
        return device->run("{return(drv.disp.blobInfo(\"" + name + "\"));}").value_or("none");
    }
    static std::string blobOf(QByteArray const& bytes)
    {
        return std::to_string(bytes.size()) + ":" + qvtest::blobHash(bytes.toStdString());
    }

    QString key;
    std::shared_ptr<winDesignerDisplay> designer;
    std::vector<std::string> reviewed;
    std::size_t requestsBefore = 0;
};

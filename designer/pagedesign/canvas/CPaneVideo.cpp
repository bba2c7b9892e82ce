// Video elements and camera streams: an element is connected under its
// name, to a USB camera by number or to an RTSP address, through the
// canvas's camera wrapper. What a stream delivers does not reach the page;
// a video element is drawn from its own fields.
#include "designer/pagedesign/canvas/CPane.h"

#include "designer/pagedesign/canvas/Cam.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/ElementKind.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

// The camera number a text gives: its leading number (blanks before it
// skipped), cut toward zero, 0 when it begins with none; nothing when the
// number does not fit a 64-bit integer.
std::optional<std::int64_t> cameraNumber(QString const& text)
{
    static QRegularExpression const leading(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    QRegularExpressionMatch const match = leading.match(text);
    if (!match.hasMatch())
        return 0;
    double const number = std::trunc(match.captured(0).trimmed().toDouble());
    // 2^63 is the first double beyond the range.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(number) || number >= limit || number < -limit)
        return std::nullopt;
    return std::int64_t(number);
}

} // namespace

void CPane::Connect_Video(std::shared_ptr<CPageElement> const& element)
{
    if (!element || element->network.isEmpty() || element->name.isEmpty())
        return;
    if (!CamManager)
        CamManager = std::make_shared<Cam>();
    Cam& cameras = *CamManager;
    bool connected = true;
    if (ravik::same(element->network, QStringLiteral("USB"))) {
        std::optional<std::int64_t> const number = cameraNumber(element->videoURL);
        if (!number) {
            ravik::MessageBox(QStringLiteral("Error Connecting, the camera number %1 is out of range")
                                  .arg(element->videoURL));
            return;
        }
        connected = cameras.AddUSBCamera(element->name, *number);
    } else if (ravik::same(element->network, QStringLiteral("RTSP"))) {
        connected = cameras.AddRTSPstream(element->name, element->videoURL);
    }
    if (!connected) {
        ravik::MessageBox(QStringLiteral("Error Connecting, ") + cameras.getLog());
        return;
    }
    cameras.dictVideoElements.Value(element->name, ravik::Variant(element));
}

void CPane::Connect_Video()
{
    if (!presentPage)
        return;
    // A copy: a message box shown on the way runs the event loop.
    std::vector<std::shared_ptr<CPageElement>> const elements = presentPage->arrayElements;
    for (std::shared_ptr<CPageElement> const& element : elements) {
        if (element && kindOf(element->type) == ElementKind::Video)
            Connect_Video(element);
    }
}

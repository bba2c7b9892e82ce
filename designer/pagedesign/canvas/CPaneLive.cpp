// What a running page does with live device values beyond showing them:
// shapes move or stretch in proportion to their value, and a live text
// whose value stops coming turns its error colour.
#include "designer/pagedesign/canvas/CPane.h"

#include "designer/pagedesign/canvas/LiveValue.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CTimer.h"
#include "ravik/core/TextCompare.h"

#include <cmath>
#include <optional>

namespace {

using namespace PageGeometry;

// Which edges a movement kind changes, in units of the displacement.
struct Movement {
    char const* kind;
    int left;
    int top;
    int width;
    int height;
};

constexpr Movement movements[] = {
    {"Expand L", -1, 0, 1, 0},   {"Expand T", 0, -1, 0, 1},   {"Expand R", 0, 0, 1, 0},
    {"Expand B", 0, 0, 0, 1},    {"Expand LT", -1, -1, 1, 1}, {"Expand RT", 0, -1, 1, 1},
    {"Expand RB", 0, 0, 1, 1},   {"Expand LB", -1, 0, 1, 1},  {"Expand C", -1, -1, 2, 2},
    {"Expand LR", -1, 0, 2, 0},  {"Expand TB", 0, -1, 0, 2},  {"Move L", -1, 0, 0, 0},
    {"Move T", 0, -1, 0, 0},     {"Move R", 1, 0, 0, 0},      {"Move B", 0, 1, 0, 0},
    {"Move LT", -1, -1, 0, 0},   {"Move RT", 1, -1, 0, 0},    {"Move RB", 1, 1, 0, 0},
    {"Move LB", -1, 1, 0, 0},
};

Movement const* movementOf(QString const& kind)
{
    for (Movement const& movement : movements) {
        if (ravik::same(kind, QLatin1String(movement.kind)))
            return &movement;
    }
    return nullptr;
}

// The displacement for the value: the ratio of the ranges first, then times
// the value, cut toward zero; nothing when a range is empty or beyond the
// 64-bit range, or the result is no number that fits.
std::optional<std::int64_t> displacement(CPageElement const& element, double value)
{
    std::int64_t span = 0;
    std::int64_t range = 0;
    if (__builtin_sub_overflow(element.moveMax, element.moveMin, &span)
        || __builtin_sub_overflow(element.valueMax, element.valueMin, &range) || range == 0)
        return std::nullopt;
    double const ratio = double(span) / double(range);
    double const d = std::trunc(ratio * value);
    // Twice the displacement must fit as well: the centred kinds grow by it.
    constexpr double limit = 4611686018427387904.0; // 2^62
    if (!std::isfinite(d) || d >= limit || d <= -limit)
        return std::nullopt;
    return std::int64_t(d);
}

} // namespace

void CPane::Calculate_Animate(CPageElement const& element, std::int64_t& left, std::int64_t& top,
                              std::int64_t& width, std::int64_t& height) const
{
    if (isEdit)
        return;
    Movement const* const movement = movementOf(element.moveDirection);
    if (!movement)
        return;
    std::optional<double> const value = LiveValue::Number(element.device, element.driver, element.variable);
    if (!value)
        return;
    std::optional<std::int64_t> const d = displacement(element, *value);
    if (!d)
        return;
    left = add(left, movement->left * *d);
    top = add(top, movement->top * *d);
    width = add(width, movement->width * *d);
    height = add(height, movement->height * *d);
}

void CPane::Arm_ErrorWatch(std::shared_ptr<CPageElement> const& element, bool valueChanged)
{
    if (isEdit || element->errorTimeout <= 0 || element->device.isEmpty() || element->driver.isEmpty()
        || element->variable.isEmpty())
        return;
    if (element->errorTimeoutTimer && !valueChanged)
        return;
    auto timer = std::make_shared<CTimer>();
    timer->element(element);
    std::weak_ptr<CPane> const canvas = std::static_pointer_cast<CPane>(weak_from_this().lock());
    timer->whenExpired([canvas] {
        if (std::shared_ptr<CPane> const shown = canvas.lock())
            shown->Refresh();
    });
    element->isError = false;
    timer->Period(ErrorTimeoutMs);
    timer->RunMode(ravik::Timer::RunModes::Single);
    // The element's earlier watch goes with it, never to run out.
    element->errorTimeoutTimer = std::move(timer);
}

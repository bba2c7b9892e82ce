#include "engine/system/Event.h"

#include <memory>

namespace qv2core {

PNewValue Event::createEvent(PNewValue&)
{
    return PNewValue(std::make_shared<Event>());
}

} // namespace qv2core

#include "engine/system/SystemScriptHost.h"

#include "engine/system/Driver.h"
#include "engine/system/Event.h"
#include "engine/system/Gate.h"
#include "engine/system/Message.h"
#include "engine/system/System.h"

namespace qv2core {
namespace {

template <class T>
bool holdsObject(PNewValue const& value)
{
    return static_cast<bool>(static_cast<std::shared_ptr<T>>(value));
}

class SystemScriptHost final : public ScriptHost {
public:
    void codeExecuted() override
    {
        if (System::sys)
            System::sys->setCodeExecuted();
    }

    bool holds(PNewValue const& value, Kind kind) const override
    {
        switch (kind) {
        case Kind::Message: return holdsObject<Message>(value);
        case Kind::Event: return holdsObject<Event>(value);
        case Kind::Driver: return holdsObject<Driver>(value);
        case Kind::Gate: return holdsObject<Gate>(value);
        }
        return false;
    }
};

} // namespace

ScriptHost& systemScriptHost()
{
    static SystemScriptHost host;
    return host;
}

} // namespace qv2core

/*
 * Publishes a test function in the engine's global tree, registers the type-information callback
 * and adds the developer menu. The tree has to exist first, which is why the start-up runs
 * RavikTest_Init after Init_System.
 */
#include "designer/shell/Startup.h"

#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/menus/MenuBars.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/RavikFunc.h"
#include "ravik/core/Exceptions.h"
#include "ravik/rvk/Host.h"
#include "ravik/ui/Dialogs.h"

namespace Globals {

std::shared_ptr<RI20::Value> RavikTest(std::shared_ptr<RI20::Value> const& value)
{
    // A null value adds nothing, so the box then reads just "Hello".
    ravik::MessageBox(QStringLiteral("Hello") + QString::fromStdString(value ? value->toText() : std::string()));
    auto result = std::make_shared<RI20::Value>();
    result->setText("fertig");
    return result;
}

void RavikTest_Init()
{
    if (!qvGlobals)
        throw ravik::NilObjectException(QStringLiteral("The engine's global tree is not there"));
    // The typed variable lets the compiler check the signature before the cast below erases it.
    qv2core::RavikFunc::HostFunction const entry = &RavikTest;
    // lib.ravik keeps views of its keys, not copies: the key is a literal,
    // which outlives the entry.
    qv2core::PNewValue function = RI20::Value::StaticFunction(reinterpret_cast<void const*>(entry), "cmd,values...")->value();
    qv2core::PNewValue ravik = qvGlobals->value()["lib"]["ravik"];
    qv2core::Register& map = ravik.Indirect(true);
    if (map.kind() == qv2core::K_CMAP) {
        qv2core::Register& slot = (*map.data.cmap)["RavikTest"];
        // The old content is released before the slot is overwritten, so a repeated call replaces
        // the entry.
        qv2core::CleanReg(slot);
        slot = function.invalidate();
    } else {
        ravik["RavikTest"] = function;
    }
    using TypeOf = std::shared_ptr<rvk::TypeDescription const> (*)(rvk::Object&);
    // Typed for the same reason as the function above: the cast to void* would accept a mismatched
    // signature.
    TypeOf const typeOf = &rvk::Host::currentTypeOf;
    RI20::RavikObject::TypeInfo(reinterpret_cast<void*>(typeOf));
}

void Init_Menus()
{
    addDeveloperMenu(*MBDesigner::Instance(), Globals_lib::isDev);
}

} // namespace Globals

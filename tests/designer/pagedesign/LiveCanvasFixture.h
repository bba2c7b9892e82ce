#pragma once

#include "tests/designer/pagedesign/PageCanvasFixture.h"

#include "designer/core/Globals.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "tests/support/TestEngine.h"

// The page canvas with an engine in process whose global tree holds the
// live values of the device "lab_esp" under its driver "adc".
class LiveCanvasTest : public PageCanvasTest {
protected:
    LiveCanvasTest() { Globals::qvGlobals = RI20::GlobalData(); }
    ~LiveCanvasTest() override { Globals::qvGlobals.reset(); }

    static qv2core::PNewValue variables()
    {
        return qv2core::System::globalVals["dev"]["lab_esp"]["drv"]["adc"]["var"];
    }

    static std::shared_ptr<CPageProject> design(std::vector<QString> const& pageNames)
    {
        return PageDesigns::design(QStringLiteral("Dashboard"), pageNames);
    }

    // An element of the kind bound to the variable of "lab_esp"'s "adc".
    static std::shared_ptr<CPageElement> bound(CPage& page, QString const& variable,
                                               QString const& kind = QStringLiteral("Text"))
    {
        auto element = add(page, kind, 10, 10, 100, 20);
        PageDesigns::bind(*element, QStringLiteral("lab_esp"), QStringLiteral("adc"), variable);
        return element;
    }

    qvtest::TestEngine engine;
};

// The pane base and the factory: which class a driver type id gets, what a
// new pane carries, and how Read and Update reach a pane's own handlers.

#include "designer/panes/CtrlControl.h"
#include "designer/panes/Ctrl_Master.h"
#include "designer/panes/PaneFactory.h"

#include "designer/catalogue/DriverCatalogue.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/DesktopWindow.h"
#include "tests/support/qt/QtTest.h"

#include <vector>

namespace {

// A pane class with an Update handler and no Read handler, which notes
// what reached it and when it was set up.
class NotingPane : public CtrlControl {
public:
    NotingPane() : CtrlControl(100, 50) {}
    std::vector<std::shared_ptr<ravik::Dictionary>> updates;
    std::vector<char const*> steps;

protected:
    void Event_Opening() override { steps.push_back("opening"); }
    void Event_Update(std::shared_ptr<ravik::Dictionary> const& values) override
    {
        steps.push_back("update");
        updates.push_back(values);
    }
};

} // namespace

class PaneFactoryTest : public qvtest::QtTest {
protected:
    PaneFactoryTest() { Globals::Init_Struct(); }
    ~PaneFactoryTest() override { Globals::dictDriverStruct.reset(); }
};

TEST_F(PaneFactoryTest, EveryTypeIdGetsANewEmptyPaneOfItsRowsClassOrTheGenericOne)
{
    struct Case {
        char const* name;
        std::int64_t id;
    };
    for (Case const& c : {Case{"a row naming the generic pane", 4096}, Case{"a row naming a pane not built yet", 8195},
                          Case{"no row", 9999}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<CtrlControl> const pane = Globals::Driver_GetControl(c.id);
        ASSERT_NE(std::dynamic_pointer_cast<Ctrl_Master>(pane), nullptr);
        // The catalogue's data stays with the catalogue.
        EXPECT_TRUE(pane->description.isEmpty());
        EXPECT_TRUE(pane->driverGroup.isEmpty());
        EXPECT_EQ(pane->icon16, nullptr);
        EXPECT_EQ(pane->icon64, nullptr);
        EXPECT_EQ(pane->driverID, 0);
        EXPECT_FALSE(pane->hasFocus);
        EXPECT_FALSE(pane->Visible());
        EXPECT_EQ(QSize(pane->Width(), pane->Height()), QSize(250, 150));
        EXPECT_NE(Globals::Driver_GetControl(c.id), pane);
    }
    auto const master = std::make_shared<Ctrl_Master>();
    std::shared_ptr<CtrlControl> const made = master->Get_NewControl();
    ASSERT_NE(std::dynamic_pointer_cast<Ctrl_Master>(made), nullptr);
    EXPECT_NE(made, master);

    Globals::dictDriverStruct.reset();
    EXPECT_THROW(Globals::Driver_GetControl(4096), ravik::NilObjectException);
}

TEST_F(PaneFactoryTest, ReadAndUpdateReachOnlyTheHandlersAPaneHasAfterItWasSetUpOnce)
{
    auto pane = std::make_shared<NotingPane>();
    auto values = std::make_shared<ravik::Dictionary>();
    pane->Read(values);
    pane->Update(nullptr);
    pane->Update(values);
    // Not embedded yet, the pane is set up before its first values.
    EXPECT_EQ(pane->steps, (std::vector<char const*>{"opening", "update", "update"}));
    ASSERT_EQ(pane->updates.size(), 2u);
    EXPECT_EQ(pane->updates[0], nullptr);
    EXPECT_EQ(pane->updates[1], values);

    // Embedded into an open window, a pane is set up at once, and once.
    auto window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
    auto embedded = std::make_shared<NotingPane>();
    embedded->EmbedWithin(*window, 0, 0, 100, 50);
    embedded->Update(values);
    EXPECT_EQ(embedded->steps, (std::vector<char const*>{"opening", "update"}));
}

// The start-up makes the page model known to the design-document reader.
#include "designer/shell/App.h"

#include "designer/app/AppSettings.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/json/myJasonConverter.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "ravik/core/JSONItem.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/support/qt/QtTest.h"

// The fixture leaves the engine and the preferences in process-wide globals, so its destructor has
// to clear them for whatever test follows.
class PageModelStartupTest : public qvtest::QtTest {
protected:
    PageModelStartupTest()
    {
        enterEnginePluginOnce();
        AppSettings::networkAtStart = false;
    }
    ~PageModelStartupTest() override
    {
        // A failed ASSERT returns from the test before Cmd_Close, so the engine may still be
        // running here. It is stopped before its pointer is dropped.
        if (Globals::qvSys)
            Globals::qvSys->Stop();
        Globals::qvSys.reset();
        Globals::Prefs.reset();
    }
};

TEST_F(PageModelStartupTest, DesignDocumentsReadIntoThePageModelOnceTheStartHasRun)
{
    // A new JSONItem is built for each call, so the readings before and after the start get the
    // same untouched input: one project, one page, one Text element.
    auto const readDesign = [] {
        return myJasonConverter().fromJSON(std::make_shared<ravik::JSONItem>(QStringLiteral(
            R"({"type":"CPageProject","value":{"pages":[{"type":"CPage","value":{"arrayElements":[)"
            R"({"type":"CPageElement","value":{"type":"Text"}}]}}]}})")));
    };
    // This has to come before Cmd_Open: it shows that the later success is due to the start.
    EXPECT_EQ(readDesign(), nullptr);
    App app;
    ASSERT_TRUE(app.Cmd_Open());
    auto const project = std::dynamic_pointer_cast<CPageProject>(readDesign());
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(project->pages.size(), 1u);
    ASSERT_EQ(project->pages[0]->arrayElements.size(), 1u);
    EXPECT_EQ(project->pages[0]->arrayElements[0]->type, "Text");
    app.Cmd_Close();
}

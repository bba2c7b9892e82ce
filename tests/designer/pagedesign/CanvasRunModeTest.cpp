// Run mode: bound texts show the live values of the engine's tree and keep
// the last one; a press carries out a page change; and a page left alone is
// not painted again.
#include "tests/designer/pagedesign/LiveCanvasFixture.h"

#include "designer/pagedesign/canvas/LiveValue.h"
#include "tests/support/ValueBuilders.h"

#include <QLocale>

using qv2core::PNewValue;
using qv2core::System;

// Sets the locale for the object's lifetime.
class LocaleScope {
public:
    // The new locale becomes the default for QLocale objects built from here on; saved_ already
    // holds the previous one when this body runs.
    explicit LocaleScope(QLocale const& locale) { QLocale::setDefault(locale); }
    // Puts back the locale found at construction, so scopes must end in reverse order. In the
    // first test the German scope ends before the fixture's English one, which then restores the
    // original default.
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    // Default construction copies the current default locale, and members are initialised before
    // the constructor body runs. Giving it a value from the constructor's argument would make the
    // destructor restore the wrong locale.
    QLocale saved_;
};

class CanvasRunModeTest : public LiveCanvasTest {
protected:
    // Built before each test body runs, so the expected texts with a decimal point do not depend
    // on the machine's own settings.
    LocaleScope english{QLocale(QLocale::English, QLocale::UnitedStates)};
};

TEST_F(CanvasRunModeTest, RealsShowTwoDecimalsWithoutALeadingZeroInTheUsersLocale)
{
    struct Case {
        double value;
        char const* text;
    };
    // The sign is dropped once rounding gives zero: -0.001 becomes ".00", while -0.5 keeps it as
    // "-.50". 1234.567 rounds up to "1234.57" and gets no group separator.
    for (Case const c : {Case{21.5, "21.50"}, Case{7.25, "7.25"}, Case{0.5, ".50"}, Case{-2.5, "-2.50"},
                         Case{-0.5, "-.50"}, Case{0, ".00"}, Case{-0.001, ".00"}, Case{1234.567, "1234.57"}})
        EXPECT_EQ(LiveValue::TwoDecimals(c.value), QString::fromLatin1(c.text)) << c.value;
    // Overrides the fixture's locale until the test ends. Only the decimal sign changes: 1234.5
    // gives "1234,50", still without a group separator, and 0.5 still loses its zero.
    LocaleScope const german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(LiveValue::TwoDecimals(1234.5), "1234,50");
    EXPECT_EQ(LiveValue::TwoDecimals(0.5), ",50");
}

TEST_F(CanvasRunModeTest, BoundTextsShowTheLiveValueInRunModeAndKeepTheLastOne)
{
    // One variable per value type, since each is formatted differently: reals get two decimals,
    // integers plain digits, a bool the word "True", and strings pass through as they are.
    variables()["temp"] = 21.5;
    variables()["count"] = 42LL;
    variables()["small"] = 0.5;
    variables()["cold"] = -2.5;
    variables()["on"] = true;
    variables()["state"] = std::string("idle");
    variables()["pair"] = qvtest::mapOf({{"a", PNewValue(1LL)}});
    auto project = design({"Live"});
    CPage& page = *project->pages[0];
    // The order matters: texts is filled from this list, and the loop after the run-mode paint
    // pairs the two by index.
    std::vector<std::pair<QString, QString>> const shown = {
        {"temp", "21.50"}, {"count", "42"}, {"small", ".50"}, {"cold", "-2.50"}, {"on", "True"}, {"state", "idle"}};
    std::vector<std::shared_ptr<CPageElement>> texts;
    for (auto const& [variable, text] : shown)
        texts.push_back(bound(page, variable));
    auto map = bound(page, QStringLiteral("pair"));
    auto missing = bound(page, QStringLiteral("absent"));
    auto unbound = bound(page, QStringLiteral("temp"));
    // The variable name stays and "temp" has a value, but without a driver the binding is
    // incomplete, so the element must keep its design text.
    unbound->driver.clear();

    // In edit mode the design's text.
    auto const edited = designer(QStringLiteral("Dashboard"), 320, 240);
    // The test's project takes the place of the page that designer() made, so the paint in edit
    // mode works on the bound elements.
    canvas->pageProject = project;
    show(project->pages[0], 0);
    paint();
    EXPECT_EQ(texts[0]->textValue, "Text");

    // The same project now runs. The shared pointers in texts still refer to its elements, so the
    // checks below read what the paint wrote into them.
    dashboard(project);
    paint();
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(texts[i]->textValue, shown[i].second) << shown[i].first.toStdString();
    // Only the key is looked for, so the exact layout of a map's text is left open.
    EXPECT_TRUE(map->textValue.contains("a")) << map->textValue.toStdString();
    EXPECT_EQ(missing->textValue, "Text");
    EXPECT_EQ(unbound->textValue, "Text");

    // A new value shows at the next paint; a value gone leaves the last one,
    // also once the design is edited again.
    variables()["temp"] = 19.0;
    paint();
    EXPECT_EQ(texts[0]->textValue, "19.00");
    // Removes the variable itself from the tree rather than setting it empty, which is the case
    // where the text has nothing new to take.
    Globals::qvGlobals->Erase(rvk::Variant(":dev.lab_esp.drv.adc.var.temp"));
    paint();
    EXPECT_EQ(texts[0]->textValue, "19.00");
    // Switches the running canvas back to editing. The new 30.0 must not be picked up, and the
    // design's "Text" does not return either: the element stays at "19.00".
    canvas->isEdit = true;
    variables()["temp"] = 30.0;
    paint();
    EXPECT_EQ(texts[0]->textValue, "19.00");
}

TEST_F(CanvasRunModeTest, APressOnAPageButtonShowsTheLastPageOfThatNameOnlyInRunMode)
{
    // Two page names differ only in case. "SECOND" matches both pages 1 and 2 when case is
    // ignored, and the last match wins, so the button leads to pages[2].
    auto project = design({"Start", "second", "Second"});
    auto button = add(*project->pages[0], QStringLiteral("Button"), 10, 10, 80, 20);
    button->action = QStringLiteral("GOTOPAGE");
    button->actionParameters = QStringLiteral("SECOND");
    // This action names an existing page, so if the canvas stays on the first page it is because
    // of the element's kind and not its target.
    auto line = add(*project->pages[0], QStringLiteral("Line"), 10, 100, 80, 30);
    line->action = QStringLiteral("goToPage");
    line->actionParameters = QStringLiteral("second");
    auto lost = add(*project->pages[0], QStringLiteral("Rectangle"), 200, 10, 30, 30);
    lost->action = QStringLiteral("goToPage");
    lost->actionParameters = QStringLiteral("Nowhere");

    dashboard(project);
    click(QPoint(20, 100));
    EXPECT_EQ(canvas->presentPage, project->pages[0]);
    // A press on empty canvas clears what the press before may have selected; otherwise the next
    // press could be used up by clearing the selection.
    click(QPoint(300, 200));
    click(QPoint(210, 20));
    EXPECT_EQ(canvas->presentPage, project->pages[0]);
    // The target "Nowhere" matches no page, so the press only selects: index 2 is the rectangle,
    // the third element added.
    EXPECT_EQ(canvas->selectedElementIndex, 2);
    click(QPoint(300, 200));
    click(QPoint(20, 20));
    EXPECT_EQ(canvas->presentPage, project->pages[2]);
    // -1 means no selection; an index from the old page must not carry over to the new one.
    EXPECT_EQ(canvas->selectedElementIndex, -1);

    // The designer's canvas selects and changes no page.
    designer(QStringLiteral("Display"), 320, 240);
    canvas->pageProject = project;
    show(project->pages[0], 0);
    click(QPoint(20, 20));
    EXPECT_EQ(canvas->presentPage, project->pages[0]);
    EXPECT_EQ(canvas->selectedElementIndex, 0);
}

TEST_F(CanvasRunModeTest, APageLeftAloneIsNotPaintedAgainUntilSomethingShownChanges)
{
    // Both modes must stay quiet, so each pass builds its own project and canvas state.
    for (bool edit : {true, false}) {
        auto project = design({"Idle"});
        add(*project->pages[0], QStringLiteral("Rectangle"), 10, 10, 50, 50)->gradient = QStringLiteral("Linear");
        bound(*project->pages[0], QStringLiteral("temp"));
        if (edit) {
            designer(QStringLiteral("Display"), 320, 240);
            canvas->pageProject = project;
            show(project->pages[0], 0);
        } else {
            dashboard(project);
        }
        paint();
        // Lets paints still pending from the setup finish, so that the picture taken next is the
        // settled one.
        QTest::qWait(100);
        // Comparing pointers detects a repaint because a paint replaces the picture. Holding this
        // reference also keeps the old picture alive, so a new one cannot turn up at the same
        // address.
        std::shared_ptr<ravik::Picture> const shownPicture = canvas->pagePicture;
        QTest::qWait(2000);
        EXPECT_EQ(canvas->pagePicture, shownPicture) << (edit ? "edit" : "run");
        // Input repaints.
        click(QPoint(30, 30));
        // Returns as soon as the picture is replaced and fails only after two seconds without a
        // change.
        EXPECT_TRUE(QTest::qWaitFor([&] { return canvas->pagePicture != shownPicture; }, 2000));
    }
}

TEST_F(CanvasRunModeTest, FiveKindsChangePageAndASecondPressOnTheSelectedElementOnlyClears)
{
    struct Case {
        char const* kind;
        bool acts;
    };
    // The action and target are the same for each kind, so only the kind decides whether the press
    // reaches pages[1] or stays on pages[0].
    for (Case const c : {Case{"Button", true}, Case{"Image", true}, Case{"Oval", true}, Case{"Rectangle", true},
                         Case{"Text", true}, Case{"Line", false}, Case{"RoundRectangle", false},
                         Case{"Slider", false}, Case{"Log", false}, Case{"Video", false}}) {
        SCOPED_TRACE(c.kind);
        auto project = design({"Start", "Target"});
        auto element = add(*project->pages[0], QString::fromLatin1(c.kind), 10, 10, 60, 40);
        element->action = QStringLiteral("goToPage");
        element->actionParameters = QStringLiteral("target");
        dashboard(project);
        click(QPoint(30, 30));
        EXPECT_EQ(canvas->presentPage, project->pages[c.acts ? 1 : 0]);
    }

    // A "macro" does nothing on the canvas, and the element stays selected:
    // the next press, on the page button, only clears; the one after acts.
    auto project = design({"Start", "Target"});
    auto macro = add(*project->pages[0], QStringLiteral("Button"), 10, 10, 60, 40);
    macro->action = QStringLiteral("macro");
    // The parameter names a real page, which shows that the action word and not the parameter
    // keeps the canvas where it is.
    macro->actionParameters = QStringLiteral("Target");
    auto button = add(*project->pages[0], QStringLiteral("Button"), 100, 10, 60, 40);
    button->action = QStringLiteral("goToPage");
    button->actionParameters = QStringLiteral("Target");
    dashboard(project);
    click(QPoint(30, 30));
    EXPECT_EQ(canvas->selectedElementIndex, 0);
    // Element 0 is still selected, so this press on element 1 neither selects nor acts; it only
    // brings the selection back to -1.
    click(QPoint(130, 30));
    EXPECT_EQ(canvas->presentPage, project->pages[0]);
    EXPECT_EQ(canvas->selectedElementIndex, -1);
    click(QPoint(130, 30));
    EXPECT_EQ(canvas->presentPage, project->pages[1]);

    // A second press on the element already selected clears it and does
    // not act again.
    dashboard(project);
    // With a target that does not exist, the first press selects the button without leaving the
    // page. The real target is then restored, so a second press that acted would be seen as a page
    // change.
    button->actionParameters = QStringLiteral("Nowhere");
    click(QPoint(130, 30));
    ASSERT_EQ(canvas->selectedElementIndex, 1);
    button->actionParameters = QStringLiteral("Target");
    click(QPoint(130, 30));
    EXPECT_EQ(canvas->selectedElementIndex, -1);
    EXPECT_EQ(canvas->presentPage, project->pages[0]);
}

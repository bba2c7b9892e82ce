// The page designer's property inspector: the sections of each element
// kind and of the page, writing edited values back, the name test, the
// keys and clicks of the list, the choosers and the colour panel.

#include "tests/designer/pagedesign/PageDesignerFixture.h"

#include "designer/core/Globals_lib.h"
#include "designer/json/CDictProperty.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopTextArea.h"
#include "designer/dialogs/winText.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Keyboard.h"
#include "ravik/ui/PagePanel.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

namespace inspectortest {

using ravik::Dialogs;

struct SectionRows {
    QString title;
    QStringList rows;
};

struct KindCase {
    char const* kind;
    std::vector<SectionRows> sections;
    // Property = value text, as a new element shows it.
    QStringList defaults;
};

QStringList const position = {"height", "left", "top", "width"};
QStringList const action = {"action", "actionParameters"};
QStringList const iot = {"device", "driver", "variable"};

std::vector<SectionRows> boxSections(QStringList const& appearance)
{
    return {{"ID", {"name", "type"}},
            {"Position", position},
            {"Appearance ", appearance},
            {"Action ", action},
            {"IOT ", iot},
            {"Animate ", {"moveDirection", "moveMax", "moveMin", "valueMax", "valueMin"}},
            {"Color ", {"colorHigh", "colorLow", "colorMid", "gradient"}},
            {"Error ", {"colorError", "errorTimeout"}}};
}

class PageInspectorTest : public PageDesignerTest {
protected:
    // The window's menus are built as its activation builds them.
    PageInspectorTest()
    {
        designer->Init_DesignerDashboard();
        designer->Init_Menus(designer->mode());
    }

    ravik::DesktopListBox& list() const { return *designer->BoxInspector(); }

    // Drops a new element of the kind; the inspector shows it.
    std::shared_ptr<CPageElement> drop(QString const& kind, QPoint at = QPoint(60, 60))
    {
        EXPECT_TRUE(dragKind(kind, at));
        auto const& elements = designer->Pane()->presentPage->arrayElements;
        return elements.empty() ? nullptr : elements.back();
    }

    // The sections as shown: title and the property names (row tags).
    std::vector<SectionRows> shown() const
    {
        std::vector<SectionRows> sections;
        for (int row = 0; row < list().RowCount(); ++row) {
            if (list().RowExpandableAt(row))
                sections.push_back({list().CellTextAt(row, 0), {}});
            else if (!sections.empty())
                sections.back().rows << list().RowTagAt(row).StringValue();
        }
        return sections;
    }

    int rowOf(QString const& name) const { return designer->BoxInspector_PropertyRow(name); }
    QString cell(QString const& name) const { return list().CellTextAt(rowOf(name), 1); }

    // The value cell typed and its edit ended.
    void type(QString const& name, QString const& text)
    {
        int const row = rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        list().CellTextAt(row, 1, text);
        designer->BoxInspector_Action(row, 1);
    }

    // A click on a cell as the list reports it: the press, and when the
    // press was claimed its release there; true when it was claimed.
    bool press(int row, int column)
    {
        bool const claimed = list().CellPressed.Raise(list(), row, column, 5, 5);
        if (claimed)
            list().CellReleased.Raise(list(), row, column);
        return claimed;
    }

    QImage canvasPicture() const { return designer->Pane()->widget()->grab().toImage(); }

    // The colour at the middle of a cell as the background handler paints
    // it over grey; whether the handler painted the background itself.
    std::pair<bool, QColor> painted(int row, int column) const
    {
        QImage image(60, 20, QImage::Format_ARGB32);
        image.fill(QColor(9, 9, 9));
        bool took = false;
        {
            ravik::Graphics g(image);
            took = list().PaintCellBackground.Raise(list(), g, row, column);
        }
        return {took, image.pixelColor(30, 10)};
    }

    // A new design of the mode, the changes of the last one dropped.
    void freshDesign(QString const& mode)
    {
        if (designer->HasUnsavedChanges())
            answerMessageBox(QStringLiteral("Discard"));
        if (mode == "Display")
            designer->Init_DesignerDisplay(QString(), QString());
        else
            designer->Init_DesignerDashboard();
    }
};

void expectSections(std::vector<SectionRows> const& shown, std::vector<SectionRows> const& expected)
{
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shown[i].title, expected[i].title);
        EXPECT_EQ(shown[i].rows, expected[i].rows) << expected[i].title.toStdString();
    }
}

} // namespace inspectortest

using namespace inspectortest;

TEST_F(PageInspectorTest, EachKindShowsItsSectionsInOrderWithTheDefaultsOfANewElement)
{
    QStringList const textLook = {"borderColor", "borderWidth", "foreColor", "textBold",      "textFont",
                                  "textItalic",  "textSize",    "textUnderLine", "textValue", "transparency"};
    QStringList logLook = textLook;
    logLook.removeAll("textValue");
    KindCase const cases[] = {
        {"Line",
         {{"ID", {"name", "type"}}, {"Position", position}, {"Appearance ", {"foreColor", "transparency"}}},
         {"transparency=0", "foreColor=&h00000000", "type=Line"}},
        {"Image",
         {{"ID", {"name", "type"}},
          {"Position", position},
          {"Appearance ", {"borderColor", "borderWidth", "transparency"}},
          {"Action ", action}},
         {"borderWidth=1", "transparency=0", "action=", "actionParameters="}},
        {"Rectangle", boxSections({"backColor", "borderColor", "borderWidth", "transparency"}),
         {"borderWidth=1", "valueMax=100", "valueMin=0", "gradient=", "moveDirection=", "device="}},
        {"Oval", boxSections({"backColor", "borderColor", "borderWidth", "transparency"}), {"type=Oval"}},
        {"RoundRectangle", boxSections({"backColor", "borderColor", "borderWidth", "radius", "transparency"}),
         {"radius=20"}},
        {"Text",
         {{"ID", {"name", "type"}},
          {"Position", position},
          {"Appearance ", textLook},
          {"Action ", action},
          {"Behavior ", {"textAlignment"}},
          {"IOT ", iot},
          {"Error ", {"colorError", "errorTimeout"}}},
         {"textValue=Text", "textFont=Arial", "textSize=12", "borderWidth=1", "textAlignment=0", "errorTimeout=0",
          "variable="}},
        {"Button",
         {{"ID", {"name", "type"}},
          {"Position", {"height", "left", "radius", "toBuffer", "top", "width"}},
          {"Appearance ",
           {"backColor", "borderColor", "borderWidth", "foreColor", "textFont", "textSize", "textValue",
            "transparency"}},
          {"Action ", action}},
         {"radius=20", "toBuffer=False", "backColor=&h00FFFFFF"}},
        {"Log",
         {{"ID", {"name", "type"}}, {"Position", position}, {"Appearance ", logLook}, {"Behavior ", {"textAlignment"}}},
         {"textSize=12"}},
        {"Slider",
         {{"ID", {"name", "type"}},
          {"Position", position},
          {"Appearance ", {"foreColor", "transparency"}},
          {"State ", {"value", "valueMax", "valueMin"}},
          {"Action ", action},
          {"IOT ", iot}},
         {"value=0", "valueMax=100", "valueMin=0"}},
        {"Video",
         {{"ID", {"name", "type"}},
          {"Position", position},
          {"Appearance ", {"borderColor", "borderWidth", "transparency"}},
          {"Behavior ", {"flip", "frameRate", "objectDetection", "videoScale", "videoStyle"}},
          {"Connection ", {"network", "videoURL"}}},
         {"network=USB", "videoURL=", "flip=False"}},
    };
    int place = 0;
    for (KindCase const& each : cases) {
        SCOPED_TRACE(each.kind);
        designer->PagePanel1()->SelectedPanelIndex(0);
        std::shared_ptr<CPageElement> const element = drop(QString::fromLatin1(each.kind), QPoint(20 + place, 20 + place));
        place += 12;
        ASSERT_TRUE(element);
        EXPECT_EQ(designer->PagePanel1()->SelectedPanelIndex(), 1);
        expectSections(shown(), each.sections);
        for (QString const& pair : each.defaults)
            EXPECT_EQ(cell(pair.section('=', 0, 0)), pair.section('=', 1)) << pair.toStdString();
        // Colour rows paint their name; other rows show theirs.
        for (int row = 0; row < list().RowCount(); ++row)
            if (!list().RowExpandableAt(row)) {
                EXPECT_EQ(list().CellTextAt(row, 0).isEmpty(),
                          list().RowTagAt(row).StringValue().contains("color", Qt::CaseInsensitive));
            }
    }

    // The kind is matched without regard to letter case.
    std::shared_ptr<CPageElement> const element = designer->Pane()->presentPage->arrayElements.front();
    element->type = "roundrectangle";
    designer->Pane_Changed(element);
    expectSections(shown(), boxSections({"backColor", "borderColor", "borderWidth", "radius", "transparency"}));
    element->type = "Gauge";
    designer->Pane_Changed(element);
    EXPECT_EQ(list().RowCount(), 0);

    // Nothing selected: the page's two sections.
    designer->Pane_Changed(nullptr);
    expectSections(shown(), {{"ID", {"name"}},
                             {"Appearance ",
                              {"backColor", "backImageName", "borderColor", "borderWidth", "fitBgImage",
                               "transparency"}}});
    EXPECT_EQ(cell("name"), "Untitled");
}

TEST_F(PageInspectorTest, EditedTextIsWrittenWhenItFitsTheTypeAndShowsTheValueAgainWhenNot)
{
    struct WriteCase {
        char const* kind;
        char const* property;
        char const* before; // typed first when not empty
        char const* text;
        char const* stored; // the cell afterwards, and the value read back
    };
    WriteCase const cases[] = {
        {"Rectangle", "width", "", "150", "150"},
        {"Rectangle", "width", "90", "wide", "90"},
        {"Rectangle", "width", "90", "12.5", "90"},
        {"Rectangle", "borderColor", "", "&h00FF0000", "&h00FF0000"},
        {"Rectangle", "borderColor", "&h0000FF00", "red", "&h0000FF00"},
        {"Button", "toBuffer", "", "True", "True"},
        {"Button", "toBuffer", "True", "maybe", "True"},
        {"Video", "videoScale", "", "1.5", "1.5"},
        {"Video", "videoScale", "2.5", "big", "2.5"},
        {"Text", "textValue", "", "Hello", "Hello"},
    };
    for (WriteCase const& each : cases) {
        SCOPED_TRACE(std::string(each.kind) + " " + each.property + " " + each.text);
        freshDesign("Dashboard");
        ASSERT_TRUE(drop(QString::fromLatin1(each.kind)));
        QString const property = QString::fromLatin1(each.property);
        if (*each.before)
            type(property, QString::fromLatin1(each.before));
        type(property, QString::fromLatin1(each.text));
        EXPECT_EQ(cell(property), QString::fromLatin1(each.stored));
        EXPECT_EQ(designer->dictProperty->Value(property).StringValue(), QString::fromLatin1(each.stored));
    }
}

TEST_F(PageInspectorTest, ANameMustDifferFromEveryOtherElementsAndAPageNameFromTheOtherPages)
{
    std::shared_ptr<CPageElement> const first = drop("Rectangle", QPoint(30, 30));
    designer->Cmd_PageNew();
    std::shared_ptr<CPageElement> const other = drop("Oval", QPoint(100, 100));
    ASSERT_TRUE(first && other);
    first->name = "Pump";
    designer->Pane_Changed(other);

    // Another element's name, in other letter case, on another page.
    type("name", "PUMP");
    EXPECT_EQ(lastRequestText(), "Element name must be unique. PUMP is in use.");
    EXPECT_NE(other->name, "PUMP");
    EXPECT_EQ(cell("name"), "PUMP");
    // Its own name, or a change of letter case only, is no clash.
    QString const own = other->name;
    std::size_t const asked = Dialogs::Requests().size();
    type("name", own.toUpper());
    EXPECT_EQ(other->name, own.toUpper());
    type("name", "Valve");
    EXPECT_EQ(other->name, "Valve");
    EXPECT_EQ(Dialogs::Requests().size(), asked);

    // The page: tested against the other pages; the page list follows.
    designer->Pane_Changed(nullptr);
    QString const firstPage = designer->Pane()->pageProject->pages[0]->name;
    type("name", firstPage.toLower());
    EXPECT_EQ(lastRequestText(), "Page name must be unique. " + firstPage.toLower() + " is in use.");
    type("name", "Valve");
    EXPECT_EQ(designer->Pane()->presentPage->name, "Valve");
    EXPECT_TRUE(pageRows().contains("Valve=1")) << pageRows().join(' ').toStdString();
    EXPECT_EQ(designer->BoxPages()->CellTextAt(designer->BoxPages()->SelectedRowIndex(), 0), "Valve");
}

TEST_F(PageInspectorTest, ReturnTabAndShiftMoveTheEditAndADoubleClickTogglesASection)
{
    drop("Line");
    int const last = list().LastRowIndex();
    struct KeyCase {
        int row;
        QString key;
        bool shift;
        bool moved;
        int to;
    };
    KeyCase const cases[] = {
        {1, Globals_lib::cr, false, true, 2},  {2, Globals_lib::tab, false, true, 3},
        {3, Globals_lib::tab, true, true, 2},  {0, Globals_lib::cr, true, false, -1},
        {last, Globals_lib::tab, false, false, -1}, {1, QStringLiteral("a"), false, false, -1},
    };
    for (KeyCase const& each : cases) {
        SCOPED_TRACE(each.row);
        list().EditCellAt(each.row, 1);
        Qt::KeyboardModifiers const held = each.shift ? Qt::ShiftModifier : Qt::NoModifier;
        bool handled = false;
        {
            ravik::Keyboard::EventScope const scope(held);
            handled = list().CellKeyDown.Raise(list(), each.row, 1, each.key);
        }
        EXPECT_EQ(handled, each.moved);
        if (each.moved) {
            EXPECT_EQ(list().EditedRow(), each.to);
        }
    }
    list().EditCellAt(0, 0);

    // Tab into a section row: what is typed there is written nowhere.
    int const before = list().RowCount();
    list().CellTextAt(3, 1, "123");
    designer->BoxInspector_Action(3, 1);
    EXPECT_EQ(list().RowCount(), before);
    EXPECT_EQ(list().CellTextAt(3, 0), "Position");

    // A double click on a section row toggles it; on a property row nothing.
    list().SelectedRowIndex(0);
    list().DoublePressed.Raise(list(), 0);
    EXPECT_FALSE(list().RowExpandedAt(0));
    EXPECT_TRUE(list().RowExpandableAt(1));
    list().DoublePressed.Raise(list(), 0);
    EXPECT_TRUE(list().RowExpandedAt(0));
    int const rows = list().RowCount();
    list().SelectedRowIndex(1);
    list().DoublePressed.Raise(list(), 1);
    EXPECT_EQ(list().RowCount(), rows);

    // No contextual menu.
    EXPECT_FALSE(list().ShowContextualMenu(10, 10));
    EXPECT_TRUE(Dialogs::Requests().empty() || Dialogs::Requests().back().kind != ravik::DialogRequest::Kind::PopupMenu);
}

TEST_F(PageInspectorTest, TheChoosersOpenTheirMenuOrWindowAndWriteTheChoice)
{
    std::shared_ptr<CPageElement> const rect = drop("Rectangle");
    ASSERT_TRUE(rect);
    // The name cell of a chooser row opens nothing; its value cell its menu.
    std::size_t const asked = Dialogs::Requests().size();
    EXPECT_FALSE(press(rowOf("gradient") , 0));
    EXPECT_EQ(Dialogs::Requests().size(), asked);

    // With the mouse: the press opens nothing, the row under the release
    // decides.
    QTreeView* const tree = list().widget()->findChild<QTreeView*>() ? list().widget()->findChild<QTreeView*>()
                                                                     : qobject_cast<QTreeView*>(list().widget());
    ASSERT_TRUE(tree);
    designer->widget()->show();
    auto const centre = [&](QString const& name) {
        return tree->visualRect(tree->model()->index(rowOf(name), 1)).center();
    };
    tree->scrollTo(tree->model()->index(rowOf("moveDirection"), 1));
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, centre("gradient"));
    EXPECT_EQ(Dialogs::Requests().size(), asked);
    Dialogs::QueueChoice("Move L");
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, centre("moveDirection"));
    ASSERT_FALSE(Dialogs::Requests().empty());
    EXPECT_EQ(Dialogs::Requests().back().choices.first(), "Expand L");
    EXPECT_EQ(rect->moveDirection, "Move L");
    EXPECT_EQ(rect->gradient, "");
    EXPECT_EQ(list().SelectedRowIndex(), rowOf("moveDirection"));

    struct MenuCase {
        char const* property;
        char const* choice;
        QStringList offered;
    };
    MenuCase const menus[] = {
        {"gradient", "Radial C", {"None", "Linear", "Radial L", "Radial T", "Radial R", "Radial B", "Radial C"}},
        {"moveDirection", "Move RB", {}},
    };
    for (MenuCase const& each : menus) {
        SCOPED_TRACE(each.property);
        Dialogs::QueueChoice(QString::fromLatin1(each.choice));
        EXPECT_TRUE(press(rowOf(each.property), 1));
        ASSERT_FALSE(Dialogs::Requests().empty());
        EXPECT_EQ(Dialogs::Requests().back().kind, ravik::DialogRequest::Kind::PopupMenu);
        if (!each.offered.isEmpty()) {
            EXPECT_EQ(Dialogs::Requests().back().choices, each.offered);
        }
        EXPECT_EQ(designer->dictProperty->Value(QString::fromLatin1(each.property)).StringValue(), each.choice);
    }
    EXPECT_EQ(rect->gradient, "Radial C");
    // A menu closed without a choice writes nothing.
    Dialogs::QueueChoice(QString());
    press(rowOf("gradient"), 1);
    EXPECT_EQ(rect->gradient, "Radial C");

    // The dashboard offers no action; a display design two.
    Dialogs::QueueChoice(QString());
    press(rowOf("action"), 1);
    EXPECT_TRUE(Dialogs::Requests().back().choices.isEmpty());
    freshDesign("Display");
    designer->Cmd_PageNew();
    designer->Init_Menus(designer->mode());
    drop("Text");
    Dialogs::QueueChoice("goToPage");
    press(rowOf("action"), 1);
    EXPECT_EQ(Dialogs::Requests().back().choices, QStringList({"goToPage", "macro"}));
    // Under goToPage the parameters are a page of the design.
    QStringList pages;
    for (auto const& page : designer->Pane()->pageProject->pages)
        pages << page->name;
    Dialogs::QueueChoice(pages.last());
    press(rowOf("actionParameters"), 1);
    EXPECT_EQ(Dialogs::Requests().back().choices, pages);
    EXPECT_EQ(cell("actionParameters"), pages.last());

    // The text window, for textValue and for the parameters of another
    // action; however it closes, its text is written.
    QString title;
    Dialogs::QueueWindowAnswer([&](ravik::DesktopWindow& window) {
        title = window.Title();
        auto* text = dynamic_cast<winText*>(&window);
        ASSERT_TRUE(text);
        text->fldText()->Text("Hello there");
        window.Close();
    });
    press(rowOf("textValue"), 1);
    EXPECT_EQ(title, "ActionParameters");
    EXPECT_EQ(designer->Pane()->presentPage->arrayElements.back()->textValue, "Hello there");

    // A font writes its tag, not its caption.
    designer->menuFont = std::make_shared<ravik::DesktopMenuItem>();
    designer->menuFont->AddMenu(std::make_shared<ravik::DesktopMenuItem>("Sample", ravik::Variant(QString("Courier"))));
    Dialogs::QueueChoice("Sample");
    press(rowOf("textFont"), 1);
    EXPECT_EQ(designer->Pane()->presentPage->arrayElements.back()->textFont, "Courier");
}

TEST_F(PageInspectorTest, TheColourPanelWritesToItsRowAndRepaintsTheCanvas)
{
    std::shared_ptr<CPageElement> const rect = drop("Rectangle", QPoint(40, 40));
    ASSERT_TRUE(rect);
    designer->Pane()->widget()->resize(300, 300);
    QImage const before = canvasPicture();

    // A press on the name opens the panel on the row's colour; picks go to
    // that row even when another row is selected meanwhile.
    Dialogs::QueueColorAnswer(std::nullopt);
    EXPECT_FALSE(press(rowOf("backColor"), 0));
    EXPECT_EQ(Dialogs::Requests().back().kind, ravik::DialogRequest::Kind::Color);
    EXPECT_EQ(Dialogs::Requests().back().text, "Change backColor");
    EXPECT_EQ(Dialogs::Requests().back().color, ravik::Color::RGB(255, 255, 255));
    list().SelectedRowIndex(rowOf("left"));
    designer->colPicker()->ColorSelected.Raise(*designer->colPicker(), ravik::Color::RGB(255, 0, 0));
    EXPECT_EQ(cell("backColor"), "&h00FF0000");
    EXPECT_EQ(rect->backColor, ravik::Color::RGB(255, 0, 0));
    EXPECT_NE(cell("left"), "&h00FF0000");
    EXPECT_NE(canvasPicture(), before);

    // Each pick of the open panel follows on the element.
    designer->colPicker()->ColorSelected.Raise(*designer->colPicker(), ravik::Color::RGB(0, 0, 255));
    EXPECT_EQ(rect->backColor, ravik::Color::RGB(0, 0, 255));

    // The swatch, and the name drawn blue; other rows are the list's.
    EXPECT_EQ(painted(rowOf("backColor"), 1), std::make_pair(true, QColor(0, 0, 255)));
    EXPECT_TRUE(painted(rowOf("backColor"), 0).first);
    EXPECT_FALSE(painted(rowOf("left"), 1).first);

    // A colour row whose text is no colour: no swatch, the panel at black.
    list().CellTextAt(rowOf("borderColor"), 1, "teal");
    EXPECT_FALSE(painted(rowOf("borderColor"), 1).first);
    Dialogs::QueueColorAnswer(std::nullopt);
    press(rowOf("borderColor"), 0);
    EXPECT_EQ(Dialogs::Requests().back().color, ravik::Color::RGB(0, 0, 0));
}

TEST_F(PageInspectorTest, ThePositionCellsFollowTheCanvasByNameOnlyOnTheInspectorPage)
{
    std::shared_ptr<CPageElement> const rect = drop("Rectangle", QPoint(40, 40));
    ASSERT_TRUE(rect);
    list().RowExpandedAt(0, false); // the ID section collapsed moves the rows up
    designer->Pane()->UpdateCoordinates.Raise(*designer->Pane(), "11", "22", "33", "44");
    EXPECT_EQ(cell("left"), "11");
    EXPECT_EQ(cell("top"), "22");
    EXPECT_EQ(cell("width"), "33");
    EXPECT_EQ(cell("height"), "44");
    designer->PagePanel1()->SelectedPanelIndex(0);
    designer->Pane()->UpdateCoordinates.Raise(*designer->Pane(), "1", "2", "3", "4");
    EXPECT_EQ(cell("left"), "11");
    // The page has no such rows; nothing fails.
    designer->Pane_Changed(nullptr);
    designer->Pane()->UpdateCoordinates.Raise(*designer->Pane(), "1", "2", "3", "4");
    EXPECT_EQ(rowOf("left"), -1);
}

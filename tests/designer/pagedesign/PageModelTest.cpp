// The page model as design documents carry it: the three records with their
// properties and defaults, a whole design written and read back, keys in
// other letter case, missing keys, and damaged documents.
#include "designer/json/myJasonConverter.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/model/CTimer.h"
#include "designer/pagedesign/model/PageModel.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"
#include "ravik/core/JSONItem.h"
#include "ravik/ui/DesktopSlider.h"
#include "ravik/ui/Picture.h"

#include "tests/support/qt/QtTest.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using ravik::Color;
using ravik::Variant;

namespace {

// Keeps the order in which GetProperties hands the properties out. The test of the document order
// compares this list as a whole, so nothing here may sort it.
QStringList propertyNames(ravik::TypeInfo const& type)
{
    QStringList names;
    for (ravik::PropertyInfo const* p : type.GetProperties())
        names << p->Name();
    return names;
}

// Colours each pixel from its position and the salt, so a shifted, mirrored or swapped picture no
// longer matches. With salt 100 the pixel at (2, 1) is red 200, green 170, blue 100. The modulo
// keeps each channel within 0 to 255 however large the salt grows.
std::shared_ptr<ravik::Picture> picture(int width, int height, int salt)
{
    auto p = std::make_shared<ravik::Picture>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            p->RGBSurface()->Pixel(x, y, Color::RGB((x * 50 + salt) % 256, (y * 70 + salt) % 256, salt % 256));
    }
    return p;
}

// QImage's == also tells formats apart, and a picture read back from a document may use another
// one than the picture drawn in memory. Converting both sides first leaves size and pixels to
// decide.
bool samePixels(ravik::Picture const& a, ravik::Picture const& b)
{
    return a.image().convertToFormat(QImage::Format_ARGB32) == b.image().convertToFormat(QImage::Format_ARGB32);
}

// A value of the property's type that differs from every default.
Variant offDefault(ravik::PropertyInfo const& p, int salt)
{
    // The choice goes by the name of the property's type. Integers start above 1000, out of reach
    // of defaults such as 100 for valueMax.
    QString const type = p.TypeName();
    if (type == "Integer")
        return std::int64_t(1000 + salt);
    if (type == "String")
        return QStringLiteral("text %1").arg(salt);
    if (type == "Boolean")
        return true;
    // A quarter is exact in binary, so the number can be compared with == after its way through
    // text.
    if (type == "Double")
        return 0.25 + salt;
    // Salt 100 gives 100, 44 and 188 after the modulo. The fourth component is set too, so losing
    // it on the way through a document would show up as a difference.
    if (type == "Color")
        return Color::RGB(salt % 256, (salt * 3) % 256, (salt * 7) % 256, 17);
    if (type == "Picture")
        return Variant(picture(3, 2, salt));
    // A null Variant stands for a type with no sample value here, such as Array; setAll leaves
    // such a property alone.
    return {};
}

// Every stored property of the object off its default; the run-time
// slots of an element get a live slider and timer.
void setAll(std::shared_ptr<ravik::Object> const& object, int salt)
{
    // The salt moves on with each property, skipped ones included, so two integer or text
    // properties of one object never get the same value and a mix-up between them is noticed.
    // Booleans all become true and can't show such a swap.
    for (ravik::PropertyInfo const* p : ravik::Introspection::GetType(*object).GetProperties()) {
        Variant const value = offDefault(*p, salt++);
        if (!value.IsNull())
            p->Value(*object, value);
    }
}

// The stored properties of two records of the same class compare equal,
// pictures by their pixels; lists are compared by the caller.
void expectSameProperties(ravik::Object const& read, ravik::Object const& written)
{
    // The property list comes from the written record and is applied to both, so the two must be
    // of the same class.
    for (ravik::PropertyInfo const* p : ravik::Introspection::GetType(written).GetProperties()) {
        Variant const a = p->Value(read);
        Variant const b = p->Value(written);
        if (p->TypeName() == "Picture") {
            // Stops before a null picture is dereferenced. The assertion leaves only this helper;
            // the calling test goes on with its next statement. The written side is not checked,
            // so its pictures must have been set beforehand, as setAll does.
            ASSERT_NE(a.ObjectValue<ravik::Picture>(), nullptr) << p->Name().toStdString();
            EXPECT_TRUE(samePixels(*a.ObjectValue<ravik::Picture>(), *b.ObjectValue<ravik::Picture>()))
                << p->Name().toStdString();
        } else if (p->TypeName() != "Array" && !b.IsObject()) {
            // Properties whose written value is an object other than a picture don't get here.
            // That covers an element's slider and timer, which are set on the written side and
            // null on the read one.
            EXPECT_TRUE(a == b) << p->Name().toStdString() << ": " << a.StringValue().toStdString() << " vs "
                                << b.StringValue().toStdString();
        }
    }
}

// The result has the base type, so callers cast it down and check for null. An exception from
// parsing or converting passes straight through, which the test of damaged documents relies on.
std::shared_ptr<ravik::Object> read(QString const& text)
{
    return myJasonConverter().fromJSON(std::make_shared<ravik::JSONItem>(text));
}

// Encodes in memory: the buffer writes into the byte array beside it and must be open before the
// image is saved. Base64 is plain ASCII, so Latin-1 loses nothing.
QString pngBase64(QImage const& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(data.toBase64());
}

} // namespace

class PageModelTest : public qvtest::QtTest {
protected:
    // Runs before each test, so no test depends on another having registered the model. In one
    // process it is therefore called repeatedly and has to tolerate that.
    void SetUp() override { RegisterPageModel(); }
};

TEST_F(PageModelTest, TheRecordsNameTheirPropertiesInTheOrderDocumentsUse)
{
    // The lists are compared whole: a property added, dropped or moved in a record fails here
    // until the expected list is changed with it.
    EXPECT_EQ(propertyNames(CPageElement::StaticType()),
              QStringList({"left",          "top",          "width",         "height",      "type",
                           "textSize",      "textValue",    "user",          "driver",      "device",
                           "borderColor",   "borderWidth",  "layer",         "textFont",    "name",
                           "backImageName", "arcWidth",     "arcHeight",     "transparency", "textAlignment",
                           "action",        "actionParameters", "valueMax",  "valueMin",    "moveDirection",
                           "variable",      "moveMax",      "moveMin",       "backColor",   "foreColor",
                           "textUnderLine", "textItalic",   "rotation",      "backImage",   "textBold",
                           "textWrap",      "colorLow",     "colorMid",      "colorHigh",   "gradient",
                           "ctrlSlider",    "value",        "flip",          "videoStyle",  "videoScale",
                           "frameRate",     "objectDetection", "network",    "videoURL",    "colorError",
                           "errorTimeoutTimer", "errorTimeout", "isError",   "toBuffer",    "radius"}));
    EXPECT_EQ(propertyNames(CPage::StaticType()),
              QStringList({"arrayElements", "backColor", "name", "backImage", "borderColor", "borderWidth",
                           "transparency", "backImageName", "fitBgImage"}));
    EXPECT_EQ(propertyNames(CPageProject::StaticType()),
              QStringList({"pages", "version", "width", "height", "dateString", "designerType", "left", "top",
                           "appName", "appId", "allowPublic", "widthTouch", "heightTouch", "macroDriver",
                           "macroDevice", "macroTouch", "heightScreen", "widthScreen"}));
}

TEST_F(PageModelTest, NewRecordsStartAtTheirDefaults)
{
    CPageElement const e;
    EXPECT_EQ(e.type, "");
    EXPECT_EQ(e.textValue, "Text");
    EXPECT_EQ(e.textFont, "Arial");
    EXPECT_EQ(e.network, "USB");
    // Values are matched by position: textSize 12, borderWidth 1, radius 20, valueMax 100. A new
    // entry has to go into both lists at the same place.
    EXPECT_EQ(std::vector<std::int64_t>({e.textSize, e.borderWidth, e.arcWidth, e.arcHeight, e.radius, e.valueMin,
                                         e.valueMax, e.width, e.errorTimeout}),
              std::vector<std::int64_t>({12, 1, 10, 10, 20, 0, 100, 0, 0}));
    EXPECT_EQ(std::vector<Color>({e.backColor, e.colorLow, e.colorMid, e.colorHigh, e.colorError, e.borderColor,
                                  e.foreColor}),
              std::vector<Color>({Color::RGB(255, 255, 255), Color::RGB(0, 0, 255), Color::RGB(255, 255, 0),
                                  Color::RGB(255, 0, 0), Color::RGB(255, 0, 0), Color::RGB(0, 0, 0),
                                  Color::RGB(0, 0, 0)}));
    EXPECT_FALSE(e.isError || e.textBold || e.flip || e.toBuffer);
    EXPECT_EQ(e.backImage, nullptr);

    CPage const page;
    EXPECT_TRUE(page.arrayElements.empty());
    EXPECT_EQ(page.backColor, Color::RGB(255, 255, 255));
    EXPECT_EQ(page.borderWidth, 0);
    EXPECT_FALSE(page.fitBgImage);

    CPageProject const project;
    EXPECT_TRUE(project.pages.empty());
    EXPECT_EQ(project.version, 0);
    EXPECT_EQ(project.appId, 0);
    EXPECT_TRUE(project.dateString.isEmpty());
    EXPECT_FALSE(project.allowPublic);
}

TEST_F(PageModelTest, ATwoPageDesignWithEveryKindAndEveryPropertySetSurvivesWriteAndRead)
{
    QStringList const kinds = {"Image", "Button", "Line", "Log", "Oval",
                               "Rectangle", "RoundRectangle", "Slider", "Text", "Video"};
    auto project = std::make_shared<CPageProject>();
    setAll(project, 1);
    // Each element starts 60 further on, more than its 55 properties use up. The first element of
    // the first page takes 180 to 234 and the next begins at 240, so no salt is shared between
    // elements and swapped ones are noticed.
    int salt = 100;
    for (int p = 0; p < 2; ++p) {
        auto page = std::make_shared<CPage>();
        setAll(page, salt += 20);
        for (QString const& kind : kinds) {
            auto element = std::make_shared<CPageElement>();
            setAll(element, salt += 60);
            // Has to follow setAll, which puts a sample text into this property as well.
            element->type = kind;
            element->ctrlSlider = std::make_shared<ravik::DesktopSlider>();
            element->errorTimeoutTimer = std::make_shared<CTimer>();
            // The element owns the timer, while the timer does not keep its element alive, so the
            // pair forms no ownership cycle.
            element->errorTimeoutTimer->element(element);
            page->arrayElements.push_back(element);
        }
        project->pages.push_back(page);
    }

    QString const text = myJasonConverter().toJSONItem(project, QString())->ToString();
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    auto const back = std::dynamic_pointer_cast<CPageProject>(read(text));
    ASSERT_NE(back, nullptr);
    expectSameProperties(*back, *project);
    // The sizes are asserted before the loops index into both designs side by side.
    ASSERT_EQ(back->pages.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
        expectSameProperties(*back->pages[p], *project->pages[p]);
        ASSERT_EQ(back->pages[p]->arrayElements.size(), size_t(kinds.size()));
        for (size_t i = 0; i < back->pages[p]->arrayElements.size(); ++i) {
            CPageElement const& element = *back->pages[p]->arrayElements[i];
            // Pins the order of the elements too, since each position must hold the kind written
            // there.
            EXPECT_EQ(element.type, kinds[qsizetype(i)]);
            expectSameProperties(element, *project->pages[p]->arrayElements[i]);
            // The run-time slots name classes no document makes: they read
            // back empty.
            EXPECT_EQ(element.ctrlSlider, nullptr);
            EXPECT_EQ(element.errorTimeoutTimer, nullptr);
        }
    }
    // Read again it is written to the same text, run-time slots aside.
    EXPECT_EQ(myJasonConverter().toJSONItem(back, QString())->ToString(),
              myJasonConverter().toJSONItem(read(text), QString())->ToString());
}

TEST_F(PageModelTest, KeysInOtherLetterCaseSetTheirPropertyAndMissingKeysKeepTheDefaults)
{
    // The outer "type" names the class to make, here also in lower case, while "Type" inside
    // "value" sets the element's own property. The unknown key is passed over without an error.
    auto const project = std::dynamic_pointer_cast<CPageProject>(read(QStringLiteral(
        R"({"type":"CPageProject","value":{"WIDTH":480,"designertype":"Display","pages":[)"
        R"({"type":"CPage","value":{"Name":"Start","backimageName":"bg.png","ARRAYELEMENTS":[)"
        R"({"type":"cpageelement","value":{"Type":"Text","TEXTVALUE":"Hi","unknownKey":5}}]}}]}})")));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->width, 480);
    EXPECT_EQ(project->designerType, "Display");
    EXPECT_TRUE(project->macroTouch.isEmpty());
    ASSERT_EQ(project->pages.size(), 1u);
    CPage const& page = *project->pages[0];
    EXPECT_EQ(page.name, "Start");
    EXPECT_EQ(page.backImageName, "bg.png");
    EXPECT_FALSE(page.fitBgImage);
    EXPECT_EQ(page.backColor, Color::RGB(255, 255, 255));
    ASSERT_EQ(page.arrayElements.size(), 1u);
    EXPECT_EQ(page.arrayElements[0]->type, "Text");
    EXPECT_EQ(page.arrayElements[0]->textValue, "Hi");
    EXPECT_EQ(page.arrayElements[0]->textFont, "Arial");

    // A null list is an empty list.
    auto const emptied = std::dynamic_pointer_cast<CPageProject>(
        read(QStringLiteral(R"({"type":"CPageProject","value":{"pages":null}})")));
    ASSERT_NE(emptied, nullptr);
    EXPECT_TRUE(emptied->pages.empty());
}

TEST_F(PageModelTest, ADamagedDocumentReadsToAnErrorNeverToAPageWithoutItsElements)
{
    // One pixel wider than the limit and one pixel high, so the image stays small. The document
    // below states a width and height of 1, so the refusal has to come from the decoded picture
    // and not from the stated size.
    QString const tooWide = pngBase64(QImage(ravik::Picture::MaxDecodedSide + 1, 1, QImage::Format_RGB32));
    struct Case {
        char const* what;
        QString document;
    };
    // In the second case a valid element comes first, so checking only the head of a list would
    // not be enough.
    std::vector<Case> const cases = {
        {"a page list holding an element",
         R"({"type":"CPageProject","value":{"pages":[{"type":"CPageElement","value":{}}]}})"},
        {"an element list holding a page",
         R"({"type":"CPage","value":{"arrayElements":[{"type":"CPageElement","value":{}},)"
         R"({"type":"CPage","value":{}}]}})"},
        {"an element list holding the project by reference",
         R"({"type":"CPageProject","value":{"pages":[{"type":"CPage","value":{"arrayElements":[{"ref":1}]}}]}})"},
        {"an element list holding a class no document makes",
         R"({"type":"CPage","value":{"arrayElements":[{"type":"CTimer","value":{}}]}})"},
        {"an element list holding nothing", R"({"type":"CPage","value":{"arrayElements":[null]}})"},
        {"a picture over the limit",
         QStringLiteral(R"({"type":"CPage","value":{"backImage":{"custom":{"rgb":"%1","width":1,"height":1},)"
                        R"("type":"Picture"}}})")
             .arg(tooWide)},
    };
    // An expectation rather than an assertion, so one document that is accepted does not hide the
    // results of the others.
    for (Case const& c : cases)
        EXPECT_THROW(read(c.document), ravik::RuntimeException) << c.what;
}

TEST_F(PageModelTest, AnErrorTimerMarksItsElementWhenItFiresAndNothingOnceTheElementIsGone)
{
    auto element = std::make_shared<CPageElement>();
    auto timer = std::make_shared<CTimer>();
    timer->element(element);
    timer->Period(10);
    timer->RunMode(ravik::Timer::RunModes::Single);
    // Checked before the wait lets events run, so the mark seen afterwards comes from the timer
    // firing.
    EXPECT_FALSE(element->isError);
    EXPECT_TRUE(QTest::qWaitFor([&] { return element->isError; }, 2000));

    auto orphan = std::make_shared<CTimer>();
    {
        // The block holds the only owning pointer, so the element is destroyed at its end, before
        // the timer is started.
        auto gone = std::make_shared<CPageElement>();
        orphan->element(gone);
    }
    orphan->Period(10);
    orphan->RunMode(ravik::Timer::RunModes::Single);
    // Five times the period, giving the timer room to fire with no element left. Getting past this
    // line without a crash is part of what is tested.
    QTest::qWait(50);
    EXPECT_EQ(orphan->element(), nullptr);
}

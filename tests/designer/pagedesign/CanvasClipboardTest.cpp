// Single elements through the system clipboard: copy, cut and paste keep
// the element whole (its place, name, picture and error mark) but never
// its error watch; texts that are no element change nothing; and a copied
// element pastes into a second running application.
#include "tests/designer/pagedesign/PageCanvasFixture.h"

#include "designer/pagedesign/model/CTimer.h"
#include "designer/pagedesign/model/PageDocument.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Clipboard.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>

namespace {

// Elements travel over the clipboard as raw data under this format name, and the two helpers read
// and write that data directly, past the canvas. The tests drive copy, cut and paste on a page of
// three rectangles and then look at the page's element list, the selected index and the clipboard
// bytes. The clipboard is shared by the whole system, so the fixture empties it before and after
// each test. The last test pastes in a second process and reads the element back from its output.
QString const ElementType = QStringLiteral("jSONItem");

QByteArray clipboardElement()
{
    return ravik::Clipboard().RawData(ElementType);
}

// Clearing first leaves ElementType as the only format on offer, so a paste cannot pick up data
// from an earlier case.
void putOnClipboard(QByteArray const& text)
{
    ravik::Clipboard clipboard;
    clipboard.Clear();
    clipboard.AddRawData(text, ElementType);
}

} // namespace

class CanvasClipboardTest : public PageCanvasTest {
protected:
    // The size is read before each add, so the lefts are 10, 70 and 130. At 50 wide the rectangles
    // do not overlap, which lets a test probe a pixel of one alone.
    CanvasClipboardTest()
    {
        ravik::Clipboard().Clear();
        page = designer(QStringLiteral("Display"), 320, 240);
        for (char const* name : {"first", "middle", "last"}) {
            auto element = add(*page, QStringLiteral("Rectangle"), 10 + 60 * std::int64_t(page->arrayElements.size()),
                               20, 50, 40);
            element->name = QLatin1String(name);
        }
    }
    ~CanvasClipboardTest() override { ravik::Clipboard().Clear(); }

    // The names come in list order, so one comparison checks which elements exist, their order and
    // any duplicates.
    QStringList names() const
    {
        QStringList all;
        for (auto const& element : page->arrayElements)
            all << element->name;
        return all;
    }

    std::shared_ptr<CPage> page;
};

TEST_F(CanvasClipboardTest, APasteAddsTheCopiedElementAtItsPlaceSelectedInFrontAndIndependent)
{
    canvas->selectedElementIndex = 1;
    canvas->Element_Copy();
    EXPECT_EQ(names(), (QStringList{"first", "middle", "last"}));
    EXPECT_EQ(canvas->selectedElementIndex, 1);
    // Counted after the copy, so the later comparison covers the two pastes only.
    size_t const selectionEvents = selections.size();

    canvas->Element_Paste();
    canvas->Element_Paste();
    EXPECT_EQ(names(), (QStringList{"first", "middle", "last", "middle", "middle"}));
    EXPECT_EQ(canvas->selectedElementIndex, 4);
    EXPECT_EQ(selections.size(), selectionEvents) << "a paste raises no selection event";
    auto const& pasted = page->arrayElements;
    // Both pastes come from a single copy, so pasting must not use up the clipboard. Left 70 is
    // the source's own place, 10 + 60 * 1: a paste adds no offset.
    for (size_t i : {3u, 4u}) {
        EXPECT_NE(pasted[i], pasted[1]);
        EXPECT_EQ(pasted[i]->left, 70);
        EXPECT_EQ(pasted[i]->top, 20);
        EXPECT_EQ(pasted[i]->width, 50);
        EXPECT_EQ(pasted[i]->height, 40);
    }
    // Changing one paste must leave the other alone, which fails if both share an object.
    pasted[3]->left = 200;
    pasted[3]->name = QStringLiteral("moved");
    EXPECT_EQ(pasted[4]->left, 70);
    EXPECT_EQ(pasted[4]->name, "middle");
}

TEST_F(CanvasClipboardTest, ACutTakesTheElementOutSelectsNothingAndRepaints)
{
    canvas->selectedElementIndex = 1;
    paint();
    // Holding the old picture keeps it alive, so a new one cannot reuse its address and make the
    // pointer comparison below misleading.
    std::shared_ptr<ravik::Picture> const before = canvas->pagePicture;
    canvas->Element_Cut();
    EXPECT_EQ(names(), (QStringList{"first", "last"}));
    EXPECT_EQ(canvas->selectedElementIndex, -1);
    EXPECT_NE(canvas->pagePicture, before);
    // The point (80, 40) lies inside "middle", which covered x 70 to 120 and y 20 to 60.
    EXPECT_TRUE(shows(80, 40, QColor(255, 255, 255))) << "the page without it";

    // The only element: nothing is left, and copy and cut then do nothing.
    page->arrayElements.erase(page->arrayElements.begin() + 1);
    // The first cut left the index at -1, so the remaining element must be selected again before
    // it can be cut.
    canvas->selectedElementIndex = 0;
    canvas->Element_Cut();
    EXPECT_TRUE(page->arrayElements.empty());
    // Taken after the cut, so these bytes hold "first". With nothing selected, copy and cut must
    // neither replace nor clear them, and the paste below relies on that.
    QByteArray const held = clipboardElement();
    canvas->Element_Copy();
    canvas->Element_Cut();
    EXPECT_EQ(clipboardElement(), held);

    canvas->Element_Paste();
    ASSERT_EQ(names(), QStringList{"first"});
    EXPECT_EQ(canvas->selectedElementIndex, 0);
}

TEST_F(CanvasClipboardTest, ThePictureAndTheErrorMarkTravelButNotTheErrorWatch)
{
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(QColor(0, 128, 255));
    // A copy of the shared pointer, not a reference into the list, because the paste adds to the
    // list and may move its storage.
    auto element = page->arrayElements[0];
    element->backImage = std::make_shared<ravik::Picture>(image);
    element->isError = true;
    auto timer = std::make_shared<CTimer>();
    timer->element(element);
    // The source has a timer when it is copied, so the null timer on the pasted element shows that
    // it was left out rather than never set.
    element->errorTimeoutTimer = timer;
    canvas->selectedElementIndex = 0;
    canvas->Element_Copy();
    canvas->Element_Paste();

    auto const& pasted = page->arrayElements.back();
    ASSERT_NE(pasted, element);
    ASSERT_TRUE(pasted->backImage);
    EXPECT_EQ(pasted->backImage->Width(), 30);
    EXPECT_EQ(pasted->backImage->Height(), 20);
    EXPECT_EQ(pasted->backImage->image().pixelColor(5, 5), QColor(0, 128, 255));
    EXPECT_TRUE(pasted->isError);
    EXPECT_FALSE(pasted->errorTimeoutTimer);
}

TEST_F(CanvasClipboardTest, TextsThatAreNoElementChangeNothing)
{
    RegisterPageModel();
    auto design = PageDesigns::design(QStringLiteral("Dashboard"), {"Main"});
    struct Case {
        char const* what;
        QByteArray text;
        // True where the paste must throw. In both outcomes the page and the selection have to
        // stay as they were.
        bool fails;
    };
    // The page and the design are well-formed documents of the wrong kind, so valid JSON alone is
    // not enough. The last text is a JSON string whose two quotes bring it to two bytes over
    // MaxBytes.
    Case const cases[] = {
        {"not JSON", "{\"type\": \"CPageElement\", \"value\": ", true},
        {"a page", PageDocument::write(design->pages[0]).toUtf8(), true},
        {"a design", PageDocument::write(design).toUtf8(), true},
        // The reader makes no object of a class it does not know.
        {"an unlisted class", R"({"type":"QFile","value":{"fileName":"/etc/passwd"}})", false},
        {"too large", "\"" + QByteArray(PageDocument::MaxBytes, 'a') + "\"", true},
    };
    // A real selection, so that a paste which resets or moves the index is noticed.
    canvas->selectedElementIndex = 2;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        putOnClipboard(c.text);
        if (c.fails)
            EXPECT_THROW(canvas->Element_Paste(), ravik::RuntimeException);
        else
            canvas->Element_Paste();
        EXPECT_EQ(names(), (QStringList{"first", "middle", "last"}));
        EXPECT_EQ(canvas->selectedElementIndex, 2);
    }

    // Plain text only: no element to paste, and no failure.
    ravik::Clipboard clipboard;
    clipboard.Clear();
    // The text has the shape of an element but is stored as plain text, not under ElementType, so
    // the paste finds nothing to read.
    clipboard.Text(QStringLiteral("{\"type\":\"CPageElement\",\"value\":{}}"));
    canvas->Element_Paste();
    EXPECT_EQ(names(), (QStringList{"first", "middle", "last"}));
}

TEST_F(CanvasClipboardTest, AnElementCopiedHerePastesIntoASecondRunningApplication)
{
    // Two processes share a clipboard only on a real display server.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a display server the second application shares";
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 128));
    auto element = page->arrayElements[2];
    element->backImage = std::make_shared<ravik::Picture>(image);
    element->isError = true;
    canvas->selectedElementIndex = 2;
    canvas->Element_Copy();

    QProcess second;
    // The child gets no arguments: the clipboard is its only source for the element, and its
    // standard output the only way back.
    second.start(QStringLiteral(QV_CLIPBOARD_PASTE_CHILD), {});
    ASSERT_TRUE(second.waitForStarted(10000));
    // This application answers the second one's clipboard requests while it
    // waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
    QByteArray const out = second.readAllStandardOutput();
    ASSERT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // The cast gives null when the output is a document of another class, so the ASSERT below also
    // checks the kind of object before its fields are read.
    auto const pasted = std::dynamic_pointer_cast<CPageElement>(PageDocument::read(out));
    ASSERT_TRUE(pasted) << out.left(200).toStdString();
    EXPECT_EQ(pasted->name, "last");
    // The third rectangle's place, 10 + 60 * 2, unchanged by the trip through the other process.
    EXPECT_EQ(pasted->left, 130);
    EXPECT_TRUE(pasted->isError);
    ASSERT_TRUE(pasted->backImage);
    EXPECT_EQ(pasted->backImage->image().pixelColor(8, 8), QColor(255, 0, 128));
}

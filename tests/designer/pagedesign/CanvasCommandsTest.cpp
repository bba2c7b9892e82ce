// The commands on a page's elements: kinds and picture files dropped on
// the canvas, duplicate, delete, the layer moves and the keys.
#include "tests/designer/pagedesign/PageCanvasFixture.h"

#include "designer/core/Globals.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Dialogs.h"

#include <QDir>
#include <QKeyEvent>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

// The dialogs were recorded, not answered, so a test reads them back afterwards. Requests of other
// kinds are passed over, and the order is kept, which lets a test take the last text as the newest
// message.
QStringList messages()
{
    QStringList texts;
    for (ravik::DialogRequest const& request : ravik::Dialogs::Requests())
        if (request.kind == ravik::DialogRequest::Kind::Message)
            texts << request.text;
    return texts;
}

// The names come in list order, so comparing them with an expected list checks the order of the
// elements as well as which ones are there.
QStringList names(CPage const& page)
{
    QStringList found;
    for (auto const& e : page.arrayElements)
        found << e->name;
    return found;
}

// The stored layer numbers in list order. A number may differ from the element's place in the
// list, and the tests look at both.
std::vector<std::int64_t> layers(CPage const& page)
{
    std::vector<std::int64_t> found;
    for (auto const& e : page.arrayElements)
        found.push_back(e->layer);
    return found;
}

} // namespace

// Gives each test a documents folder with an Images folder inside the fixture's home, and builds
// the drops and key events that the tests send to the canvas.
class CanvasCommandsTest : public PageCanvasTest {
protected:
    CanvasCommandsTest()
    {
        // The folder is a global, so it has to be set before a test runs and is reset in the
        // destructor; otherwise the next test would see the folder of this one.
        Globals::folderDocumentsQV =
            std::make_shared<ravik::FolderItem>(home.file(QStringLiteral("Documents/Quorvel2")));
        // The folder must exist before a picture is dropped: a drop without it ends in a message.
        // mkpath also creates the missing parent folders.
        QDir().mkpath(images());
    }
    ~CanvasCommandsTest() override { Globals::folderDocumentsQV.reset(); }

    QString images() const { return home.file(QStringLiteral("Documents/Quorvel2/Images")); }

    // A picture file of one colour, as a file manager drags it: the file
    // and its path as text.
    QString pictureFile(QString const& name, QColor colour, char const* format = "PNG")
    {
        // The size matters to centre(), which reads pixel (6, 4), the middle of 12 by 8.
        QImage image(12, 8, QImage::Format_RGB32);
        image.fill(colour);
        QString const path = home.file(QStringLiteral("pictures/") + name);
        // QImage::save does not create folders, so this has to come before it.
        QDir().mkpath(home.file(QStringLiteral("pictures")));
        image.save(path, format);
        return path;
    }
    bool dropFile(QString const& path, QPoint at)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(path)});
        data->setText(path);
        return drop(data, at);
    }
    // For pictures saved as PNG, which keeps colours exact. JPEG is lossy, so the test with a JPEG
    // file compares names and not colours.
    static QColor centre(ravik::Picture const& picture) { return picture.image().pixelColor(6, 4); }

    bool key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Only the space bar and A carry typed text here; the other keys send an empty string.
        QString const typed = code == Qt::Key_Space ? QStringLiteral(" ")
                              : code == Qt::Key_A   ? QStringLiteral("a")
                                                    : QString();
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and its accepted flag can be read right after the call.
        QKeyEvent event(QEvent::KeyPress, code, modifiers, typed);
        QApplication::sendEvent(canvas->widget(), &event);
        return event.isAccepted();
    }
};

TEST_F(CanvasCommandsTest, ADroppedKindBecomesANewElementUnderThePointerSizedForTheScreen)
{
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        char const* kind;
        double magnify;
        QPoint at;
        std::int64_t left, top, width, height;
    };
    // Places and sizes are divided by the zoom and cut to whole numbers. A Button is 80 by 20 at
    // zoom 1 and 160 by 40 at 0.5, so it looks the same size on the screen. A "text" dropped at
    // (41, 31) at zoom 2 gives 20.5 and 15.5, kept as 20 and 15. An unknown kind such as "hello"
    // still becomes an element, with no size. For the last two rows, 5 / 1e-300 is far beyond the
    // 64-bit range and ends at Max, while a NaN ends at 0.
    std::vector<Case> const cases = {
        {"Button", 1, {40, 30}, 40, 30, 80, 20},       {"Button", 0.5, {40, 30}, 80, 60, 160, 40},
        {"text", 2, {41, 31}, 20, 15, 40, 10},         {"Line", 2, {10, 10}, 5, 5, 50, 0},
        {"Image", 0.25, {10, 10}, 40, 40, 400, 400},   {"Video", 1, {5, 5}, 5, 5, 100, 100},
        {"Log", 1, {5, 5}, 5, 5, 100, 150},            {"Slider", 1.5, {30, 30}, 20, 20, 66, 10},
        {"Oval", 1, {5, 5}, 5, 5, 50, 50},             {"RoundRectangle", 0.5, {5, 5}, 10, 10, 100, 100},
        {"Rectangle", 3, {30, 30}, 10, 10, 16, 16},    {"hello", 1, {7, 8}, 7, 8, 0, 0},
        // A zoom near 0 or not a number: the conversions saturate.
        {"Oval", 1e-300, {5, 5}, Max, Max, Max, Max},  {"Oval", std::nan(""), {5, 5}, 0, 0, 0, 0},
    };
    for (Case const& c : cases) {
        auto page = designer(QStringLiteral("Dashboard"), 640, 480, c.magnify);
        // Emptied for each case, because the check below expects exactly one notice from this
        // drop.
        selections.clear();
        ASSERT_TRUE(dropText(QString::fromLatin1(c.kind), c.at)) << c.kind;
        // Has to be an ASSERT, since the next line takes element 0.
        ASSERT_EQ(page->arrayElements.size(), 1u) << c.kind;
        CPageElement const& e = *page->arrayElements[0];
        EXPECT_EQ(e.type, QString::fromLatin1(c.kind));
        EXPECT_EQ(e.name, QString::fromLatin1(c.kind) + "0");
        EXPECT_EQ(e.layer, 0);
        EXPECT_EQ((std::vector<std::int64_t>{e.left, e.top, e.width, e.height}),
                  (std::vector<std::int64_t>{c.left, c.top, c.width, c.height}))
            << c.kind << " at " << c.magnify;
        EXPECT_EQ(canvas->selectedElementIndex, 0);
        // Compares shared pointers, so the notice must carry the very element in the page's list
        // and not an equal copy.
        EXPECT_EQ(selections, std::vector<std::shared_ptr<CPageElement>>{page->arrayElements[0]}) << c.kind;
        EXPECT_EQ(e.textValue, QByteArray(c.kind) == "Log" ? "Log" : "Text");
    }

    // Names count the elements already there, whatever their kinds; the
    // offsets come off the drop point.
    auto page = designer(QStringLiteral("Display"), 640, 480);
    // The drop point 10 less the offset of -100 gives the left of 110 expected below.
    canvas->offsetLeft = -100;
    for (char const* kind : {"Button", "Text", "Line", "Button"})
        dropText(QString::fromLatin1(kind), QPoint(10, 10));
    EXPECT_EQ(names(*page), QStringList({"Button0", "Text1", "Line2", "Button3"}));
    EXPECT_EQ(page->arrayElements[3]->left, 110);
    // Deleting the first element leaves three, so the next drop is numbered 3 again. The number is
    // the current count and not a running one: Button3 and Text3 share it, and both have layer 3.
    canvas->selectedElementIndex = 0;
    canvas->Element_Delete();
    dropText(QStringLiteral("Text"), QPoint(10, 10));
    EXPECT_EQ(names(*page), QStringList({"Text1", "Line2", "Button3", "Text3"}));
    EXPECT_EQ(layers(*page), (std::vector<std::int64_t>{1, 2, 3, 3}));

    // Without a page nothing changes.
    canvas->Reset();
    // The test still holds the page after the Reset, so it can see that the drop did not reach it:
    // the count stays at four.
    dropText(QStringLiteral("Oval"), QPoint(10, 10));
    EXPECT_EQ(page->arrayElements.size(), 4u);
}

TEST_F(CanvasCommandsTest, ADroppedPictureFileBecomesTheBackgroundOrThePictureOfTheImageItFallsOn)
{
    auto page = designer(QStringLiteral("Display"), 320, 240);
    QString const red = pictureFile(QStringLiteral("red.png"), Qt::red);
    // The page has no elements yet, so there is no Image to fall on and the picture goes to the
    // background.
    ASSERT_TRUE(dropFile(red, QPoint(100, 100)));
    ASSERT_NE(page->backImage, nullptr);
    EXPECT_EQ(centre(*page->backImage), QColor(Qt::red));
    EXPECT_EQ(page->backImageName, "red.png");
    EXPECT_TRUE(page->arrayElements.empty());
    // The copy in the folder has the same bytes as the dropped file; it is not a picture saved
    // anew.
    EXPECT_EQ(qvtest::readFile(images() + "/red.png"), qvtest::readFile(red));

    auto image = add(*page, QStringLiteral("Image"), 10, 10, 50, 50);
    // The Image covers 10 to 60 both ways, so (100, 100) lies beside it and (30, 30) on it. It
    // stays selected for both drops, so the drop point makes the difference.
    canvas->selectedElementIndex = 0;
    QString const green = pictureFile(QStringLiteral("green.jpg"), Qt::green, "JPEG");
    // Beside the selected Image: kept in the folder, shown nowhere.
    ASSERT_TRUE(dropFile(green, QPoint(100, 100)));
    EXPECT_EQ(image->backImage, nullptr);
    EXPECT_EQ(page->backImageName, "red.png");
    EXPECT_TRUE(QFile::exists(images() + "/green.jpg"));
    // On it: its picture.
    ASSERT_TRUE(dropFile(green, QPoint(30, 30)));
    // The file was already in the folder from the drop before, which does not stop it from being
    // used.
    ASSERT_NE(image->backImage, nullptr);
    EXPECT_EQ(image->backImageName, "green.jpg");
    EXPECT_EQ(page->backImageName, "red.png");

    // A file of that name in the folder stays as it is; the picture comes
    // from the dropped file.
    qvtest::writeFile(images() + "/blue.png", "kept");
    QString const blue = pictureFile(QStringLiteral("blue.png"), Qt::blue);
    ASSERT_TRUE(dropFile(blue, QPoint(30, 30)));
    EXPECT_EQ(qvtest::readFile(images() + "/blue.png"), "kept");
    // The file in the folder holds the text "kept" and could not give a blue picture, so the
    // colour shows which of the two files was read.
    EXPECT_EQ(centre(*image->backImage), QColor(Qt::blue));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(CanvasCommandsTest, APictureDropWithoutTheImagesFolderOrWithoutAPictureChangesNothing)
{
    auto page = designer(QStringLiteral("Display"), 320, 240);
    // The name ends like a picture but the content cannot be read as one. The drop is still taken;
    // it leads to a message and no copy.
    qvtest::writeFile(home.file(QStringLiteral("pictures/notes.png")), "not a picture");
    ASSERT_TRUE(dropFile(home.file(QStringLiteral("pictures/notes.png")), QPoint(50, 50)));
    EXPECT_EQ(page->backImage, nullptr);
    EXPECT_FALSE(QFile::exists(images() + "/notes.png"));
    // Stops the test here if there is no message, since the next line reads the first one.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains("notes.png")) << messages()[0].toStdString();

    QString const red = pictureFile(QStringLiteral("red.png"), Qt::red);
    // Takes away the folder the fixture made. The red picture lies in another folder and is still
    // there to be dropped.
    QDir(images()).removeRecursively();
    ASSERT_TRUE(dropFile(red, QPoint(50, 50)));
    EXPECT_EQ(page->backImage, nullptr);
    EXPECT_EQ(messages().last(), "Folder images is missing");
    EXPECT_FALSE(QFile::exists(images() + "/red.png"));
}

TEST_F(CanvasCommandsTest, DuplicateMakesAnIndependentCopyOffsetByTenOnTopAndSelected)
{
    auto page = designer(QStringLiteral("Display"), 320, 240);
    add(*page, QStringLiteral("Oval"), 0, 0, 5, 5);
    auto source = add(*page, QStringLiteral("Image"), 10, 20, 30, 40);
    source->name = QStringLiteral("Image1");
    source->layer = 1;
    source->backImage = std::make_shared<ravik::Picture>(QImage(4, 4, QImage::Format_RGB32));
    // Nothing has been selected yet, so this must leave the two elements as they are.
    canvas->Element_Duplicate();
    EXPECT_EQ(page->arrayElements.size(), 2u);

    canvas->selectedElementIndex = 1;
    canvas->Element_Duplicate();
    ASSERT_EQ(page->arrayElements.size(), 3u);
    auto const copy = page->arrayElements[2];
    EXPECT_NE(copy, source);
    EXPECT_EQ(canvas->selectedElementIndex, 2);
    // The place moves from (10, 20) to (20, 30), while size and layer are taken over. Being on top
    // comes from the copy's place at the end of the list and not from a higher layer number.
    EXPECT_EQ((std::vector<std::int64_t>{copy->left, copy->top, copy->width, copy->height, copy->layer}),
              (std::vector<std::int64_t>{20, 30, 30, 40, 1}));
    // The name is not made unique: source and copy are both called Image1 afterwards.
    EXPECT_EQ(copy->name, "Image1");
    ASSERT_NE(copy->backImage, nullptr);
    // The picture is copied too. A shared pointer would let a change to one element's picture show
    // in the other.
    EXPECT_NE(copy->backImage, source->backImage);
    copy->textValue = QStringLiteral("changed");
    EXPECT_EQ(source->textValue, "Text");
}

TEST_F(CanvasCommandsTest, DeleteRemovesTheSelectedElementOrElseTheBackgroundPicture)
{
    auto page = designer(QStringLiteral("Display"), 320, 240);
    page->backImage = std::make_shared<ravik::Picture>(4, 4);
    page->backImageName = QStringLiteral("bg.png");
    for (int i = 0; i < 3; ++i)
        add(*page, QStringLiteral("Oval"), 0, 0, 5, 5)->layer = i;
    canvas->selectedElementIndex = 1;
    canvas->Element_Delete();
    // The layers left are not renumbered, so a gap stays where 1 was.
    EXPECT_EQ(layers(*page), (std::vector<std::int64_t>{0, 2}));
    EXPECT_EQ(canvas->selectedElementIndex, -1);
    EXPECT_NE(page->backImage, nullptr);
    // The first delete cleared the selection, so this one falls through to the background. The
    // picture goes but its name stays on the page.
    canvas->Element_Delete();
    EXPECT_EQ(page->arrayElements.size(), 2u);
    EXPECT_EQ(page->backImage, nullptr);
    EXPECT_EQ(page->backImageName, "bg.png");
}

TEST_F(CanvasCommandsTest, LayerMovesReorderTheListAndNumberTheLayersByTheNewOrder)
{
    struct Case {
        char const* move;
        std::int64_t selected;
        QStringList order;
    };
    // The end of the list is the front. With B selected, "front" gives A, C, B; "forward" and
    // "behind" swap with one neighbour. A move past either end or without a selection keeps the
    // order.
    std::vector<Case> const cases = {
        {"front", 1, {"A", "C", "B"}}, {"back", 2, {"C", "A", "B"}},  {"forward", 0, {"B", "A", "C"}},
        {"behind", 1, {"B", "A", "C"}}, {"behind", 0, {"A", "B", "C"}}, {"forward", 2, {"A", "B", "C"}},
        {"front", -1, {"A", "B", "C"}}, {"back", -1, {"A", "B", "C"}},
    };
    for (Case const& c : cases) {
        auto page = designer(QStringLiteral("Display"), 320, 240);
        for (char const* name : {"A", "B", "C"})
            add(*page, QStringLiteral("Oval"), 0, 0, 5, 5)->name = QString::fromLatin1(name);
        // A number that no renumbering of three elements would give, so it shows whether the
        // layers were touched.
        page->arrayElements[0]->layer = 7;
        canvas->selectedElementIndex = c.selected;
        QByteArray const move(c.move);
        if (move == "front")
            canvas->Layer_Front();
        else if (move == "back")
            canvas->Layer_Back();
        else if (move == "forward")
            canvas->Layer_Forward();
        else
            canvas->Layer_Behind();
        EXPECT_EQ(names(*page), c.order) << c.move << " " << c.selected;
        // The index stays and does not follow the element: after B at 1 goes to the front, index 1
        // means C.
        EXPECT_EQ(canvas->selectedElementIndex, c.selected) << c.move;
        bool const moved = c.order != QStringList({"A", "B", "C"});
        // Any change of order renumbers the whole list as 0, 1, 2. A move that changes nothing
        // must leave even the odd 7 alone.
        std::vector<std::int64_t> const expected = moved ? std::vector<std::int64_t>{0, 1, 2}
                                                         : std::vector<std::int64_t>{7, 0, 0};
        EXPECT_EQ(layers(*page), expected) << c.move << " " << c.selected;
    }
    auto page = designer(QStringLiteral("Display"), 320, 240);
    add(*page, QStringLiteral("Oval"), 0, 0, 5, 5)->name = QStringLiteral("A");
    add(*page, QStringLiteral("Oval"), 0, 0, 5, 5)->name = QStringLiteral("B");
    // With two elements the valid places are 0 and 1, so 2 as the target and -1 as the source are
    // both refused without a change.
    canvas->Layer_Arrange(0, 2);
    canvas->Layer_Arrange(-1, 0);
    EXPECT_EQ(names(*page), QStringList({"A", "B"}));
    canvas->Layer_Arrange(1, 0);
    EXPECT_EQ(names(*page), QStringList({"B", "A"}));
}

TEST_F(CanvasCommandsTest, KeysNudgeTheSelectedElementAndWalkTheSelection)
{
    // The zoom of 2 shows that a nudge is one page unit and not one screen pixel.
    auto page = designer(QStringLiteral("Display"), 320, 240, 2);
    for (int i = 0; i < 3; ++i)
        add(*page, QStringLiteral("Oval"), 10, 10, 5, 5);
    canvas->SetFocus();
    // Nothing selected: every key is taken and does nothing.
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_TRUE(key(Qt::Key_Tab));
    EXPECT_EQ(canvas->selectedElementIndex, -1);
    EXPECT_EQ(page->arrayElements[0]->top, 10);

    canvas->selectedElementIndex = 2;
    CPageElement& last = *page->arrayElements[2];
    // Top goes 10, 9, 8 and back to 9; left goes 10, 9, 10, 11. Space and A are taken but move
    // nothing.
    for (int code : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Space,
                     Qt::Key_A})
        EXPECT_TRUE(key(code));
    EXPECT_EQ(last.top, 9);
    EXPECT_EQ(last.left, 11);
    // From the last element Tab wraps to the first, and Backtab from the first wraps to the last.
    // Qt reports Shift+Tab as Key_Backtab.
    EXPECT_TRUE(key(Qt::Key_Tab));
    EXPECT_EQ(canvas->selectedElementIndex, 0);
    EXPECT_TRUE(key(Qt::Key_Backtab, Qt::ShiftModifier));
    EXPECT_EQ(canvas->selectedElementIndex, 2);
    EXPECT_TRUE(key(Qt::Key_Backtab, Qt::ShiftModifier));
    EXPECT_EQ(canvas->selectedElementIndex, 1);
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(canvas->selectedElementIndex, -1);
    canvas->selectedElementIndex = 0;
    EXPECT_TRUE(key(Qt::Key_Enter));
    EXPECT_EQ(canvas->selectedElementIndex, -1);
    // Tab and Return tell the window nothing.
    EXPECT_TRUE(selections.empty());
}

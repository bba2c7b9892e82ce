// LED design documents: a project with layers, painted cells, sequences and
// a shared transition written and read back equal, and damaged documents
// refused with an error before any project is given out.
#include "tests/designer/leddesign/LedBuilders.h"

#include "designer/json/myJasonConverter.h"
#include "designer/leddesign/CSequence.h"
#include "designer/leddesign/CTransition.h"
#include "designer/leddesign/LedDocument.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/JSONItem.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ledtest;

namespace {

// Builds a design in which each stored part has a value that can be recognised: two layers,
// painted and saved grids, a picture, two sequences and one transition used twice. The counts and
// colours checked after reading follow from the steps here, so a change here changes those too.
std::shared_ptr<CNeoProject> paintedDesign()
{
    auto p = project(8, 32, 1);
    p->name = QStringLiteral("Banner");
    p->device = QStringLiteral("lab_esp1");
    p->driver = QStringLiteral("strip");
    p->defaultColor = rgb(0x202020);
    p->version = 3;
    p->pixSpacing = 3;
    p->arrayFrames[2]->visible = true;
    // The frame needs its second layer before layerOf can return layer 1 as front.
    p->arrayFrames[2]->Layer_Add();
    p->arrayFrames[2]->pictureFrame = std::make_shared<ravik::Picture>(3, 2);
    CLayer& back = layerOf(*p, 2, 0);
    CLayer& front = layerOf(*p, 2, 1);
    // Column c gets a cell in row c % 8 with c times 0x010203 as its colour. For c = 11 that is
    // row 3 and 0x0B1621. The largest, c = 31, gives 0x1F3E5D, so no channel runs over into the
    // next.
    back.gridPixel->brightness = 60;
    for (std::int64_t c = 0; c < 32; ++c)
        back.gridPixel->Cell(cell(c % 8, c, c, 0x010203 * std::uint32_t(c)));
    // The back layer's cell in column 31 is in row 7, so this one at row 0 covers nothing and adds
    // a 33rd pixel.
    front.gridPixel->Cell(cell(0, 31, 31, 0xFF00FF));
    front.gridPixelSaved = front.gridPixel->CloneGrid();

    p->Sequence_AddFrame(QStringLiteral("Intro"), QStringLiteral("first"));
    // The layer is hidden between the two calls, so "first" holds 32 + 1 = 33 pixels and "second"
    // only the 32 of the back layer. Using the name "Intro" again adds to that sequence instead of
    // starting another.
    front.visible = false;
    p->Sequence_AddFrame(QStringLiteral("Intro"), QStringLiteral("second"));
    p->Sequence_AddFrame(QStringLiteral("Outro"), QStringLiteral("last"));
    p->arraySequences[1]->fps = 25;

    // One object is given to both layers and refers to a frame owned by a sequence. A reader that
    // made copies would keep the values but lose these links.
    auto shared = std::make_shared<CTransition>();
    shared->transitionEffect = CTransition::transEffect::wipe;
    shared->moveTo = CTransition::move::direction4;
    shared->startRow = 1;
    shared->endColumn = 30;
    shared->frameSrc = p->arraySequences[0]->arrayFrames[0];
    back.transitionIn = shared;
    front.transitionInOut = shared;
    return p;
}

QString text(std::shared_ptr<CNeoProject> const& p)
{
    return LedDocument::Write(p)->ToString();
}

std::shared_ptr<CNeoProject> readBack(QString const& document)
{
    return LedDocument::Read(std::make_shared<ravik::JSONItem>(document));
}

// A document of the project as written without the writer's checks, as
// another program might have written it.
QString uncheckedText(std::shared_ptr<ravik::Object> const& root)
{
    // This path goes to the converter directly, so the design classes have to be registered here
    // first.
    LedDocument::RegisterClasses();
    return myJasonConverter().toJSONItem(root, QString())->ToString();
}

} // namespace

TEST(LedModelDocumentTest, ADesignIsReadBackAsItWasWritten)
{
    auto const design = paintedDesign();
    QString const written = text(design);
    EXPECT_FALSE(written.contains(QLatin1Char('\n')));
    // The two margin keys are checked letter by letter, because their spelling is part of the file
    // format.
    EXPECT_TRUE(written.contains(QStringLiteral("\"wMargain\"")));
    EXPECT_TRUE(written.contains(QStringLiteral("\"hMargain\"")));
    EXPECT_TRUE(written.contains(QStringLiteral("\"type\":\"CSequenceFrame\"")));

    std::shared_ptr<CNeoProject> const read = readBack(written);
    ASSERT_TRUE(read);
    // Equal texts do not show a field that both writes leave out, so the checks after this compare
    // single values with the ones put in.
    EXPECT_EQ(text(read), written);
    EXPECT_EQ(std::tuple(read->rowCount, read->columnCount, read->width, read->height, read->countDirection),
              std::tuple(8, 32, 724, 196, 1));
    EXPECT_EQ(read->name, "Banner");
    EXPECT_EQ(read->defaultColor, rgb(0x202020));
    EXPECT_EQ(read->gridLayout->ToString(), design->gridLayout->ToString());
    // The LED numbers turn back at the end of a row: row 0 runs from 0 to 31, and row 1 starts
    // with 32 at column 31 and ends with 63 at column 0.
    EXPECT_EQ(read->gridLayout->Cell(1, 0)->ledID, 63);

    CLayer const& back = layerOf(*read, 2, 0);
    CLayer const& front = layerOf(*read, 2, 1);
    EXPECT_EQ(back.gridPixel->brightness, 60);
    EXPECT_EQ(entries(*back.gridPixel->toHWDictionary()),
              entries(*layerOf(*design, 2, 0).gridPixel->toHWDictionary()));
    ASSERT_TRUE(back.gridPixel->Cell(3, 11));
    EXPECT_EQ(back.gridPixel->Cell(3, 11)->ledColor, rgb(0x0B1621));
    EXPECT_FALSE(front.visible);
    EXPECT_EQ(front.gridPixelSaved->ToString(), "31,");
    ASSERT_TRUE(read->arrayFrames[2]->pictureFrame);
    EXPECT_EQ(read->arrayFrames[2]->pictureFrame->Width(), 3);

    ASSERT_EQ(read->arraySequences.size(), 2u);
    EXPECT_EQ(read->arraySequences[0]->arrayFrames.size(), 2u);
    EXPECT_EQ(read->arraySequences[0]->arrayFrames[0]->gridPixel->PixelCount(), 33);
    EXPECT_EQ(read->arraySequences[0]->arrayFrames[1]->gridPixel->PixelCount(), 32);
    EXPECT_EQ(read->arraySequences[1]->fps, 25);

    // The transition is still one object, and still refers to the first
    // sequence frame.
    ASSERT_TRUE(back.transitionIn);
    // This compares pointers, so two transitions with equal values would fail.
    EXPECT_EQ(back.transitionIn, front.transitionInOut);
    EXPECT_EQ(back.transitionIn->transitionEffect, CTransition::transEffect::wipe);
    EXPECT_EQ(back.transitionIn->moveTo, CTransition::move::direction4);
    EXPECT_EQ(std::tuple(back.transitionIn->startRow, back.transitionIn->endColumn), std::tuple(1, 30));
    // The source must be the frame inside the design just read, not a separate copy of it.
    EXPECT_EQ(back.transitionIn->frameSrc, read->arraySequences[0]->arrayFrames[0]);

    // Without pictures.
    EXPECT_FALSE(LedDocument::Write(design, false)->ToString().contains(QStringLiteral("\"rgb\"")));
}

TEST(LedModelDocumentTest, DamagedDocumentsAreRefused)
{
    struct Case {
        char const* what;
        std::function<QString()> document;
    };
    // Each call builds a new design, so no damage carries over to another case. The function is
    // captured by value because the returned lambda is run long after the argument is gone.
    auto const damaged = [](std::function<void(CNeoProject&)> const& damage) {
        return [damage] {
            auto p = paintedDesign();
            damage(*p);
            return uncheckedText(p);
        };
    };
    auto const handWritten = [](char const* json) { return [json] { return QString::fromUtf8(json); }; };
    std::vector<Case> const cases = {
        {"a layout of fewer rows", damaged([](CNeoProject& p) { p.rowCount = 9; })},
        {"a layout of more columns", damaged([](CNeoProject& p) { p.columnCount = 31; })},
        {"a layout row short of a cell", damaged([](CNeoProject& p) { p.gridLayout->Remove(4, 4); })},
        {"a layout cell outside the columns",
         damaged([](CNeoProject& p) {
             // Taking one cell out and putting one in at column 40 keeps the number of cells
             // right, so only a check of the positions can refuse it.
             p.gridLayout->Remove(4, 4);
             p.gridLayout->Cell(cell(4, 40, 999));
         })},
        {"a row of numbers in a layer",
         damaged([](CNeoProject& p) { layerOf(p, 2, 0).gridPixel->Value(std::int64_t(3), std::int64_t(7)); })},
        {"a row of numbers in a sequence frame",
         damaged([](CNeoProject& p) {
             // A number is stored under row key 0, where a row of cells belongs.
             p.arraySequences[1]->arrayFrames[0]->gridPixel->Value(std::int64_t(0), std::int64_t(7));
         })},
        {"a text in a row",
         damaged([](CNeoProject& p) {
             // Row 0 of this layer already has its cell at column 31; the text goes beside it at
             // column 30, so a valid row holds one bad entry.
             auto row = CGrid::RowOf(layerOf(p, 2, 1).gridPixel->Value(std::int64_t(0)));
             row->Value(std::int64_t(30), QStringLiteral("cell"));
         })},
        {"a row key that is text",
         damaged([](CNeoProject& p) {
             layerOf(p, 2, 1).gridPixelSaved->Value(QStringLiteral("7"), std::make_shared<ravik::Dictionary>());
         })},
        {"2,000 columns",
         damaged([](CNeoProject& p) {
             // The layout is taken away too, so that the refusal comes from the column count
             // itself and not from a layout that no longer fits.
             p.columnCount = 2000;
             p.gridLayout = nullptr;
         })},
        {"a negative row count",
         damaged([](CNeoProject& p) {
             p.rowCount = -1;
             p.gridLayout = nullptr;
         })},
        {"a margin past any page", damaged([](CNeoProject& p) { p.wMargain = std::int64_t(1) << 62; })},
        {"an LED size past any page", damaged([](CNeoProject& p) { p.pixSize = -(std::int64_t(1) << 40); })},
        {"a root of another class", [] { return uncheckedText(std::make_shared<CFrame>()); }},
        {"a frame list holding a cell",
         handWritten(R"({"type":"CNeoProject","value":{"arrayFrames":[{"type":"CCell","value":{}}]}})")},
        {"an empty frame entry", handWritten(R"({"type":"CNeoProject","value":{"arrayFrames":[null]}})")},
        {"a layer list holding a number",
         handWritten(
             R"({"type":"CNeoProject","value":{"arrayFrames":[{"type":"CFrame","value":{"arrayLayers":[5]}}]}})")},
        {"a layout grid that is a cell",
         handWritten(R"({"type":"CNeoProject","value":{"gridLayout":{"type":"CCell","value":{}}}})")},
        {"a class no design has", handWritten(R"({"type":"CDictProperty","value":{}})")},
    };
    for (Case const& c : cases) {
        // The document is built outside EXPECT_THROW, so an error while preparing it is not taken
        // for a refusal by the reader.
        QString const document = c.document();
        EXPECT_THROW(readBack(document), ravik::RuntimeException) << c.what;
    }

    // What a read refuses is not written either.
    auto p = paintedDesign();
    // The layout still has 8 rows, the same mismatch as in the first case, and here the writer has
    // to notice it.
    p->rowCount = 9;
    EXPECT_THROW(LedDocument::Write(p), ravik::UnsupportedFormatException);
}

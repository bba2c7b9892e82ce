// The page designer's image library: the rows of the Images folder, its
// drag onto the canvas, and the pictures of the folder by name.

#include "designer/core/Globals.h"
#include "designer/pagedesign/canvas/CPane.h"
#include "tests/designer/pagedesign/PageDesignerFixture.h"
#include "tests/designer/pagedesign/ShownMessages.h"
#include "tests/support/qt/Screenshot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

// The file is closed, and so flushed, when out leaves scope, before the test goes on to read the
// folder. ASSERT_TRUE returns from this helper alone: a failed open marks the test as failed, but
// the test runs on.
void writeFile(QString const& path, QByteArray const& data)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    out.write(data);
}

QByteArray pictureData(int width, int height, QColor colour, char const* format = "PNG")
{
    return pictureFileData(width, height, colour, format);
}

// A small PNG padded to the size with bytes after its end, which the
// decoder ignores.
QByteArray pictureOfSize(qint64 bytes)
{
    // The encoded 4 by 4 picture has to be no longer than the size asked for, since padding can
    // lengthen the data but not shorten it.
    QByteArray data = pictureData(4, 4, Qt::red);
    data.append(QByteArray(bytes - data.size(), '\0'));
    return data;
}

} // namespace

// Each test writes files into a fresh Images folder, shows the images page to have the list
// filled, and then reads the list, the canvas or the folder itself. Files have to be written
// before showImagesPage(), because the rows are taken from the folder when the page is shown.
class ImageLibraryTest : public PageDesignerTest {
protected:
    ImageLibraryTest()
    {
        // mkpath creates Documents, Images and sub in one call. The folders exist before the
        // globals point at them and before the dashboard is initialised.
        QDir(home.path()).mkpath(QStringLiteral("Documents/Images/sub"));
        Globals::folderDocumentsQV = item(home.file(QStringLiteral("Documents")));
        Globals::folderImages = item(images());
        designer->Init_DesignerDashboard();
    }
    // The globals outlive the test, so they are cleared here to keep the next test from finding
    // this one's folders.
    ~ImageLibraryTest() override
    {
        Globals::folderImages.reset();
        Globals::folderDocumentsQV.reset();
    }

    QString images() const { return home.file(QStringLiteral("Documents/Images")); }

    // Gives one text per row: a '>' for each level of depth, the name from column 2, then the size
    // from column 1. A top-level row reads "a.png 1K"; a row at depth 1 starts with ">".
    QStringList rows() const
    {
        QStringList out;
        auto const& list = designer->BoxImages();
        for (int row = 0; row < list->RowCount(); ++row)
            out << QStringLiteral("%1%2 %3").arg(QString(list->RowDepthAt(row), QLatin1Char('>')),
                                                 list->CellTextAt(row, 2), list->CellTextAt(row, 1));
        return out;
    }
    // Gives -1 for a name that has no row, so a caller checks the result before using it as a row
    // index.
    int rowOf(QString const& name) const
    {
        for (int row = 0; row < designer->BoxImages()->RowCount(); ++row)
            if (designer->BoxImages()->CellTextAt(row, 2) == name)
                return row;
        return -1;
    }
    // Goes by way of panel 0, so that choosing panel 2 is a change even when it is already
    // showing. The tests rely on this to have the list filled again.
    void showImagesPage()
    {
        designer->PagePanel1()->SelectedPanelIndex(0);
        designer->PagePanel1()->SelectedPanelIndex(2);
    }
};

TEST_F(ImageLibraryTest, ListsThePicturesOfTheFolderWithTheirSizesAndExpandsSubFolders)
{
    // The sizes pin the unit and the rounding: 999 bytes show as 1K, 12600 as 13K and 1000000 as
    // 1000K. Units of 1024 would make the last one about 977K.
    writeFile(images() + "/a.png", pictureOfSize(999));
    // leftJustified only pads here, so the encoded JPEG has to be shorter than 12600 bytes for the
    // size to come out exactly.
    writeFile(images() + "/b.jpg", pictureData(300, 200, Qt::blue, "JPEG").leftJustified(12600, '\0'));
    writeFile(images() + "/big.png", pictureOfSize(1000000));
    writeFile(images() + "/notes.txt", "not a picture");
    // Forty bytes keep the PNG signature and header (33 bytes) but no complete pixel data, so
    // neither the extension nor the start of the file gives the damage away.
    writeFile(images() + "/damaged.png", pictureData(8, 8, Qt::green).left(40));
    writeFile(images() + "/.hidden.png", pictureData(8, 8, Qt::green));
    writeFile(images() + "/sub/inner.png", pictureOfSize(2500));

    showImagesPage();
    QStringList shown = rows();
    // Sorted because the order of the rows is not part of this check.
    shown.sort();
    // The sub-folder's size text is read from the list itself, so for that row just the name and
    // the depth are checked.
    EXPECT_EQ(shown, (QStringList{"a.png 1K", "b.jpg 13K", "big.png 1000K",
                                  "sub " + designer->BoxImages()->CellTextAt(rowOf("sub"), 1)}));
    int const sub = rowOf("sub");
    ASSERT_GE(sub, 0);
    EXPECT_TRUE(designer->BoxImages()->RowImageAt(sub) != nullptr);
    EXPECT_TRUE(designer->BoxImages()->RowImageAt(rowOf("b.jpg")) != nullptr);
    // The picture is 300 wide, so the row has to show a scaled-down image.
    EXPECT_LE(designer->BoxImages()->RowImageAt(rowOf("b.jpg"))->Width(), 100);
    qvtest::screenshot(designer->widget(), QStringLiteral("image-library"));

    // Expanding puts the one child directly below its folder, which takes the list from 4 rows to
    // 5.
    designer->BoxImages()->RowExpandedAt(sub, true);
    EXPECT_EQ(designer->BoxImages()->CellTextAt(sub + 1, 2), QStringLiteral("inner.png"));
    EXPECT_EQ(designer->BoxImages()->RowDepthAt(sub + 1), 1);
    EXPECT_EQ(designer->BoxImages()->RowCount(), 5);

    // Shown again: the top level only, the sub-folder collapsed.
    showImagesPage();
    EXPECT_EQ(designer->BoxImages()->RowCount(), 4);

    // A missing folder leaves the rows as they are.
    QDir(images()).removeRecursively();
    showImagesPage();
    EXPECT_EQ(designer->BoxImages()->RowCount(), 4);
}

TEST_F(ImageLibraryTest, ADraggedRowBecomesThePagesBackgroundByName)
{
    writeFile(images() + "/logo.png", pictureData(40, 30, Qt::red));
    showImagesPage();
    int const row = rowOf("logo.png");
    ASSERT_GE(row, 0);
    // The drag events hold a plain pointer to the data, so it is kept alive here until both have
    // been delivered.
    std::unique_ptr<QMimeData> const data = designer->BoxImages()->rowMimeData(row);
    ASSERT_TRUE(data);
    QWidget* target = designer->Pane()->widget();
    QPoint const at(20, 20);
    // A drop follows an accepted enter, as in a real drag, so the enter is sent and checked first.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    ASSERT_TRUE(designer->Pane()->presentPage);
    EXPECT_EQ(designer->Pane()->presentPage->backImageName, QStringLiteral("logo.png"));
    ASSERT_TRUE(designer->Pane()->presentPage->backImage);
    // 40 is the width of logo.png, so the picture itself was loaded and not just its name noted.
    EXPECT_EQ(designer->Pane()->presentPage->backImage->Width(), 40);
}

TEST_F(ImageLibraryTest, PicturesAreOpenedAndSavedOnlyUnderPlainNamesInsideTheFolder)
{
    writeFile(images() + "/there.png", pictureData(10, 10, Qt::red));
    // Exists outside the folder, so that "../x.png" is turned down for its path and not because
    // the file is missing.
    writeFile(home.file("Documents/x.png"), pictureData(10, 10, Qt::red));
    QImage filled(6, 5, QImage::Format_RGB32);
    filled.fill(Qt::blue);
    auto const blue = std::make_shared<ravik::Picture>(filled);

    struct Case {
        char const* name;
        bool opens;
    };
    // "sub" does exist in the folder, as a directory: being there is not enough for a name to
    // open.
    for (Case const c : {Case{"there.png", true}, Case{"missing.png", false}, Case{"../x.png", false},
                         Case{"sub/a.png", false}, Case{"", false}, Case{".", false}, Case{"..", false},
                         Case{"sub", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(designer->ImageOpen(QString::fromLatin1(c.name)) != nullptr, c.opens);
    }

    // Reads the bytes and closes the file again before any save, for the comparison below.
    QByteArray const before = [&] {
        QFile in(images() + "/there.png");
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }();
    for (char const* refused : {"../y.png", "sub/b.png", "", ".", ".."})
        designer->ImageSave(QString::fromLatin1(refused), blue);
    // This name is taken: the existing file has to stay byte for byte as it was. The next name is
    // free and gets written.
    designer->ImageSave(QStringLiteral("there.png"), blue);
    designer->ImageSave(QStringLiteral("photo.jpg"), blue);

    EXPECT_FALSE(QFile::exists(home.file("Documents/y.png")));
    EXPECT_FALSE(QFile::exists(images() + "/sub/b.png"));
    QFile there(images() + "/there.png");
    ASSERT_TRUE(there.open(QIODevice::ReadOnly));
    EXPECT_EQ(there.readAll(), before);
    QFile photo(images() + "/photo.jpg");
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    // The data is PNG whatever the extension says, and it opens again under the .jpg name.
    EXPECT_TRUE(photo.readAll().startsWith("\x89PNG"));
    std::shared_ptr<ravik::Picture> const back = designer->ImageOpen(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width(), 6);
    // PNG keeps colours exactly, so no tolerance is needed.
    EXPECT_EQ(back->image().pixelColor(2, 2), QColor(0, 0, 255));
    // Nothing but the two pictures and the sub-folder: no temporary file
    // stays behind.
    EXPECT_EQ(QDir(images()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"photo.jpg", "sub", "there.png"}));
}

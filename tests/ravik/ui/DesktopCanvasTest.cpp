/*
 * Checks which drags a canvas accepts and what its drop handler receives, and that a drag item
 * survives the way through Qt's mime data. The fixture sends a drag-enter event and, if that is
 * accepted, a drop event straight to the canvas's widget; the handler keeps the items in a list
 * that the tests read afterwards. Accepted types add up on the canvas during a test, so the order
 * of registrations and drops matters. The last test needs no canvas: it converts items directly.
 */
#include "ravik/core/FileType.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/DragItem.h"
#include "ravik/ui/Picture.h"

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "tests/support/qt/QtTest.h"

using namespace ravik;

namespace {

// Extensions go in as one string separated by semicolons. The tests pass them with and without a
// leading dot and in either case, as in "pix" and ".png;.PNG".
FileType typeOf(char const* name, char const* extensions)
{
    FileType type;
    type.Name = QLatin1String(name);
    type.Extensions = QLatin1String(extensions);
    return type;
}

} // namespace

class CanvasDropTest : public qvtest::QtTest {
protected:
    CanvasDropTest()
    {
        window = DesktopWindow::Implicit<DesktopWindow>();
        canvas = window->NewControl<DesktopCanvas>("Canvas", 0, 0, 200, 200);
        // Stores a copy, so the item can be examined after the drop has returned.
        canvas->DropObject.AddHandler([this](DesktopCanvas&, DragItem& item, DragItem::Types) { dropped.push_back(item); });
    }

    // Drags the data over the canvas and drops it; false when refused.
    bool drop(QMimeData& data)
    {
        QPoint const at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers synchronously, so the widget's answer can be read from the event on
        // the next line. A refused enter ends the drag, and no drop follows it.
        QApplication::sendEvent(canvas->widget(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas->widget(), &event);
        return event.isAccepted();
    }
    // A path containing "://" is kept as the address it is; others become local file URLs. The
    // returned data must outlive the drop: as a temporary in the call's argument it lasts until
    // the whole expression ends.
    static std::unique_ptr<QMimeData> files(QStringList const& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (QString const& path : paths)
            urls.append(path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }

    std::shared_ptr<DesktopWindow> window;
    std::shared_ptr<DesktopCanvas> canvas;
    std::vector<DragItem> dropped;
};

TEST_F(CanvasDropTest, FilesOfAcceptedTypesAndPicturesAreTakenAsTheFirstItemDecides)
{
    // Nothing is registered yet, so even a file that is taken further down is refused here.
    EXPECT_FALSE(drop(*files({"/tmp/a.png"})));
    canvas->AcceptFileDrop(typeOf("test/pix", "pix") + typeOf("test/png", ".png;.PNG"));
    struct Case {
        QStringList paths;
        bool taken;
    } const cases[] = {
        {{"/tmp/a.png"}, true},
        {{"/tmp/B.PIX"}, true},
        {{"/tmp/c.gif", "/tmp/a.png"}, false},
        {{"/tmp/a.png", "/tmp/c.gif"}, true},
        {{"https://example.invalid/a.png"}, false},
        {{"/tmp/noextension"}, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(drop(*files(c.paths)), c.taken) << c.paths.join(',').toStdString();
    // The taken cases are a.png, B.PIX and the pair that starts with a.png. That pair is the last
    // entry and keeps both its files, although c.gif is of no accepted type.
    ASSERT_EQ(dropped.size(), 3u);
    EXPECT_EQ(dropped[2].FolderItem()->NativePath(), "/tmp/a.png");
    EXPECT_EQ(dropped[2].Files().size(), 2u);
    EXPECT_FALSE(dropped[2].PictureAvailable());

    QMimeData picture;
    picture.setImageData(QImage(7, 5, QImage::Format_RGB32));
    // File types registered earlier do not let a picture in; it needs its own registration.
    EXPECT_FALSE(drop(picture));
    canvas->AcceptPictureDrop();
    EXPECT_TRUE(drop(picture));
    ASSERT_EQ(dropped.size(), 4u);
    ASSERT_TRUE(dropped[3].PictureAvailable());
    EXPECT_EQ(dropped[3].Picture()->Width(), 7);
    EXPECT_FALSE(dropped[3].FolderItemAvailable());
}

TEST(DragItemData, FilesAndPicturesTravelThroughTheQtForm)
{
    DragItem item;
    item.AddFolderItem(std::make_shared<FolderItem>(QStringLiteral("/tmp/one.pix")));
    item.AddFolderItem(std::make_shared<FolderItem>(QStringLiteral("/tmp/two.png")));
    item.Picture(std::make_shared<Picture>(3, 2));
    std::unique_ptr<QMimeData> const data = item.toMimeData();
    DragItem const back = DragItem::fromMimeData(*data);
    ASSERT_EQ(back.Files().size(), 2u);
    EXPECT_EQ(back.FolderItem()->NativePath(), "/tmp/one.pix");
    EXPECT_FALSE(back.OtherItemFirst());
    ASSERT_TRUE(back.PictureAvailable());
    EXPECT_EQ(back.Picture()->Height(), 2);

    // An address of elsewhere first: the drag's first item is no file.
    QMimeData remote;
    // Two addresses go in but one file comes out, since the remote one is noted only through
    // OtherItemFirst.
    remote.setUrls({QUrl(QStringLiteral("https://example.invalid/x.png")), QUrl::fromLocalFile("/tmp/y.png")});
    DragItem const mixed = DragItem::fromMimeData(remote);
    EXPECT_TRUE(mixed.OtherItemFirst());
    EXPECT_EQ(mixed.Files().size(), 1u);
}

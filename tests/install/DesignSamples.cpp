// Writes one document of each kind the desktop hands to the application,
// made by the application's own writers, into a folder: the install test
// checks the desktop's file types against what the application writes.
//
// usage: qv_design_samples <folder>

#include "designer/core/PictureBlob.h"
#include "designer/json/myJasonConverter.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/LedDocument.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "ravik/core/JSONItem.h"
#include "ravik/ui/Picture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {

// A design document: one line of compact JSON.
bool writeDesign(QDir const& folder, QString const& name, std::shared_ptr<ravik::JSONItem> const& json)
{
    QFile file(folder.filePath(name));
    // write gives -1 on failure, so only a positive count is a success, and it is not called at
    // all if the file did not open. The file is closed when it goes out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(json->ToString().toUtf8() + '\n') > 0;
}

// The page documents differ only in designerType; everything else in them is the same.
std::shared_ptr<CPageProject> pageDesign(QString const& designerType)
{
    auto project = std::make_shared<CPageProject>();
    project->designerType = designerType;
    project->appName = QStringLiteral("Greenhouse");
    project->width = 320;
    project->height = 240;
    auto page = std::make_shared<CPage>();
    page->name = QStringLiteral("Start");
    project->pages.push_back(page);
    return project;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt takes its own options out of argc and argv here, so the count is checked only afterwards.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_design_samples <folder>\n");
        return 2;
    }
    QDir const folder(QString::fromLocal8Bit(argv[1]));
    bool written = true;
    // In each round the new document is written first and the earlier result joined second. The
    // other way round, one failure would stop the documents after it from being written.
    for (auto const& [name, type] : {std::pair{"hall.dash", "Dashboard"}, std::pair{"screen.disp", "Display"},
                                     std::pair{"remote.mobi", "Mobile"}})
        written = writeDesign(folder, QString::fromLatin1(name),
                              myJasonConverter().toJSONItem(pageDesign(QString::fromLatin1(type)), QString()))
            && written;

    LedDocument::RegisterClasses();
    auto strip = std::make_shared<CNeoProject>();
    strip->Init(8, 32);
    written = writeDesign(folder, QStringLiteral("strip.picx"), LedDocument::Write(strip)) && written;

    QImage lamp(4, 2, QImage::Format_RGB32);
    lamp.fill(QColor(250, 200, 40));
    QFile pix(folder.filePath(QStringLiteral("lamp.pix")));
    QByteArray const blob = Globals::Image_ToRGB565(std::make_shared<ravik::Picture>(lamp), 320, 240, false);
    // An empty blob is caught before the file is opened, so no empty picture file is created, and
    // a partial write counts as a failure.
    written = !blob.isEmpty() && pix.open(QIODevice::WriteOnly) && pix.write(blob) == blob.size() && written;

    if (!written)
        std::fprintf(stderr, "cannot write the documents into %s\n", argv[1]);
    // Exit code 1 means that at least one document was not written, and 2 a wrong call.
    return written ? 0 : 1;
}

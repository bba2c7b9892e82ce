// The page designer's image library beside plain Qt, in one run: listing an
// Images folder of 500 pictures of 1024 x 768 (BoxImages_Show: each file
// read, decoded and made a thumbnail row), beside decoding the same files
// with QImageReader. Prints the medians, their ratio and its goal.

#include "bench/SideBySide.h"
#include "designer/core/FileTypes.h"
#include "designer/core/Globals.h"
#include "designer/pagedesign/model/PageModel.h"
#include "designer/pagedesign/winDesignerDisplay.h"
#include "designer/prefs/CPrefs.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopApplication.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// Both sides must reach this count in every round, or the run ends with status 1.
constexpr int Pictures = 500;
constexpr int Rounds = 3;
constexpr double Goal = 1.5;

// Makes a gradient that depends on the seed: red follows x, green follows y and blue mixes both,
// each kept to 0..255 by the mask. With seed 1, the pixel at x = 255, y = 0 gets red 256 & 255 =
// 0, green 3 and blue 255 >> 2 = 63.
QImage picture(int seed)
{
    QImage image(1024, 768, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Format_RGB32 keeps each pixel in 32 bits, which is what lets a row be written as QRgb
        // values.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x + seed) & 255, (y + seed * 3) & 255, ((x ^ y) >> 2) & 255);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is made, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ravik::DesktopApplication application(argc, argv);
    RegisterPageModel();
    FTImages::Init();
    QTemporaryDir dir;
    QString const images = dir.filePath(QStringLiteral("Images"));
    QDir().mkpath(images);
    // Sixteen different pictures repeat through the folder: picture000.png and picture016.png both
    // have seed 0.
    for (int i = 0; i < Pictures; ++i)
        picture(i % 16).save(images + QStringLiteral("/picture%1.png").arg(i, 3, 10, QLatin1Char('0')), "PNG");

    auto prefs = std::make_shared<CPrefs>(std::make_shared<ravik::FolderItem>(dir.filePath(QStringLiteral("p.prefs"))),
                                          false, QString());
    prefs->Run();
    Globals::Prefs = prefs;
    Globals::folderImages = std::make_shared<ravik::FolderItem>(images);
    auto designer = ravik::DesktopWindow::Implicit<winDesignerDisplay>();
    designer->Init_DesignerDashboard();

    std::vector<double> ours, anchor;
    // Each round times both sides in turn, so a slow spell of the machine is likelier to touch
    // both.
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        designer->BoxImages_Show(Globals::folderImages);
        ours.push_back(qvbench::millis(timer));
        // Checked after the time is taken. As the count must be the same in each round, a repeated
        // listing has to replace the rows, not add to them.
        if (designer->BoxImages()->RowCount() != Pictures) {
            std::fprintf(stderr, "the library listed %d of %d pictures\n", designer->BoxImages()->RowCount(), Pictures);
            return 1;
        }

        // The plain side's time includes listing the directory.
        timer.restart();
        int decoded = 0;
        for (QString const& name : QDir(images).entryList(QDir::Files)) {
            QImageReader reader(images + QLatin1Char('/') + name);
            // A failed read gives a null image, which is not counted.
            decoded += reader.read().isNull() ? 0 : 1;
        }
        anchor.push_back(qvbench::millis(timer));
        if (decoded != Pictures) {
            std::fprintf(stderr, "the plain side decoded %d of %d pictures\n", decoded, Pictures);
            return 1;
        }
    }
    std::printf("Images folder: %d PNG pictures of 1024 x 768\n", Pictures);
    qvbench::printHead("image library", "QImageReader");
    // The ratio does not affect the exit status.
    qvbench::report("list the folder (read, decode, thumbnail, row)", qvbench::median(ours), qvbench::median(anchor),
                    Goal);
    designer->Close();
    // The globals outlive main's locals, so their references are dropped while the application
    // still exists.
    Globals::folderImages.reset();
    Globals::Prefs.reset();
    return 0;
}

// Page design files beside plain Qt, in one run: a design of 20 pages of
// 200 elements with 10 embedded 1024 x 768 pictures, opened and saved as
// the page designer does (DesignFile::Read, DesignFile::Write), beside
// reading the file, parsing its text with the same JSON library and
// decoding the pictures with QImage (open), and beside writing the same
// text and encoding the pictures as PNG (save). Prints the medians, their
// ratio and its goal.

#include "bench/SideBySide.h"
#include "designer/pagedesign/DesignFile.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/model/PageModel.h"
#include "ravik/core/JSONItem.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int Pages = 20;
constexpr int Elements = 200;
// Must lie between 1 and Pages: design() puts one picture on each of the pages 0 to 9 and none on
// 10 to 19, and the read-back check in main looks for one on page 0.
constexpr int Pictures = 10;
constexpr int Rounds = 5;
constexpr double Goal = 2.0;

// A picture PNG cannot shrink to nothing: gradients with a pattern.
QImage picture(int seed)
{
    QImage image(1024, 768, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // The cast holds because Format_RGB32 stores each pixel as one 32-bit QRgb.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The masks wrap each channel into 0..255, and the seed shifts all three so that the
        // pictures differ. With seed 1, the pixel at x = 10, y = 5 gets red 10 + 17 = 27, green 15
        // + 1 = 16 and blue (10 ^ 5) + 5 = 20; at x = 250 red wraps from 267 to 11.
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x + seed * 17) & 255, (y * 3 + seed) & 255, ((x ^ y) + seed * 5) & 255);
    }
    return image;
}

// Needs at least Pictures images, since page p takes images[p] without a bounds check.
std::shared_ptr<CPageProject> design(std::vector<QImage> const& images)
{
    auto project = std::make_shared<CPageProject>();
    project->designerType = QStringLiteral("Dashboard");
    project->width = project->widthScreen = 1024;
    project->height = project->heightScreen = 768;
    for (int p = 0; p < Pages; ++p) {
        auto page = std::make_shared<CPage>();
        page->name = QStringLiteral("Page %1").arg(p);
        if (p < Pictures)
            page->backImage = std::make_shared<ravik::Picture>(images[size_t(p)]);
        for (int e = 0; e < Elements; ++e) {
            auto element = std::make_shared<CPageElement>();
            element->type = e % 2 ? QStringLiteral("Rectangle") : QStringLiteral("Text");
            element->name = QStringLiteral("element%1_%2").arg(p).arg(e);
            // The elements step diagonally and overlap; the last one, at 597, 398 and 40 x 20 in
            // size, still ends inside the 1024 x 768 page.
            element->left = e * 3;
            element->top = e * 2;
            element->width = 40;
            element->height = 20;
            page->arrayElements.push_back(element);
        }
        project->pages.push_back(page);
    }
    return project;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object exists, because Qt chooses its platform plugin while
    // constructing it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ravik::DesktopApplication application(argc, argv);
    RegisterPageModel();
    QTemporaryDir dir;
    QString const path = dir.filePath(QStringLiteral("hall.dash"));
    QString const plainPath = dir.filePath(QStringLiteral("plain.dash"));

    std::vector<QImage> images;
    for (int i = 0; i < Pictures; ++i)
        images.push_back(picture(i));
    std::shared_ptr<CPageProject> const project = design(images);
    // This untimed write puts the file in place, so the timed writes of all rounds, the first
    // included, meet an existing one.
    DesignFile::Write(path, project);
    // Built once outside the clock: the plain save pays for writing the text, not for producing
    // it.
    QByteArray const text = DesignFile::Text(project).toUtf8() + '\n';

    std::vector<QByteArray> pngs;
    std::vector<double> saveOurs, saveAnchor, openOurs, openAnchor;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        DesignFile::Write(path, project);
        saveOurs.push_back(qvbench::millis(timer));

        timer.restart();
        // Without this the second round would decode 20 pictures and fail the check against
        // Pictures. The PNGs made here also serve the plain open further down the same round.
        pngs.clear();
        for (QImage const& image : images) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            pngs.push_back(png);
        }
        QFile plain(plainPath);
        plain.open(QIODevice::WriteOnly | QIODevice::Truncate);
        plain.write(text);
        // Closing flushes QFile's buffer, so that cost falls inside the measured time.
        plain.close();
        saveAnchor.push_back(qvbench::millis(timer));

        timer.restart();
        std::shared_ptr<CPageProject> const read = DesignFile::Read(path);
        openOurs.push_back(qvbench::millis(timer));
        // Tested after the clock is read, and in this order: the null and page count tests guard
        // the access to pages[0].
        if (!read || read->pages.size() != size_t(Pages) || !read->pages[0]->backImage) {
            std::fprintf(stderr, "the design did not read back whole\n");
            return 1;
        }

        timer.restart();
        // Reads the file DesignFile::Write made, not the plain copy, so both opens start from the
        // same bytes.
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        QString const read_text = QString::fromUtf8(in.readAll());
        ravik::JSONItem const parsed(read_text.trimmed());
        int decoded = 0;
        // A picture that fails to decode gives a null image and is not counted.
        for (QByteArray const& png : pngs)
            decoded += QImage::fromData(png, "PNG").isNull() ? 0 : 1;
        openAnchor.push_back(qvbench::millis(timer));
        if (decoded != Pictures || parsed.Keys().isEmpty()) {
            std::fprintf(stderr, "the plain side did not read the pictures\n");
            return 1;
        }
    }
    std::printf("design: %d pages x %d elements, %d pictures 1024 x 768, %lld bytes\n", Pages, Elements, Pictures,
                static_cast<long long>(text.size()));
    qvbench::printHead("design file", "plain Qt");
    qvbench::report("save (write whole, sync, rename)", qvbench::median(saveOurs), qvbench::median(saveAnchor), Goal);
    qvbench::report("open (read, check, rebuild)", qvbench::median(openOurs), qvbench::median(openAnchor), Goal);
    // Missing the goal leaves the exit code at 0; only a failed read-back or decode returns 1.
    return 0;
}

// A page designer killed in the middle of saving a large design: the file
// opens every time, holding the old or the new design whole.

#include "designer/pagedesign/DesignFile.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/model/PageModel.h"
#include "ravik/ui/Picture.h"
#include "tests/support/KilledChild.h"
#include "tests/support/qt/QtTest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace {

char const* const SaverFlag = "--design-saver=";
constexpr int KillRounds = 30;

// A design large enough that a save takes a while: a noisy page picture
// and many elements.
std::shared_ptr<CPageProject> largeDesign()
{
    auto project = std::make_shared<CPageProject>();
    project->designerType = QStringLiteral("Display");
    project->width = project->widthScreen = 800;
    project->height = project->heightScreen = 600;
    auto page = std::make_shared<CPage>();
    page->name = QStringLiteral("Main");
    QImage image(800, 600, QImage::Format_RGB32);
    std::mt19937 noise(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, noise());
    page->backImage = std::make_shared<ravik::Picture>(image);
    project->pages.push_back(page);
    return project;
}

// The child: continues the design in the file, one element and one
// version more with every save, and reports once it has saved.
[[noreturn]] void runSaver(qvtest::ChildRole const& role)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
        qvtest::qtApp();
        RegisterPageModel();
        std::shared_ptr<CPageProject> design =
            QFile::exists(role.argument) ? DesignFile::Read(role.argument) : largeDesign();
        bool reported = false;
        for (;;) {
            auto element = std::make_shared<CPageElement>();
            element->type = QStringLiteral("Rectangle");
            element->name = QStringLiteral("r%1").arg(design->version);
            design->pages[0]->arrayElements.push_back(element);
            design->version += 1;
            DesignFile::Write(role.argument, design);
            if (!reported && !qvtest::reportReady(role))
                ::_exit(3);
            reported = true;
        }
    } catch (DesignFile::Failure const& failure) {
        std::fprintf(stderr, "the saver failed: %s\n", failure.message.toLocal8Bit().constData());
    } catch (std::exception const& e) {
        std::fprintf(stderr, "the saver failed: %s\n", e.what());
    }
    ::_exit(2);
}

class SaverRole : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (std::optional<qvtest::ChildRole> const role = qvtest::startedInRole(SaverFlag))
            runSaver(*role);
    }
};

[[maybe_unused]] ::testing::Environment* const saverRole = ::testing::AddGlobalTestEnvironment(new SaverRole);

} // namespace

TEST(PageDesignKillTest, ASaverKilledAtAnyMomentLeavesADesignThatOpensWhole)
{
    qvtest::qtApp();
    RegisterPageModel();
    QTemporaryDir dir;
    QString const path = dir.filePath(QStringLiteral("large.disp"));
    QString const log = dir.filePath(QStringLiteral("saver.log"));
    unsigned const seed = std::random_device()();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 60000);

    std::int64_t previous = 0;
    for (int round = 0; round < KillRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        qvtest::KilledChild saver(SaverFlag, path, log);
        bool const saved = saver.waitUntilReady();
        if (saved)
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        int const status = saver.kill();
        QFile logFile(log);
        logFile.open(QIODevice::ReadOnly);
        ASSERT_TRUE(saved && qvtest::KilledChild::killedBySignal(status)) << "the saver ended on its own:\n"
                                                                         << logFile.readAll().toStdString();

        std::shared_ptr<CPageProject> design;
        ASSERT_NO_THROW(design = DesignFile::Read(path));
        // Whole: every save added one element with one version.
        ASSERT_EQ(std::int64_t(design->pages.at(0)->arrayElements.size()), design->version);
        ASSERT_NE(design->pages[0]->backImage, nullptr);
        ASSERT_GT(design->version, previous);
        previous = design->version;
    }
    // What a killed save leaves beside the file is at most the one part file.
    QStringList const left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    for (QString const& name : left)
        EXPECT_TRUE(name == "large.disp" || name == "saver.log" || name == ".large.disp.saving") << name.toStdString();
}

// A writer killed at any moment leaves its recovery file whole: a child
// process (this test executable run again with the writer's flag) grows a
// document and rewrites its recovery file after every step, and is killed
// with SIGKILL at a random moment; the file must then read back as one of
// the states the child wrote.
#include "designer/codeeditor/CEditData.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/FolderItem.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/support/KilledChild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace {

char const* const WriterFlag = "--recovery-writer=";
constexpr int KillRounds = 60;
constexpr int CompletionNames = 40;
QString const GrowingKey = QStringLiteral("growing");

// Line k of the growing document.
QString grownLine(std::int64_t k)
{
    return QStringLiteral("line %1 ").arg(k) + QString(60, QChar(char16_t(u'a' + k % 26)));
}

QString completionName(std::int64_t k)
{
    return QStringLiteral("name%1").arg(k % CompletionNames);
}

// Step k: line k is added at the end, the completion dictionary notes k,
// and the recording writes the recovery file.
void grow(CEditData& document, std::int64_t k)
{
    document.EditLine = document.CurrentText.size() - 1;
    document.EditPosition = document.CurrentText.at(document.EditLine).size();
    document.insertText(k == 0 ? grownLine(0) : QLatin1Char('\n') + grownLine(k));
    document.AutoDict->Value(completionName(k), QString::number(k));
    document.updateHistory(200);
}

// The state the child left after step k, as read back from the file.
void expectWrittenState(CEditData const& document, std::int64_t k)
{
    ASSERT_EQ(document.path, GrowingKey);
    QStringList expected;
    for (std::int64_t i = 0; i <= k; ++i)
        expected << grownLine(i);
    ASSERT_EQ(editstate::linesOf(document.CurrentText), expected);
    // Snapshots: the states after the steps up to k (the empty text before
    // step 0), the last 200 of them.
    std::int64_t const count = std::min<std::int64_t>(k + 2, 200);
    ASSERT_EQ(std::int64_t(document.History.size()), count);
    ASSERT_EQ(document.HistoryPosition, count);
    QString const full = expected.join(QLatin1Char('\n'));
    for (std::int64_t i = 0; i < count; ++i) {
        std::int64_t const step = k - (count - 1 - i);
        QStringList const lines = expected.mid(0, step + 1);
        ASSERT_EQ(document.History[std::size_t(i)].joined(), lines.join(QLatin1Char('\n'))) << "snapshot " << i;
    }
    ASSERT_EQ(document.AutoDict->KeyCount(), std::min<std::int64_t>(k + 1, CompletionNames));
    for (std::int64_t i = std::max<std::int64_t>(0, k + 1 - CompletionNames); i <= k; ++i)
        ASSERT_EQ(document.AutoDict->Value(completionName(i)).StringValue(), QString::number(i));
}

// The child: continues the document found in the file, reports once it has
// written, and goes on growing until it is killed.
[[noreturn]] void runGrowingWriter(qvtest::ChildRole const& role)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
        auto const item = std::make_shared<ravik::FolderItem>(role.argument);
        std::shared_ptr<CEditData> document =
            item->Exists() ? CEditData::fromTempFile(item) : std::make_shared<CEditData>();
        document->path = GrowingKey;
        document->tmpFolder = item;
        std::int64_t k = document->getText().isEmpty() ? 0 : document->CurrentText.size();
        grow(*document, k++);
        if (!qvtest::reportReady(role))
            ::_exit(3);
        for (;;)
            grow(*document, k++);
    } catch (std::exception const& e) {
        std::fprintf(stderr, "the writer failed: %s\n", e.what());
    }
    ::_exit(2);
}

// The executable started with --recovery-writer=<descriptor>:<file> is the
// writer; it takes that role before any test runs.
class GrowingWriterRole : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (std::optional<qvtest::ChildRole> const role = qvtest::startedInRole(WriterFlag))
            runGrowingWriter(*role);
    }
};

[[maybe_unused]] ::testing::Environment* const growingWriterRole =
    ::testing::AddGlobalTestEnvironment(new GrowingWriterRole);

TEST(RecoveryKillTest, AWriterKilledAtAnyMomentLeavesOneWholeWrittenState)
{
    QTemporaryDir dir;
    QString const path = dir.filePath(QStringLiteral("growing.tmp"));
    QString const log = dir.filePath(QStringLiteral("writer.log"));
    unsigned const seed = std::random_device()();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 40000);

    std::int64_t previous = -1;
    for (int round = 0; round < KillRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        qvtest::KilledChild writer(WriterFlag, path, log);
        bool const written = writer.waitUntilReady();
        if (written)
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        int const status = writer.kill();
        QFile logFile(log);
        logFile.open(QIODevice::ReadOnly);
        ASSERT_TRUE(written && qvtest::KilledChild::killedBySignal(status))
            << "the writer ended on its own:\n"
            << logFile.readAll().toStdString();

        std::shared_ptr<CEditData> document;
        ASSERT_NO_THROW(document = CEditData::fromTempFile(std::make_shared<ravik::FolderItem>(path)));
        std::int64_t const k = document->CurrentText.size() - 1;
        // Every round writes at least once before it can be killed.
        ASSERT_GT(k, previous);
        expectWrittenState(*document, k);
        if (testing::Test::HasFatalFailure())
            return;
        previous = k;

        // What a killed write leaves behind is never taken for a document.
        for (QString const& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(name == "growing.tmp" || !name.endsWith(".tmp", Qt::CaseInsensitive)) << name.toStdString();
    }
}

} // namespace

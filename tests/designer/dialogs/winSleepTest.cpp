/*
 * Checks the dialog that turns days, hours, minutes and seconds into one number of milliseconds,
 * handed back as text in Globals_lib::dState. sleepFor() queues the typing user, runs the dialog
 * modally and returns that text.
 */
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winSleep.h"
#include "ravik/ui/Dialogs.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QDir>

using namespace ravik;

class winSleepTest : public qvtest::QtTest {};

namespace {

// Runs the dialog modally with a user who types the four fields and presses
// OK, or closes the window when ok is false.
QString sleepFor(QStringList const& fields, bool ok = true, QString const& shot = {})
{
    Dialogs::QueueWindowAnswer([&](DesktopWindow& w) {
        auto& dialog = static_cast<winSleep&>(w);
        EXPECT_EQ(dialog.fldDay()->Text(), "0"); // every use starts at 0
        dialog.fldDay()->Text(fields[0]);
        dialog.fldHour()->Text(fields[1]);
        dialog.fldMinute()->Text(fields[2]);
        dialog.fldSecond()->Text(fields[3]);
        if (!shot.isEmpty()) {
            QDir().mkpath(qvtest::screenshotFolder() + "/prefs");
            qvtest::screenshot(dialog.widget(), shot);
        }
        if (ok)
            dialog.btnOK()->Press();
        else
            dialog.Close();
    });
    // A marker that no run may return, so both OK and closing have to overwrite it.
    Globals_lib::dState = "earlier";
    DesktopWindow::Implicit<winSleep>()->ShowModal();
    return Globals_lib::dState;
}

} // namespace

TEST_F(winSleepTest, OkAnswersTheTotalInMilliseconds)
{
    // Only leading digits count: "1.9" gives 1, "5h" gives 5, and "-3", "abc", " 7" and an empty
    // field give 0. Large parts aren't capped at 24 or 60. For 1, 2, 3, 4 the sum is 86400 + 7200
    // + 180 + 4 = 93784 seconds, answered as 93784000.
    struct Case {
        QStringList fields;
        qint64 seconds;
    } const cases[] = {
        {{"0", "0", "0", "0"}, 0},
        {{"1", "2", "3", "4"}, 86400 + 2 * 3600 + 3 * 60 + 4},
        {{"9", "24", "60", "60"}, 9 * 86400 + 24 * 3600 + 60 * 60 + 60},
        {{"30", "0", "90", "0"}, 30 * 86400 + 90 * 60},
        {{"0", "-3", "2.75", "abc"}, 2 * 60},
        {{"1.9", "5h", "", " 7"}, 86400 + 5 * 3600},
    };
    for (Case const& c : cases)
        EXPECT_EQ(sleepFor(c.fields), QString::number(c.seconds * 1000)) << c.fields.join(",").toStdString();
}

TEST_F(winSleepTest, ClosingWithoutOkAnswersNothing)
{
    EXPECT_EQ(sleepFor({"1", "1", "1", "1"}, false, "prefs/winSleep"), "");
}

TEST_F(winSleepTest, HugeNumbersDoNotOverflowTheTotal)
{
    // Twenty digits are more than a 64-bit integer can hold, so both the parsing and the
    // multiplication are put to the test.
    QString const total = sleepFor({"99999999999999999999", "99999999999999999999", "0", "0"});
    bool ok = false;
    // toLongLong returns 0 and clears ok when the text doesn't fit, so the two checks together
    // require a positive total within 64 bits.
    EXPECT_GT(total.toLongLong(&ok), 0);
    EXPECT_TRUE(ok);
}

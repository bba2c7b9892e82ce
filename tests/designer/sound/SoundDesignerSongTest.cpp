/*
 * Checks the parts behind a song that need no playing: the tone table that Init builds, the tempo
 * calculation, the splitting of song text into steps, the reading of number fields, and the
 * instrument rows. Apart from the tone table, which needs a window object, they are called
 * directly as functions. Most tests run a table of cases whose input is printed when one fails.
 */
#include "designer/sound/Instruments.h"
#include "designer/sound/SongText.h"
#include "designer/sound/winDesignerSound.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopNotePlayer.h"
#include "ravik/ui/DesktopWindow.h"
#include "tests/support/qt/QtTest.h"

#include <QLocale>

#include <climits>
#include <clocale>
#include <cmath>

namespace {

using SoundDesignerSongTest = qvtest::QtTest;

TEST_F(SoundDesignerSongTest, TheToneTableNamesTwelveFlatsInTenOctaves)
{
    auto const window = ravik::DesktopWindow::Implicit<winDesignerSound>();
    window->Init();
    ASSERT_TRUE(window->dictTones);
    EXPECT_EQ(window->dictTones->KeyCount(), 120);
    struct Tone {
        char const* name;
        int note;
    };
    // A note is 12 * octave + its place in the octave: C5 is 12 * 5 + 0 = 60 and Bb9 is 12 * 9 +
    // 10 = 118. Upper and lower case are the same key. The default of -1 makes a missing name
    // fail, even C0, whose note is 0.
    for (Tone const tone : {Tone{"C0", 0}, Tone{"C5", 60}, Tone{"Db4", 49}, Tone{"D4", 50}, Tone{"Eb4", 51},
                            Tone{"E4", 52}, Tone{"Bb9", 118}, Tone{"B9", 119}, Tone{"c4", 48}, Tone{"bB9", 118}})
        EXPECT_EQ(window->dictTones->Lookup(QString::fromLatin1(tone.name), -1).Int32Value(), tone.note) << tone.name;
    for (char const* absent : {"C#4", "H4", "C10", "Cb4", "REST", ""})
        EXPECT_FALSE(window->dictTones->HasKey(QString::fromLatin1(absent))) << absent;

    // Every Init builds the table anew.
    std::shared_ptr<ravik::Dictionary> const first = window->dictTones;
    window->Init();
    // first keeps the old table alive, so the new one can't have the same address by chance.
    EXPECT_NE(window->dictTones, first);
    EXPECT_EQ(window->dictTones->KeyCount(), 120);
}

TEST_F(SoundDesignerSongTest, TheTempoRuleTruncatesTheBeatFirstAndThenTheWait)
{
    struct Case {
        double beats;
        int bpm;
        double milliseconds;
    };
    // 1.5 beats at 70: 60000 / 70 = 857.14 becomes 857, times 1.5 is 1285.5, which becomes 1285.
    // No beats, negative beats and a tempo of 0 all give no wait, and a huge wait is capped at
    // INT_MAX.
    for (Case const c : {Case{1, 120, 500}, Case{0.333, 120, 166}, Case{1.5, 70, 1285}, Case{0.5, 70, 428},
                         Case{1, 70, 857}, Case{1, 60, 1000}, Case{2, 60, 2000}, Case{1, 480, 125},
                         Case{0.5, 480, 62}, Case{0, 120, 0}, Case{-1, 120, 0}, Case{1, 0, 0},
                         Case{1e300, 60, double(INT_MAX)}})
        EXPECT_EQ(winDesignerSound::CalculateBPM(c.beats, c.bpm), c.milliseconds) << c.beats << " at " << c.bpm;
}

TEST_F(SoundDesignerSongTest, SongTextSplitsAtEveryBlankIntoTokensOfThreeFields)
{
    struct Case {
        char const* what;
        QString text;
        std::vector<SongStep> steps;
    };
    // Only the blank separates tokens. A line break or tab stays inside its field, so
    // "E4,0.5,100\rD4,1,90" is one token whose third field is "100\rD4" and whose last two fields
    // are dropped. Pieces made up only of line breaks give no step.
    std::vector<Case> const cases = {
        {"one token", QStringLiteral("C5,1,64"), {{"C5", "1", "64"}}},
        {"double blanks and blanks around", QStringLiteral("  C5,1  D5,0.5,90   "), {{"C5", "1", ""}, {"D5", "0.5", "90"}}},
        {"a bare note", QStringLiteral("G4"), {{"G4", "", ""}}},
        {"a fourth field is ignored", QStringLiteral("A4,1,70,9"), {{"A4", "1", "70"}}},
        {"tokens joined across a line break", QStringLiteral("E4,0.5,100\rD4,1,90 F4,1"),
         {{"E4", "0.5", "100\rD4"}, {"F4", "1", ""}}},
        {"a tab separates nothing", QStringLiteral("C4,1\tD4,1"), {{"C4", "1\tD4", "1"}}},
        {"empty and blank-only texts", QStringLiteral(" \r \n "), {}},
        {"a rest", QStringLiteral("rest,2"), {{"rest", "2", ""}}},
    };
    for (Case const& c : cases) {
        std::vector<SongStep> const steps = SplitSong(c.text);
        // Must be fatal, since the loop indexes both lists by the same i.
        ASSERT_EQ(steps.size(), c.steps.size()) << c.what;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].Note, c.steps[i].Note) << c.what;
            EXPECT_EQ(steps[i].Duration, c.steps[i].Duration) << c.what;
            EXPECT_EQ(steps[i].Velocity, c.steps[i].Velocity) << c.what;
        }
    }
}

TEST_F(SoundDesignerSongTest, FieldsReadAsTheNumberTheyStartWithInEveryLocale)
{
    struct Case {
        char const* field;
        double number;
        int integer;
    };
    // German writes a decimal comma, so it would show a reader that follows the locale: "0.5" must
    // stay 0.5 and "1,5" must read as 1 in both. Qt and the C library keep separate locales, so
    // both are set.
    for (char const* locale : {"C", "de_DE.UTF-8"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        std::setlocale(LC_ALL, locale);
        // The integer is cut towards zero, so -2.5 gives -2. Text without a leading number gives
        // 0, and an overflowing number gives infinity, or INT_MAX as an integer.
        for (Case const c : {Case{"0.5", 0.5, 0}, Case{"1", 1, 1}, Case{"", 0, 0}, Case{"abc", 0, 0},
                             Case{"1,5", 1, 1}, Case{"100\rC4", 100, 100}, Case{" 64", 64, 64}, Case{"-2.5", -2.5, -2},
                             Case{"+3", 3, 3}, Case{".25", 0.25, 0}, Case{"2e1", 20, 20}, Case{"64.9", 64.9, 64},
                             Case{"1e999", HUGE_VAL, INT_MAX}})
        {
            EXPECT_EQ(FieldNumber(QString::fromLatin1(c.field)), c.number) << c.field << " in " << locale;
            EXPECT_EQ(FieldInteger(QString::fromLatin1(c.field)), c.integer) << c.field << " in " << locale;
        }
    }
    // Both settings hold for the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

TEST_F(SoundDesignerSongTest, TheInstrumentRowsAreNoneTheGeneralMidiProgrammesAndTheDrumKit)
{
    QStringList const& names = InstrumentNames();
    // None, 128 programmes and the drum kit: 1 + 128 + 1. Fatal, because row 129 is read below.
    ASSERT_EQ(names.size(), 130);
    struct Row {
        int row;
        char const* name;
        int instrument;
    };
    for (Row const r : {Row{0, "None", 0}, Row{1, "Acoustic Grand Piano", 1}, Row{41, "Violin", 41},
                        Row{74, "Flute", 74}, Row{128, "Gunshot Table", 128},
                        Row{129, "Drum Kit", ravik::DesktopNotePlayer::DrumKit}}) {
        EXPECT_EQ(names[r.row], QString::fromLatin1(r.name)) << r.row;
        EXPECT_EQ(InstrumentOfRow(r.row), r.instrument) << r.row;
    }
    // A copy, because removeDuplicates changes the list it is called on; it returns how many
    // entries it removed.
    QStringList distinct = names;
    EXPECT_EQ(distinct.removeDuplicates(), 0);
}

} // namespace

/*
 * Checks DesktopNotePlayer at two levels: the messages it sends to the synthesizer, and the sound
 * that ends up in a file. The message tests set up a NoteRecording before the player, play notes
 * and compare what was recorded as a list of Sent. The file tests choose the output file, and in
 * one case the sound font, before a player exists, and look at the file after the player's scope
 * has ended. Those two settings are static, so the fixture resets them after each test.
 */
#include "ravik/ui/DesktopNotePlayer.h"

#include "ravik/ui/DesktopApplication.h"
#include "tests/support/qt/NoteRecording.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/SoundFile.h"

#include <QFileInfo>

#include <cmath>

using ravik::DesktopNotePlayer;
using qvtest::SynthMessage;
using Kind = qvtest::SynthMessage::Kind;

namespace {

// The player's settings as a test leaves them: every test starts from the
// defaults.
class DesktopNotePlayerTest : public qvtest::QtTest {
protected:
    DesktopNotePlayerTest()
        : soundFont_(DesktopNotePlayer::SoundFont())
    {
    }
    ~DesktopNotePlayerTest() override
    {
        // Both settings outlive the test's player, so a missing font or a file name left here
        // would reach the players of later tests.
        DesktopNotePlayer::SoundFont(soundFont_);
        DesktopNotePlayer::OutputFile(QString());
    }

private:
    QString soundFont_;
};

// Messages without their times, for comparing.
struct Sent {
    Kind kind;
    int channel;
    int value;
    int velocity;
    bool operator==(Sent const&) const = default;
};

std::vector<Sent> sent(qvtest::NoteRecording const& recording)
{
    std::vector<Sent> out;
    for (SynthMessage const& m : recording.messages())
        out.push_back({m.kind, m.channel, m.value, m.velocity});
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Sent;
// a failed comparison then reads like "On(0, 60, 100)".
void PrintTo(Sent const& s, std::ostream* os)
{
    // Indexed by the numeric value of Kind, so the order has to follow the enum's.
    static char const* const kinds[] = {"Program", "On", "Off"};
    *os << kinds[int(s.kind)] << "(" << s.channel << ", " << s.value << ", " << s.velocity << ")";
}

TEST_F(DesktopNotePlayerTest, InstrumentsChannelsAndVelocitiesReachTheSynthesizerAsMidi)
{
    struct Play {
        int note;
        int velocity;
    };
    struct Case {
        char const* what;
        int instrument;
        std::vector<Play> plays;
        std::vector<Sent> expected;
    };
    // Instruments count from 1 and MIDI programmes from 0, so 1 goes out as 0 and 128 as 127. The
    // programme message comes with the first note that sounds, not with the choice of the
    // instrument: the last case chooses instrument 1 and still expects an empty list.
    std::vector<Case> const cases = {
        {"programme 1 is the first General MIDI programme, on a melodic channel", 1, {{60, 100}, {60, 0}},
         {{Kind::Program, 0, 0, 0}, {Kind::On, 0, 60, 100}, {Kind::Off, 0, 60, 0}}},
        {"programme 128, sent once for two notes", 128, {{60, 64}, {60, 0}, {62, 64}},
         {{Kind::Program, 0, 127, 0}, {Kind::On, 0, 60, 64}, {Kind::Off, 0, 60, 0}, {Kind::On, 0, 62, 64}}},
        {"the drum kit on the percussion channel", DesktopNotePlayer::DrumKit, {{38, 100}, {38, 0}},
         {{Kind::On, 9, 38, 100}, {Kind::Off, 9, 38, 0}}},
        {"instrument 0 plays nothing", 0, {{60, 100}, {60, 0}}, {}},
        {"an instrument beyond the programmes plays nothing", 129, {{60, 100}}, {}},
        {"velocities are clamped to 1 to 127", 1, {{60, 200}, {61, -5}},
         {{Kind::Program, 0, 0, 0}, {Kind::On, 0, 60, 127}, {Kind::On, 0, 61, 1}}},
        {"notes outside MIDI and ends of silent notes send nothing", 1, {{128, 100}, {-1, 100}, {70, 0}}, {}},
    };
    for (Case const& c : cases) {
        // Made anew for each case, so that neither a programme already sent nor a note still
        // sounding carries over to the next.
        qvtest::NoteRecording recording;
        DesktopNotePlayer player;
        EXPECT_EQ(player.Instrument(), 1) << c.what;
        player.Instrument(c.instrument);
        for (Play const& play : c.plays)
            player.PlayNote(play.note, play.velocity);
        // Compared while the player still exists: the second case leaves note 62 sounding, and its
        // list holds no Off for it.
        EXPECT_EQ(sent(recording), c.expected) << c.what;
    }
}

TEST_F(DesktopNotePlayerTest, ANoteEndsOnTheChannelItStartedOnAndCloseEndsEverySoundingNote)
{
    qvtest::NoteRecording recording;
    DesktopNotePlayer player;
    player.PlayNote(60, 100);
    player.Instrument(DesktopNotePlayer::DrumKit);
    player.PlayNote(36, 90);
    // The drum kit is chosen by now, yet note 60 has to end on channel 0, where it began. Note 36
    // likewise ends on channel 9 after the change to instrument 41.
    player.PlayNote(60, 0);
    player.Instrument(41);
    player.PlayNote(36, 0);
    player.PlayNote(62, 80);
    player.PlayNote(64, 80);
    EXPECT_EQ(sent(recording), (std::vector<Sent>{
                                   {Kind::Program, 0, 0, 0},
                                   {Kind::On, 0, 60, 100},
                                   {Kind::On, 9, 36, 90},
                                   {Kind::Off, 0, 60, 0},
                                   {Kind::Off, 9, 36, 0},
                                   {Kind::Program, 0, 40, 0},
                                   {Kind::On, 0, 62, 80},
                                   {Kind::On, 0, 64, 80},
                               }));

    // Notes 62 and 64 still sound; with the list emptied, what follows comes from Close alone.
    recording.clear();
    player.Close();
    EXPECT_TRUE(player.IsClosed());
    EXPECT_EQ(sent(recording), (std::vector<Sent>{{Kind::Off, 0, 62, 0}, {Kind::Off, 0, 64, 0}}));
    // A closed player sounds no more.
    player.PlayNote(65, 100);
    EXPECT_EQ(recording.messages().size(), 2u);
}

TEST_F(DesktopNotePlayerTest, FluidSynthRendersTheNoteAtItsPitchIntoTheOutputFile)
{
    QString const file = home.file(QStringLiteral("note.wav"));
    DesktopNotePlayer::OutputFile(file);
    {
        DesktopNotePlayer player;
        player.PlayNote(69, 100);
        ravik::DesktopApplication::DoEvents(500);
        player.PlayNote(69, 0);
        ravik::DesktopApplication::DoEvents(300);
    }
    ASSERT_TRUE(QFileInfo::exists(file));
    qvtest::SoundFile const sound(file);
    std::optional<qvtest::SoundFile::Loud> const loud = sound.loudAbove(0.01);
    ASSERT_TRUE(loud);
    EXPECT_LT(loud->first, 0.2);
    // The note's half second and its release.
    EXPECT_GT(loud->last - loud->first, 0.5);
    // Measured from 0.1 to 0.4 after the onset, inside the held half second, so that the release
    // does not count.
    EXPECT_GT(sound.rms(loud->first + 0.1, loud->first + 0.4), 0.002);
    // Note 69 is the A at 440 Hz. The tolerance is 13.2 Hz, while the neighbouring semitones lie
    // near 415 and 466 Hz, so a wrong note fails.
    EXPECT_NEAR(sound.peakFrequency(loud->first + 0.1, loud->first + 0.4), 440.0, 440.0 * 0.03);
}

TEST_F(DesktopNotePlayerTest, ASoundFontThatDoesNotLoadLeavesThePlayerSilentAndSaysWhy)
{
    // Static because the handler must be a lambda without captures to convert to the function
    // pointer Qt takes.
    static QStringList warnings;
    warnings.clear();
    QtMessageHandler const previous = qInstallMessageHandler([](QtMsgType type, QMessageLogContext const&, QString const& text) {
        if (type == QtWarningMsg)
            warnings << text;
    });
    QString const missing = home.file(QStringLiteral("no-such-font.sf2"));
    QString const file = home.file(QStringLiteral("silent.wav"));
    DesktopNotePlayer::SoundFont(missing);
    DesktopNotePlayer::OutputFile(file);
    {
        DesktopNotePlayer player;
        player.PlayNote(69, 100);
        player.PlayNote(69, 0);
        player.PlayNote(71, 100);
    }
    // Put back after the player is gone, so warnings from its destruction are collected too, and
    // before the checks.
    qInstallMessageHandler(previous);
    // Three calls of PlayNote, but one warning, and it names the font's path.
    EXPECT_EQ(warnings.filter(QStringLiteral("The note player is silent")).filter(missing).size(), 1)
        << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
}

} // namespace

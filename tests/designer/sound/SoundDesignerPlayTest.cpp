/*
 * Plays songs through the window and checks the synthesiser messages that the fixture records with
 * their times. A song runs inside a call that returns only when it is over, so whatever has to
 * happen during it (Stop, a key, a second Play, closing) is registered beforehand as a hook on a
 * note or message, or as a timer. The tests then compare the order of the messages, the notes with
 * their velocities, and how long notes sounded.
 */
#include "tests/designer/sound/SoundDesignerTestSupport.h"

#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "tests/support/qt/RealInput.h"

#include <QTest>
#include <QWindow>

using Kind = qvtest::SynthMessage::Kind;

namespace {

struct Played {
    int note;
    int velocity;
    bool operator==(Played const&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Played. It makes a failed comparison print (60, 100) instead of raw bytes.
void PrintTo(Played const& p, std::ostream* os)
{
    *os << "(" << p.note << ", " << p.velocity << ")";
}

// A message without its time.
struct Sent {
    Kind kind;
    // The note for On and Off, the programme number for Program.
    int value;
    bool operator==(Sent const&) const = default;
};

void PrintTo(Sent const& s, std::ostream* os)
{
    // Indexed by the value of Kind, so the names must stay in the order of its enumerators.
    static char const* const kinds[] = {"Program", "On", "Off"};
    *os << kinds[int(s.kind)] << " " << s.value;
}

class SoundDesignerPlayTest : public SoundDesignerAppTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // window without checking it.
        ASSERT_TRUE(started);
        window = openThroughMainBar();
        ASSERT_TRUE(window);
        // One beat lasts 60000 / 480 = 125 ms, which keeps the songs short. The durations expected
        // below rest on this tempo.
        window->sldBPM()->Value(480);
    }

    std::vector<Played> played() const
    {
        std::vector<Played> notes;
        for (qvtest::SynthMessage const& m : recording.ofKind(Kind::On))
            notes.push_back({m.value, m.velocity});
        return notes;
    }
    std::vector<Sent> sent() const
    {
        std::vector<Sent> out;
        for (qvtest::SynthMessage const& m : recording.messages())
            out.push_back({m.kind, m.value});
        return out;
    }
    // The milliseconds from the n-th note's start to its end (from 0).
    qint64 heard(std::size_t n) const
    {
        // Pairs the n-th On with the n-th Off, which belong together only while notes don't
        // overlap. A missing message makes at() throw and so fails the test; an Off before its On
        // gives -1, which is below every lower bound used here.
        std::vector<qvtest::SynthMessage> const on = recording.ofKind(Kind::On);
        std::vector<qvtest::SynthMessage> const off = recording.ofKind(Kind::Off);
        return on.at(n).at <= off.at(n).at ? off.at(n).at - on.at(n).at : -1;
    }
    void play(QString const& song)
    {
        // Returns after the song has ended, so hooks have to be set before this call.
        window->fldSong()->Text(song);
        playToEnd(*window);
    }
    bool stopEnabled() const { return toolButton(*window, QStringLiteral("Stop"))->BtnTool()->Enabled(); }

    std::shared_ptr<winDesignerSound> window;
};

TEST_F(SoundDesignerPlayTest, TheStartingMelodyPlaysItsNotesInOrderOneAtATime)
{
    bool stopEnabledWhilePlaying = false;
    whenNoteStarts(3, [&] { stopEnabledWhilePlaying = stopEnabled(); });
    EXPECT_FALSE(stopEnabled());
    playToEnd(*window);

    // A line break joins the last token of a line with the first of the
    // next, so each line after the first loses its first note.
    Played const E{52, 100}, F{53, 100}, G{55, 110}, D{50, 100}, C{48, 100};
    std::vector<Played> const expected = {
        E, E, F, G, G, F, E, D,
        C, D, E, {52, 110}, {50, 90}, D,
        E, F, G, G, F, E, D,
        C, D, E, {50, 110}, {48, 90}, C,
        D, E, C, D, {52, 110}, {53, 110}, E, C,
        {52, 110}, {53, 110}, E, D, C, {50, 110},
    };
    EXPECT_EQ(played(), expected);
    EXPECT_EQ(recording.ofKind(Kind::Off).size(), expected.size());
    // At most one note at a time, together with as many Offs as Ons, shows that each note ended
    // before the next began.
    EXPECT_EQ(recording.mostSounding(), 1);
    EXPECT_EQ(sent().front(), (Sent{Kind::Program, 0}));
    // 0.5 beats at 480 BPM.
    EXPECT_GE(heard(0), 62);
    EXPECT_TRUE(stopEnabledWhilePlaying);
    EXPECT_FALSE(stopEnabled());
    // The steps stay in arraySong after the song, one for each note played.
    EXPECT_EQ(window->arraySong.size(), expected.size());
}

TEST_F(SoundDesignerPlayTest, EachTokenPlaysItsNoteAtItsVelocityForItsLength)
{
    struct Case {
        char const* song;
        std::vector<Played> notes;
        // The least and the most milliseconds the first note sounds.
        qint64 least;
        // The wide bound of 10000 allows for a slow machine. The bound of 100 is for notes without
        // a positive length, which must end almost at once.
        qint64 most;
    };
    // A velocity of 0 counts as not given and becomes 100, while 300 is limited to 127 and -4 to
    // 1. Tokens with unknown notes are passed over, so "C#4,1 H4,1 C10,1 c4,1" plays only c4. In
    // "E4,0.5,100\rD4,1,90" the third field is "100\rD4", which reads as 100, and D4 is never
    // played.
    std::vector<Case> const cases = {
        {"C5,1", {{60, 100}}, 125, 10000},
        {"C5,1,64", {{60, 64}}, 125, 10000},
        {"C5,1,0", {{60, 100}}, 125, 10000},
        {"C5,2,300 D5,1,-4", {{60, 127}, {62, 1}}, 250, 10000},
        {"Db4,0.5 Eb4,0.5 Bb9,0.5 B9,0.5", {{49, 100}, {51, 100}, {118, 100}, {119, 100}}, 62, 10000},
        {"C#4,1 H4,1 C10,1 c4,1", {{48, 100}}, 125, 10000},
        {"G4", {{55, 100}}, 0, 100},
        {"C5,-1,80", {{60, 80}}, 0, 100},
        {"E4,0.5,100\rD4,1,90", {{52, 100}}, 62, 10000},
        {" \r ", {}, 0, 0},
    };
    for (Case const& c : cases) {
        // Without this, played() and heard(0) would still report the notes of the case before.
        recording.clear();
        play(QString::fromLatin1(c.song));
        EXPECT_EQ(played(), c.notes) << c.song;
        // A song without notes has no first message for heard(0) to read.
        if (!c.notes.empty()) {
            EXPECT_GE(heard(0), c.least) << c.song;
            EXPECT_LE(heard(0), c.most) << c.song;
        }
        EXPECT_EQ(recording.mostSounding(), c.notes.empty() ? 0 : 1) << c.song;
    }
}

TEST_F(SoundDesignerPlayTest, StopEndsTheSongOnceTheNoteOrRestUnderWayIsOver)
{
    // During a note: it plays to its end, and nothing after it.
    whenNoteStarts(2, [this] { choose(*window, QStringLiteral("FunctionStop")); });
    play(QStringLiteral("C5,1 D5,1 E5,1 F5,1"));
    EXPECT_EQ(played(), (std::vector<Played>{{60, 100}, {62, 100}}));
    EXPECT_GE(heard(1), 125);

    // During a rest, from the toolbar: the event loop runs in the rest, so
    // Stop is taken there and the note after the rest does not play.
    recording.clear();
    // Stays -1 if the hook never runs, and then fails the comparison with restFrom.
    qint64 stopAt = -1;
    recording.whenMessage(Kind::Off, 1, [&] {
        toolButton(*window, QStringLiteral("Stop"))->BtnTool()->Press();
        stopAt = recording.now();
    });
    // The rest lasts 4 * 125 = 500 ms. The hook on the first Off presses Stop just as it begins.
    play(QStringLiteral("C5,1 REST,4 D5,1"));
    qint64 const endedAt = recording.now();
    EXPECT_EQ(played(), (std::vector<Played>{{60, 100}}));
    qint64 const restFrom = recording.ofKind(Kind::Off).at(0).at;
    EXPECT_GE(stopAt, restFrom);
    EXPECT_LT(stopAt, endedAt);
    // Stop doesn't shorten the rest; it only keeps D5 from starting.
    EXPECT_GE(endedAt - restFrom, 500);

    // Before Play: the next song clears it.
    recording.clear();
    EXPECT_TRUE(choose(*window, QStringLiteral("FunctionStop")));
    // With no song running the request stays set, so the Play that follows has to clear it or no
    // note would sound.
    EXPECT_TRUE(window->isStop);
    play(QStringLiteral("C5,1 D5,1"));
    EXPECT_EQ(played().size(), 2u);
}

TEST_F(SoundDesignerPlayTest, TheCommandKeyPressedDuringASongStopsItAfterTheNextNoteToStart)
{
    ASSERT_TRUE(qvtest::activate(window->widget()));
    QWindow* const handle = window->widget()->windowHandle();
    whenNoteStarts(2, [handle] { QTest::keyPress(handle, Qt::Key_Control, Qt::ControlModifier); });
    play(QStringLiteral("C5,1 D5,1 E5,1 F5,1"));
    QTest::keyRelease(handle, Qt::Key_Control);
    // The key goes down during D5, yet E5 still plays: unlike Stop, the key takes effect only
    // after one more note has started.
    EXPECT_EQ(played(), (std::vector<Played>{{60, 100}, {62, 100}, {64, 100}}));
    EXPECT_EQ(recording.ofKind(Kind::Off).size(), 3u);

    // Cmd+P starts a song with the key still down: that is no request to
    // stop, and the whole song plays.
    recording.clear();
    window->fldSong()->Text(QStringLiteral("C5,1 D5,1 E5,1 F5,1"));
    QTest::keyPress(handle, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(handle, Qt::Key_P, Qt::ControlModifier);
    qvtest::flushEvents();
    // This song was started by a key and not through play(), so the test runs the event loop
    // itself until the song is over.
    while (window->Playing())
        QCoreApplication::processEvents();
    QTest::keyRelease(handle, Qt::Key_Control);
    EXPECT_EQ(played().size(), 4u);
}

TEST_F(SoundDesignerPlayTest, InstrumentAndTempoChosenDuringASongApplyFromTheNextStep)
{
    whenNoteStarts(1, [this] {
        window->popInstrument()->SelectedRowIndex(41);
        window->sldBPM()->Value(60);
    });
    play(QStringLiteral("C5,1 D5,1 E5,1"));
    // Row 41 is sent as programme 40, since the programmes count from 0. It goes out before D5,
    // the next note, and isn't repeated before E5 because nothing has changed.
    EXPECT_EQ(sent(), (std::vector<Sent>{{Kind::Program, 0},
                                         {Kind::On, 60},
                                         {Kind::Off, 60},
                                         {Kind::Program, 40},
                                         {Kind::On, 62},
                                         {Kind::Off, 62},
                                         {Kind::On, 64},
                                         {Kind::Off, 64}}));
    // C5 keeps the 125 ms it began with; at 60 BPM it would have lasted 1000 ms, as D5 does.
    EXPECT_LT(heard(0), 900);
    EXPECT_GE(heard(1), 1000);
    EXPECT_EQ(window->fldBPM()->Text(), "60 BPM");

    // The choice stays with the player, the drum kit and None included.
    struct Choice {
        int row;
        int instrument;
    };
    // No song runs here, so the player must take the instrument on selection, not at the next
    // note.
    for (Choice const choice : {Choice{129, ravik::DesktopNotePlayer::DrumKit}, Choice{0, 0}, Choice{1, 1}}) {
        window->popInstrument()->SelectedRowIndex(choice.row);
        EXPECT_EQ(window->NotePlayer1()->Instrument(), choice.instrument) << choice.row;
    }
}

TEST_F(SoundDesignerPlayTest, ASecondPlayDuringASongPlaysInsideItsWait)
{
    bool stopEnabledAfterInner = false;
    whenNoteStarts(1, [this] {
        window->fldSong()->Text(QStringLiteral("G5,1 A5,1"));
        choose(*window, QStringLiteral("FunctionPlay"));
    });
    // The second Off is that of A5, the last note of the inner song. Stop must still be enabled
    // then, as the outer song isn't over.
    recording.whenMessage(Kind::Off, 2, [&] { stopEnabledAfterInner = stopEnabled(); });
    // Both songs use the same list, which the inner Play replaces with G5 and A5. The outer song
    // has done its first place, so it goes on with the second, A5, and ends there; D5 and E5 never
    // sound.
    play(QStringLiteral("C5,1 D5,1 E5,1"));
    // The first song's note sounds on through the second song; then the
    // first song goes on from its next place in the new list.
    EXPECT_EQ(sent(), (std::vector<Sent>{{Kind::Program, 0},
                                         {Kind::On, 60},
                                         {Kind::On, 67},
                                         {Kind::Off, 67},
                                         {Kind::On, 69},
                                         {Kind::Off, 69},
                                         {Kind::Off, 60},
                                         {Kind::On, 69},
                                         {Kind::Off, 69}}));
    EXPECT_TRUE(stopEnabledAfterInner);
    EXPECT_FALSE(stopEnabled());
}

TEST_F(SoundDesignerPlayTest, ClosingTheWindowDuringASongSwitchesTheNoteOffAndEndsTheSong)
{
    struct Case {
        char const* what;
        char const* song;
        std::vector<Sent> expected;
    };
    std::vector<Case> const cases = {
        {"during a note of 2 s", "C5,1 D5,16 E5,1",
         {{Kind::Program, 0}, {Kind::On, 60}, {Kind::Off, 60}, {Kind::On, 62}, {Kind::Off, 62}}},
        {"during a rest of 100000 beats", "C5,1 REST,100000 E5,1", {{Kind::Program, 0}, {Kind::On, 60}, {Kind::Off, 60}}},
    };
    for (Case const& c : cases) {
        // SetUp's window serves the first case only. Each case closes and releases its window, so
        // the next one opens another and sets the tempo again.
        if (!window) {
            window = openThroughMainBar();
            window->sldBPM()->Value(480);
        }
        recording.clear();
        // A weak pointer doesn't keep the window alive, so it can show at the end that nothing
        // else does.
        std::weak_ptr<winDesignerSound> const closing = window;
        // Fires in the event loop that runs during the song. After 300 ms C5 (125 ms) is over and
        // the long note or rest is under way.
        QTimer::singleShot(300, qApp, [this] { choose(*window, QStringLiteral("FileClose")); });
        qint64 const start = recording.now();
        play(QString::fromLatin1(c.song));
        qint64 const ended = recording.now();
        EXPECT_TRUE(window->IsClosed()) << c.what;
        EXPECT_TRUE(window->NotePlayer1()->IsClosed()) << c.what;
        EXPECT_EQ(sent(), c.expected) << c.what;
        // Waiting for D5 to finish would take at least 125 + 2000 ms, so this bound shows that
        // closing cuts the wait short.
        EXPECT_LT(ended - start, 1500) << c.what;
        // The test's own reference has to go before the weak pointer can expire.
        window.reset();
        qvtest::flushEvents();
        EXPECT_TRUE(closing.expired()) << c.what;
        EXPECT_EQ(openSoundDesigner(), nullptr) << c.what;
    }
}

} // namespace

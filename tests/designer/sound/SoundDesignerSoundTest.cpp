// The window's songs as they sound: FluidSynth with the General MIDI sound
// font renders into a WAV file, which sox measures.

#include "tests/designer/sound/SoundDesignerTestSupport.h"

#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "tests/support/qt/SoundFile.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace {

class SoundDesignerSoundTest : public SoundDesignerAppTest {
protected:
    struct Rendered {
        QString file;
        // Seconds from Play until the file was seen to exist.
        double fileSeenAfter = -1;
    };

    // Plays the song with the instrument of that row through the window,
    // lets the sound die away, and closes the window, which closes the file.
    Rendered render(QString const& name, int instrumentRow, QString const& song)
    {
        Rendered rendered{home.file(name + QStringLiteral(".wav"))};
        ravik::DesktopNotePlayer::OutputFile(rendered.file);
        std::shared_ptr<winDesignerSound> const window = openThroughMainBar();
        if (!window) {
            ADD_FAILURE() << "no sound designer";
            return rendered;
        }
        window->popInstrument()->SelectedRowIndex(instrumentRow);
        window->fldSong()->Text(song);
        QElapsedTimer clock;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (rendered.fileSeenAfter < 0 && QFileInfo::exists(rendered.file))
                rendered.fileSeenAfter = double(clock.elapsed()) / 1000;
        });
        watch.start(5);
        clock.start();
        playToEnd(*window);
        ravik::DesktopApplication::DoEvents(1500);
        window->Close();
        return rendered;
    }

    // Stands aside for the real synthesiser.
    void SetUp() override { ravik::DesktopNotePlayer::SetSynthesizerFactory({}); }
};

TEST_F(SoundDesignerSoundTest, APianoSongSoundsItsNotesAtTheirPitchesAndItsRestAsSilence)
{
    ASSERT_TRUE(started);
    Rendered const song = render(QStringLiteral("piano"), 1, QStringLiteral("A5,1 REST,1 C6,1"));
    ASSERT_TRUE(QFileInfo::exists(song.file));
    qvtest::SoundFile const sound(song.file);
    std::optional<qvtest::SoundFile::Loud> const loud = sound.loudAbove(0.01);
    ASSERT_TRUE(loud);
    double const from = loud->first;
    EXPECT_GE(song.fileSeenAfter, 0);
    // The first note sounds at once, not after the song was prepared whole
    // (the bound leaves room for a slow build, such as the sanitizers').
    EXPECT_LT(song.fileSeenAfter + from, 1.0);
    // The song's 1.5 s and the piano's release.
    EXPECT_GE(loud->last - from, 1.5);
    EXPECT_LE(loud->last - from, 2.5);

    double const first = sound.rms(from + 0.1, from + 0.4);
    double const third = sound.rms(from + 1.1, from + 1.4);
    double const restEnd = sound.rms(from + 0.75, from + 0.95);
    EXPECT_GT(first, 0.002);
    EXPECT_GT(third, 0.002);
    EXPECT_LT(restEnd, 0.0002);
    EXPECT_NEAR(sound.peakFrequency(from + 0.1, from + 0.4), 440.0, 440.0 * 0.03);
    EXPECT_NEAR(sound.peakFrequency(from + 1.1, from + 1.4), 523.25, 523.25 * 0.03);
}

TEST_F(SoundDesignerSoundTest, TheDrumKitSoundsAndNoneIsSilent)
{
    ASSERT_TRUE(started);
    struct Case {
        char const* name;
        int row;
        bool sounds;
    };
    for (Case const c : {Case{"drums", 129, true}, Case{"none", 0, false}}) {
        Rendered const song = render(QString::fromLatin1(c.name), c.row, QStringLiteral("D3,0.5"));
        ASSERT_TRUE(QFileInfo::exists(song.file)) << c.name;
        qvtest::SoundFile const sound(song.file);
        std::optional<qvtest::SoundFile::Loud> const loud = sound.loudAbove(0.01);
        // Silence is dithered: a step of the least bit at most.
        double const peak = loud ? loud->peak : 0;
        EXPECT_EQ(peak > 0.01, c.sounds) << c.name << " peak " << peak;
        EXPECT_EQ(sound.rms(0, 1.5) > 0.001, c.sounds) << c.name;
    }
}

} // namespace

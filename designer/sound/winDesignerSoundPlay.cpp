/*
 * Plays the song text step by step on the thread of the user interface, with a nested event loop
 * for each wait so the window keeps answering. startPlaying posts Cmd_Play, which splits the text,
 * looks up each note in dictTones, starts it, waits in letEventsRun and switches it off. isStop,
 * playing_ and waits_ are shared by songs nested in one another's waits, so a Stop during an inner
 * song ends the outer ones too. The tone table must be built before a song starts.
 */
#include "designer/sound/winDesignerSound.h"

#include "designer/sound/Instruments.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopNotePlayer.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopSlider.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/Keyboard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The tone names of an octave, by their place in it.
char const* const ToneNames[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

} // namespace

void winDesignerSound::startPlaying()
{
    // The weak pointer does not keep the window alive: one destroyed before the timer fires gives
    // null, and one closed but still held is caught by IsClosed.
    std::weak_ptr<ravik::DesktopWindow> const window = weak_from_this();
    QTimer::singleShot(0, QCoreApplication::instance(), [window] {
        auto const sound = std::static_pointer_cast<winDesignerSound>(window.lock());
        if (sound && !sound->IsClosed())
            sound->Cmd_Play();
    });
}

void winDesignerSound::Cmd_Play()
{
    // Held while the song plays: the window may close and leave the list of
    // open windows during a wait.
    std::shared_ptr<ravik::DesktopWindow> const keep = shared_from_this();
    QString const text = fldSong_->Text();
    isStop = false;
    arraySong = SplitSong(text);

    // The destructor runs on every way out of Cmd_Play, so the count stays balanced and Stop is
    // disabled only when the outermost song ends. It is declared after keep and so is destroyed
    // first, while the window surely still exists.
    struct Run {
        winDesignerSound& window;
        explicit Run(winDesignerSound& w) : window(w)
        {
            ++window.playing_;
            window.showStopEnabled();
        }
        ~Run()
        {
            --window.playing_;
            if (!window.IsClosed())
                window.showStopEnabled();
        }
    } const run(*this);

    // The Command key of Cmd+P is still down as the first note starts: only
    // a press made once the song has begun asks it to stop.
    bool commandFromStart = ravik::Keyboard::CommandKey();
    // The size is read anew at each turn, because a Play during a wait may leave a shorter list.
    for (std::size_t position = 0; position < arraySong.size(); ++position) {
        if (isStop || IsClosed())
            return;
        // A copy: a Play during the wait below builds the list anew.
        SongStep const step = arraySong[position];
        // Reading the slider here lets a tempo change take effect at the next step. Half a beat at
        // 120 BPM waits 250 ms.
        int const wait = int(CalculateBPM(FieldNumber(step.Duration), sldBPM_->Value()));
        if (ravik::same(step.Note, QStringLiteral("REST"))) {
            letEventsRun(wait);
            continue;
        }
        // A name outside the table, such as "H4", is passed over without a sound or a wait.
        if (!dictTones || !dictTones->HasKey(step.Note))
            continue;
        int const note = dictTones->Value(step.Note).Int32Value();
        int velocity = FieldInteger(step.Velocity);
        // Velocity 0 is what switches a note off below, so a step cannot start with it and gets
        // 100 instead.
        if (velocity == 0)
            velocity = 100;
        notePlayer1_->PlayNote(note, velocity);
        bool const command = ravik::Keyboard::CommandKey();
        if (command && !commandFromStart)
            isStop = true;
        // Once the key is seen released this stays false. With Cmd+P held at note 1, nothing
        // stops; released by note 2 and pressed again at note 3, it ends the song after note 3.
        commandFromStart = commandFromStart && command;
        letEventsRun(wait);
        notePlayer1_->PlayNote(note, 0);
    }
}

void winDesignerSound::letEventsRun(int milliseconds)
{
    // A wait begun after closing would miss the quit sent by Event_Closing and run its full time.
    if (IsClosed())
        return;
    QEventLoop wait;
    // With the loop as its context, the timer is dropped if the wait ends early and the loop is
    // destroyed.
    QTimer::singleShot(std::max(0, milliseconds), Qt::PreciseTimer, &wait, &QEventLoop::quit);
    waits_.push_back(&wait);
    wait.exec();
    // The pointer must leave the list before the local loop goes out of scope, or Event_Closing
    // would call a dead object.
    waits_.erase(std::find(waits_.begin(), waits_.end(), &wait));
}

// Only sets the flag; the note under way sounds for its full length.
void winDesignerSound::Cmd_Stop()
{
    isStop = true;
}

double winDesignerSound::CalculateBPM(double beats, int bpm)
{
    // Written as a negated comparison so that NaN also gives 0.
    if (bpm < 1 || !(beats > 0))
        return 0;
    double const perBeat = std::trunc(60000.0 / bpm);
    // At 130 BPM a beat is 461 ms and half a beat 230 ms. The cap keeps the caller's conversion to
    // int within range.
    return std::min(std::trunc(beats * perBeat), double(INT_MAX));
}

void winDesignerSound::ToneDictionary()
{
    auto tones = std::make_shared<ravik::Dictionary>();
    for (int octave = 0; octave <= 9; ++octave) {
        // C4 becomes 12 * 4 + 0 = 48 and A4 becomes 57.
        for (int index = 0; index < 12; ++index)
            tones->Value(QLatin1String(ToneNames[index]) + QString::number(octave), 12 * octave + index);
    }
    dictTones = std::move(tones);
}

void winDesignerSound::popInstrument_Opening(ravik::DesktopPopupMenu& popup)
{
    for (QString const& name : InstrumentNames())
        popup.AddRow(name);
}

// The index is below 0 when no row is selected, and the instrument then stays as it is. Rows must
// keep the order of InstrumentNames, since only the row number is passed on.
void winDesignerSound::popInstrument_SelectionChanged(ravik::DesktopPopupMenu& popup)
{
    int const row = popup.SelectedRowIndex();
    if (row < 0)
        return;
    notePlayer1_->Instrument(InstrumentOfRow(row));
}

void winDesignerSound::sldBPM_ValueChanged(ravik::DesktopSlider& slider)
{
    fldBPM_->Text(QString::number(slider.Value()) + QStringLiteral(" BPM"));
}

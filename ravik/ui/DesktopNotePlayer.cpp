/*
 * Turns notes into MIDI channel messages for a synthesiser that is made when a note first needs
 * one. PlayNote hands each call to noteOn or noteOff; noteOn picks the channel from the current
 * instrument and records it in sounding_, which noteOff and Close read to end notes where they
 * began. The settings are shared by all players, and each player reads them once, when it makes
 * its synthesiser.
 */
#include "ravik/ui/DesktopNotePlayer.h"

#include "ravik/ui/FluidSynthesizer.h"

#include <algorithm>

namespace ravik {

namespace {

constexpr int MelodicChannel = 0;
// General MIDI's percussion channel (channel 10 counted from 1).
constexpr int PercussionChannel = 9;

struct NotePlayerSettings {
    QString soundFont = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
    QString outputFile;
    DesktopNotePlayer::SynthesizerFactory factory;
};

NotePlayerSettings& settings()
{
    static NotePlayerSettings shared;
    return shared;
}

} // namespace

DesktopNotePlayer::~DesktopNotePlayer()
{
    Close();
}

void DesktopNotePlayer::Instrument(int instrument)
{
    instrument_ = instrument;
}

void DesktopNotePlayer::PlayNote(int note, int velocity)
{
    if (closed_ || note < 0 || note > 127)
        return;
    if (velocity == 0)
        noteOff(note);
    else
        noteOn(note, std::clamp(velocity, 1, 127));
}

void DesktopNotePlayer::noteOn(int note, int velocity)
{
    NoteSynthesizer* const synth = synthesizer();
    if (!synth)
        return;
    int channel = MelodicChannel;
    if (instrument_ == DrumKit) {
        channel = PercussionChannel;
    } else if (instrument_ >= 1 && instrument_ <= 128) {
        // Sent only when the programme differs from the last one sent. Instrument 1 differs from
        // the initial -1, so the first note sends programme 0 and later ones send nothing.
        if (melodicProgram_ != instrument_ - 1) {
            melodicProgram_ = instrument_ - 1;
            synth->ProgramChange(MelodicChannel, melodicProgram_);
        }
    } else {
        return;
    }
    synth->NoteOn(channel, note, velocity);
    // A note started twice has two entries, and each noteOff takes one.
    sounding_.emplace(note, channel);
}

void DesktopNotePlayer::noteOff(int note)
{
    auto const it = sounding_.find(note);
    // Uses the member, not synthesizer(), so ending a note never makes a synthesiser.
    if (it == sounding_.end() || !synthesizer_)
        return;
    synthesizer_->NoteOff(it->second, note);
    sounding_.erase(it);
}

void DesktopNotePlayer::Close()
{
    if (closed_)
        return;
    // PlayNote checks this flag; made_ may still be false here and would let a later note open
    // one.
    closed_ = true;
    if (synthesizer_) {
        for (auto const& [note, channel] : sounding_)
            synthesizer_->NoteOff(channel, note);
    }
    sounding_.clear();
    synthesizer_.reset();
}

NoteSynthesizer* DesktopNotePlayer::synthesizer()
{
    if (!made_) {
        // Set before the attempt, so a null result is not tried again at every note.
        made_ = true;
        NotePlayerSettings const& shared = settings();
        synthesizer_ = shared.factory ? shared.factory() : FluidSynthesizer::Open(shared.soundFont, shared.outputFile);
    }
    return synthesizer_.get();
}

QString DesktopNotePlayer::SoundFont()
{
    return settings().soundFont;
}

void DesktopNotePlayer::SoundFont(QString const& path)
{
    settings().soundFont = path;
}

QString DesktopNotePlayer::OutputFile()
{
    return settings().outputFile;
}

void DesktopNotePlayer::OutputFile(QString const& path)
{
    settings().outputFile = path;
}

void DesktopNotePlayer::SetSynthesizerFactory(SynthesizerFactory factory)
{
    settings().factory = std::move(factory);
}

} // namespace ravik

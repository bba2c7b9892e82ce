#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace ravik {

// What sounds a note player's notes: the MIDI channel messages it is sent.
// Programmes are numbered from 0 as on the wire.
class NoteSynthesizer {
public:
    virtual ~NoteSynthesizer() = default;
    virtual void ProgramChange(int channel, int program) = 0;
    virtual void NoteOn(int channel, int key, int velocity) = 0;
    virtual void NoteOff(int channel, int key) = 0;
};

// The framework's note player, a control without a view. Instrument p from
// 1 to 128 plays General MIDI programme p on a melodic channel, DrumKit the
// drum kit on the percussion channel; 0, and any other number, plays
// nothing. PlayNote starts a MIDI note (0 to 127) at a velocity, clamped to
// 1 to 127, and velocity 0 ends it; a note ends on the channel it started
// on, whatever the instrument is by then.
//
// The synthesiser is made at the first PlayNote: FluidSynth with the
// SoundFont setting's sound font, sounding through FluidSynth's audio
// driver, or into the OutputFile setting's WAV file, rendered in real time,
// when one is set. Where the sound font does not load or no audio output
// opens, the player stays silent and logs why.
class DesktopNotePlayer {
public:
    static constexpr int DrumKit = 16385;

    DesktopNotePlayer() = default;
    ~DesktopNotePlayer();
    DesktopNotePlayer(DesktopNotePlayer const&) = delete;
    DesktopNotePlayer& operator=(DesktopNotePlayer const&) = delete;

    // 1 until set.
    int Instrument() const { return instrument_; }
    void Instrument(int instrument);
    void PlayNote(int note, int velocity);
    // Ends every sounding note and lets the synthesiser go, which closes
    // its output; the player sounds no more.
    void Close();
    bool IsClosed() const { return closed_; }

    // The settings every player made from then on uses.
    static QString SoundFont();
    static void SoundFont(QString const& path);
    // Empty: the audio driver.
    static QString OutputFile();
    static void OutputFile(QString const& path);

    using SynthesizerFactory = std::function<std::unique_ptr<NoteSynthesizer>()>;
    // Replaces the FluidSynth synthesiser (for tests); an empty factory
    // brings it back. The factory may answer nullptr: a silent player.
    static void SetSynthesizerFactory(SynthesizerFactory factory);

private:
    NoteSynthesizer* synthesizer();
    void noteOn(int note, int velocity);
    void noteOff(int note);

    std::unique_ptr<NoteSynthesizer> synthesizer_;
    bool made_ = false;
    bool closed_ = false;
    int instrument_ = 1;
    // The programme last sent to the melodic channel; -1 before the first.
    int melodicProgram_ = -1;
    // The sounding notes with the channel each started on.
    std::multimap<int, int> sounding_;
};

} // namespace ravik

#pragma once

#include "ravik/ui/DesktopNotePlayer.h"

#include <functional>
#include <memory>
#include <vector>

namespace qvtest {

// One message a note player sent its synthesiser, with the milliseconds
// since the recording began.
struct SynthMessage {
    enum class Kind { Program, On, Off };
    Kind kind;
    int channel;
    // The programme of a Program message, else the MIDI note.
    int value;
    int velocity;
    qint64 at;
};

// While it lives, every note player made from then on sends its messages
// here instead of to FluidSynth; the FluidSynth synthesiser comes back
// afterwards.
class NoteRecording {
public:
    NoteRecording();
    ~NoteRecording();
    NoteRecording(NoteRecording const&) = delete;
    NoteRecording& operator=(NoteRecording const&) = delete;

    std::vector<SynthMessage> const& messages() const;
    // The messages of one kind, in order.
    std::vector<SynthMessage> ofKind(SynthMessage::Kind kind) const;
    void clear();
    // The most notes that sounded at once.
    int mostSounding() const;
    // The milliseconds since the recording began.
    qint64 now() const;
    // Runs `act` from the event loop once the n-th message (from 1) of that
    // kind has come.
    void whenMessage(SynthMessage::Kind kind, int n, std::function<void()> act);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace qvtest

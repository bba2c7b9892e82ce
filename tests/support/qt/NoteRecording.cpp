/*
 * Captures what note players send their synthesiser in a State shared by the recording and each
 * synthesiser its factory makes. A call on a RecordingSynthesizer goes through State::add, which
 * stamps and stores the message, then posts the triggers whose count it has reached. The queries
 * work out their answers from the stored list when asked.
 */
#include "tests/support/qt/NoteRecording.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <map>
#include <utility>

namespace qvtest {

struct NoteRecording::State {
    struct Trigger {
        SynthMessage::Kind kind;
        int n;
        std::function<void()> act;
    };

    void add(SynthMessage::Kind kind, int channel, int value, int velocity)
    {
        messages.push_back({kind, channel, value, velocity, clock.elapsed()});
        // The count includes the message just stored, so n starts at 1: after On, Off, On the last
        // message gives 2 and matches a trigger {On, 2}.
        auto const seen = std::count_if(messages.begin(), messages.end(), [kind](SynthMessage const& m) {
            return m.kind == kind;
        });
        // The zero timer defers act until the event loop runs, so it can call the player without
        // re-entering add().
        for (Trigger const& trigger : triggers)
            if (trigger.kind == kind && trigger.n == seen)
                QTimer::singleShot(0, QCoreApplication::instance(), trigger.act);
    }

    std::vector<SynthMessage> messages;
    std::vector<Trigger> triggers;
    QElapsedTimer clock;
};

namespace {

class RecordingSynthesizer : public ravik::NoteSynthesizer {
public:
    explicit RecordingSynthesizer(std::shared_ptr<NoteRecording::State> state) : state_(std::move(state)) {}

    void ProgramChange(int channel, int program) override { state_->add(SynthMessage::Kind::Program, channel, program, 0); }
    void NoteOn(int channel, int key, int velocity) override { state_->add(SynthMessage::Kind::On, channel, key, velocity); }
    void NoteOff(int channel, int key) override { state_->add(SynthMessage::Kind::Off, channel, key, 0); }

private:
    std::shared_ptr<NoteRecording::State> state_;
};

} // namespace

NoteRecording::NoteRecording()
    : state_(std::make_shared<State>())
{
    state_->clock.start();
    // The factory holds the State itself, not the recording, so synthesisers that outlive the
    // recording still have somewhere to write.
    ravik::DesktopNotePlayer::SetSynthesizerFactory(
        [state = state_] { return std::make_unique<RecordingSynthesizer>(state); });
}

NoteRecording::~NoteRecording()
{
    ravik::DesktopNotePlayer::SetSynthesizerFactory({});
}

std::vector<SynthMessage> const& NoteRecording::messages() const
{
    return state_->messages;
}

std::vector<SynthMessage> NoteRecording::ofKind(SynthMessage::Kind kind) const
{
    std::vector<SynthMessage> found;
    for (SynthMessage const& message : state_->messages)
        if (message.kind == kind)
            found.push_back(message);
    return found;
}

void NoteRecording::clear()
{
    // The clock is not restarted, so later times still count from construction.
    state_->messages.clear();
    // An act already posted still runs, because its timer holds a copy.
    state_->triggers.clear();
}

int NoteRecording::mostSounding() const
{
    std::map<std::pair<int, int>, int> count;
    int sounding = 0;
    int most = 0;
    for (SynthMessage const& message : state_->messages) {
        // Notes are told apart by channel and key, and an Off for a note that is not sounding is
        // ignored. On 60, On 64, Off 60, On 67 on one channel sounds 1, 2, 1, 2 notes, so the
        // result is 2.
        int& note = count[{message.channel, message.value}];
        if (message.kind == SynthMessage::Kind::On) {
            ++note;
            most = std::max(most, ++sounding);
        } else if (message.kind == SynthMessage::Kind::Off && note > 0) {
            --note;
            --sounding;
        }
    }
    return most;
}

qint64 NoteRecording::now() const
{
    return state_->clock.elapsed();
}

void NoteRecording::whenMessage(SynthMessage::Kind kind, int n, std::function<void()> act)
{
    // Matching happens only as a message arrives, so register before the n-th one comes.
    state_->triggers.push_back({kind, n, std::move(act)});
}

} // namespace qvtest

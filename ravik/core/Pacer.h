#pragma once

#include <QElapsedTimer>

#include <functional>
#include <memory>

class QTimer;

namespace ravik {

// Shows changes that come in quick succession at most about once per
// interval: the first change after a quiet interval is shown at once, the
// ones after it are held and shown together, by the show action, when the
// interval is over. Meant for views that would otherwise lay out or repaint
// once per message. The action runs from the event loop of the thread that
// made the pacer.
class Pacer {
public:
    Pacer(int intervalMilliseconds, std::function<void()> show);
    ~Pacer();
    Pacer(Pacer const&) = delete;
    Pacer& operator=(Pacer const&) = delete;

    // Called for each change: false when it is to be shown at once (which
    // counts as a showing), true when it is held for the coming showing.
    bool Hold();
    // Holds the changes from now on for the coming showing even after a
    // quiet interval: for a run of changes known to begin, whose first one
    // need not be shown alone. They are shown when the interval is over,
    // counted from the last showing or, after a quiet one, from now.
    void HoldComing();
    bool Holding() const { return holding_; }
    // Shows what is held now, e.g. before something reads what is shown.
    void Flush();
    // Forgets what is held without showing it.
    void Cancel();

    int Interval() const { return interval_; }

private:
    void show();

    int interval_;
    std::function<void()> show_;
    std::unique_ptr<QTimer> timer_;
    // When the changes were last shown; invalid before the first.
    QElapsedTimer shown_;
    bool holding_ = false;
};

} // namespace ravik

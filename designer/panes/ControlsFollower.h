#pragma once

#include <QString>

#include <chrono>
#include <memory>

class Ctrl_Controls;
class MessageHandler;

namespace ravik {
class Dictionary;
class Timer;
} // namespace ravik

// Keeps the panes of the Control page following their drivers while the
// page is shown. The desktop's own engine is read where it lives, once a
// period. A device is asked with one "ReadAll" at a time, once a period
// after the last answer, and not at all while it reports its values by
// itself within the period: the panes never change faster than the device
// answers, and nothing is asked for a page that nobody sees.
class ControlsFollower : public std::enable_shared_from_this<ControlsFollower> {
public:
    // How often the shown panes are brought up to date, in milliseconds;
    // 0 follows nothing.
    static inline int PeriodMs = 1000;
    // How long a request that is not answered holds back the next one.
    static constexpr int AnswerWaitMs = 10000;

    explicit ControlsFollower(Ctrl_Controls& page);
    ~ControlsFollower();
    ControlsFollower(ControlsFollower const&) = delete;
    ControlsFollower& operator=(ControlsFollower const&) = delete;

    // Follows the device whose panes the page shows now; an empty key
    // follows none.
    void Follow(QString const& device);
    // Values of the device reached the panes without being asked for.
    void Heard(QString const& device);

private:
    class Answer;

    void tick();
    bool pageShown() const;
    void readLocal();
    void ask();
    void answered(Answer const& answer, std::shared_ptr<ravik::Dictionary> const& values);

    Ctrl_Controls& page_;
    QString device_;
    std::shared_ptr<ravik::Timer> timer_;
    // The handler of the request on its way; nullptr while none is.
    std::shared_ptr<MessageHandler> asking_;
    std::chrono::steady_clock::time_point askedAt_;
    std::chrono::steady_clock::time_point heardAt_;
    bool routingAnswer_ = false;
};

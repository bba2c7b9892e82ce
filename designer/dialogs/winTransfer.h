#pragma once

#include "ravik/core/Pacer.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopProgressBar.h"
#include "ravik/ui/DesktopWindow.h"

#include <cstdint>

// Progress of a long transfer with a device: a message, a bar counting the
// steps and a second bar for the current step. The feature running the
// transfer drives it and closes it; the window never closes itself. After
// the user has closed it, the next progress call brings up a fresh one.
class winTransfer : public ravik::DesktopWindow {
public:
    winTransfer();

    // The shared window, made (and shown) when there is none.
    static std::shared_ptr<winTransfer> Instance();

    void Init(QString const& title, QString const& message, std::int64_t max1, std::int64_t max2);
    void OneAdd(QString const& message);
    void TwoSet(std::int64_t value, std::int64_t max);
    void TwoReset();
    bool _FileClose_Action();

    std::shared_ptr<ravik::DesktopLabel> const& fldMsg() const { return fldMsg_; }
    std::shared_ptr<ravik::DesktopProgressBar> const& ProgressBar1() const { return bar1_; }
    std::shared_ptr<ravik::DesktopProgressBar> const& ProgressBar2() const { return bar2_; }

    // The device a running restore writes; kept for the feature.
    QString deviceName;

private:
    std::shared_ptr<ravik::DesktopLabel> fldMsg_;
    std::shared_ptr<ravik::DesktopProgressBar> bar1_;
    std::shared_ptr<ravik::DesktopProgressBar> bar2_;
    // A transfer sets the step's bar once per chunk: the window and its bars
    // are drawn at most every few frames.
    static constexpr int UpdateInterval = 50;
    ravik::Pacer refreshes_{UpdateInterval, [this] {
        if (!IsClosed())
            Refresh();
    }};
};

#pragma once

#include "ravik/core/Pacer.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopProgressBar.h"
#include "ravik/ui/DesktopWindow.h"

#include <cstdint>
#include <functional>

// Progress of a long transfer with a device: a line saying what runs, a bar
// counting the steps, a second bar for the bytes of the current step with
// their count, and Cancel. The feature running the transfer drives it and
// closes it; the window never closes itself. After the user has closed it,
// the next progress call brings up a fresh one. It shows no menu bar.
class winTransfer : public ravik::DesktopWindow {
public:
    winTransfer();

    // The shared window, made (and shown) when there is none.
    static std::shared_ptr<winTransfer> Instance();
    // The shared window while it is open; never makes one.
    static std::shared_ptr<winTransfer> Opened();

    void Init(QString const& title, QString const& message, std::int64_t max1, std::int64_t max2);
    void OneAdd(QString const& message);
    // Bytes of the current step: `value` of `max` (a max of 0 keeps the one
    // set before).
    void TwoSet(std::int64_t value, std::int64_t max);
    void TwoReset();
    bool _FileClose_Action();

    // Makes the transfer that runs stoppable: Cancel, and the user closing
    // the window, run `stop` once (it sends nothing further and cleans up
    // what the transfer left). Without one Cancel is disabled. Finish
    // forgets it.
    void Cancellable(std::function<void()> stop);
    // The transfer has ended: the window closes without stopping anything.
    void Finish();

    std::shared_ptr<ravik::DesktopLabel> const& fldMsg() const { return fldMsg_; }
    std::shared_ptr<ravik::DesktopProgressBar> const& ProgressBar1() const { return bar1_; }
    std::shared_ptr<ravik::DesktopProgressBar> const& ProgressBar2() const { return bar2_; }
    // The count as shown, with a held one put in first.
    std::shared_ptr<ravik::DesktopLabel> const& fldCount();
    std::shared_ptr<ravik::DesktopButton> const& btnCancel() const { return btnCancel_; }

    // The device a running restore writes; kept for the feature.
    QString deviceName;

private:
    void stopTransfer();
    void showCount();

    std::shared_ptr<ravik::DesktopLabel> fldMsg_;
    std::shared_ptr<ravik::DesktopProgressBar> bar1_;
    std::shared_ptr<ravik::DesktopProgressBar> bar2_;
    std::shared_ptr<ravik::DesktopLabel> fldCount_;
    std::shared_ptr<ravik::DesktopButton> btnCancel_;
    std::function<void()> stop_;
    // A transfer sets the step's bar once per chunk: the bars and the count
    // are drawn at most ten times a second (each drawing costs as much as
    // tens of chunks' own work), and only they are drawn.
    static constexpr int UpdateInterval = 100;
    // The byte count of the last TwoSet, not yet in its label.
    bool countHeld_ = false;
    ravik::Pacer refreshes_{UpdateInterval, [this] {
        if (countHeld_)
            showCount();
    }};
};

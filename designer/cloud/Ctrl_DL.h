#pragma once

#include "designer/cloud/CCURL.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Event.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/Timer.h"
#include "ravik/ui/DesktopContainer.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopProgressBar.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// The download pane's worker: one transfer at a time on a thread of its own.
class CThread {
public:
    ~CThread();

    // The current transfer; none until the first one is set up.
    std::shared_ptr<CCURL> curl() const;
    void curl(std::shared_ptr<CCURL> transfer);
    // The pending text of the current transfer, now cleared; a missing
    // transfer is a NilObjectException.
    QString GetMessage();

    std::atomic<bool> Resume{false};
    QString fileName;
    std::shared_ptr<ravik::FolderItem> file;
    std::atomic<int> Priority{5};

    bool IsRunning() const { return running_; }
    // Starts the body on the thread; ThreadAlreadyRunningException while it
    // runs.
    void Start(std::function<void()> body);
    // Waits for the body to end.
    void Join();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<CCURL> curl_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

// The download pane: fetches the entries of a download list one after the
// other into their destination files and shows how far it has got. A
// transfer writes "<destination>.part", which a resume continues; the file
// takes its own name only when it is complete and, for an entry with a
// "sha256", matches it.
class Ctrl_DL : public ravik::DesktopContainer {
public:
    Ctrl_DL();
    ~Ctrl_DL() override;

    void Download_Start(std::shared_ptr<ravik::Dictionary> files);
    void Download_Stop();
    void Download_Resume();
    // Stops a running transfer and waits for the worker, so that nothing
    // outlives the pane's window.
    void Download_Shutdown();

    ravik::Event<void(Ctrl_DL&, std::shared_ptr<ravik::Dictionary> entry, QString const& message)> FileDone;
    ravik::Event<void(Ctrl_DL&, QString const& message)> Error;
    ravik::Event<void(Ctrl_DL&, QString const& message)> DownloadComplete;
    ravik::Event<void(Ctrl_DL&, std::int64_t index, QString const& message)> FileStopped;

    std::shared_ptr<ravik::DesktopProgressBar> const& ProgressBar1() const { return ProgressBar1_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldFilename() const { return fldFilename_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldFileCount() const { return fldFileCount_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldSpeed() const { return fldSpeed_; }
    std::shared_ptr<ravik::DesktopProgressBar> const& ProgressBar2() const { return ProgressBar2_; }
    ravik::Timer& Timer1() { return *Timer1_; }
    CThread& dlThread() { return dlThread_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldFileMax() const { return fldFileMax_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label2() const { return Label2_; }
    std::int64_t fileIndex() const { return fileIndex_; }

    // The download account and trust file every transfer uses; from the
    // service settings unless a caller sets them.
    QString downloadUserName;
    QString downloadPassword;
    QString trustFile;

    // The pause between two files.
    static inline int PauseMs = 1000;

    void Timer1_Action();

private:
    void Layout();
    void CreateControls();
    void dlThread_Run();
    void Download_Next();
    // Runs on the main thread, from the worker.
    void onMain(std::function<void()> work);
    void startPoll();
    void pollNow();

    std::shared_ptr<ravik::Dictionary> dictFiles_;
    std::atomic<std::int64_t> fileIndex_{0};

    std::shared_ptr<ravik::DesktopProgressBar> ProgressBar1_;
    std::shared_ptr<ravik::DesktopLabel> fldFilename_;
    std::shared_ptr<ravik::DesktopLabel> fldFileCount_;
    std::shared_ptr<ravik::DesktopLabel> fldSpeed_;
    std::shared_ptr<ravik::DesktopProgressBar> ProgressBar2_;
    std::unique_ptr<ravik::Timer> Timer1_;
    std::shared_ptr<ravik::DesktopLabel> fldFileMax_;
    std::shared_ptr<ravik::DesktopLabel> Label2_;
    CThread dlThread_;

    // The main thread's object that the worker's requests are queued to.
    std::unique_ptr<QObject> mainContext_;
    // Whether the poll stops after its next tick (a file is done).
    std::atomic<bool> pollOnce_{false};
    // The worker waits between two files until the poll reported the first.
    std::mutex reportMutex_;
    std::condition_variable reported_;
    bool doneReported_ = false;
    std::atomic<bool> quitting_{false};
};

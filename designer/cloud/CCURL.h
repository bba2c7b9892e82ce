#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// One authenticated file download over libcurl. The worker thread that runs
// Perform writes the progress text, the file percentage and the state; the
// main thread reads them through Take, which hands out the pending text
// once and the state in the same step.
class CCURL {
public:
    CCURL();
    ~CCURL();
    CCURL(CCURL const&) = delete;
    CCURL& operator=(CCURL const&) = delete;

    // What the poll takes in one step.
    struct State {
        QString message; // the pending text, now cleared
        QString status;
        std::int64_t percentOfFile = 0;
    };

    QString OptionURL;
    QString OptionUsername;
    QString OptionPassword;
    QString OptionTrustFile; // PEM authorities; empty: the system's
    std::int64_t OptionResumeFromLarge = 0;

    // The open destination; written by Event_Write.
    QFile* bs = nullptr;
    // Bytes of the file on disk before this transfer (a resume).
    std::int64_t offset = 0;

    // Runs the transfer on the calling thread: 0 completed, 42 cancelled
    // (Cancel), 22 an error reply (status 400 or above), another libcurl
    // code otherwise.
    int Perform();
    // May be called from any thread while Perform runs.
    void Cancel() { cancel_ = true; }

    // The worker's side of the state: a result text and its status are
    // published together.
    void Publish(QString const& message, QString const& status);
    void Status(QString const& status);
    QString Status() const;
    State Take();
    // The pending text, now cleared.
    QString GetMessage();
    std::int64_t PercentOfFile() const;

    // The callbacks (public for the tables of the tests).
    std::int64_t Event_Write(char const* data, std::int64_t length);
    bool Event_Progress(std::int64_t total, std::int64_t received, double percent);
    // The receive-speed cap for a file of that many bytes.
    static std::int64_t SpeedCap(std::int64_t total);
    // The cap the last progress event chose.
    std::int64_t MaxRecvSpeed() const { return maxRecvSpeed_; }
    QString Message() const;

    // The microsecond clock of the samples; tests set their own.
    static inline double (*Microseconds)() = nullptr;

private:
    void* handle_;
    std::atomic<bool> cancel_{false};
    mutable std::mutex mutex_;
    QString message_;
    QString status_;
    std::int64_t percentOfFile_ = 0;
    std::int64_t maxRecvSpeed_ = 0;
    std::vector<double> positions_;
    std::vector<double> times_;
};

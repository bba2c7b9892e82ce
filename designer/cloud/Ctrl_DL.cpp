/*
 * Downloads the files of a list one after another on a worker thread and reports them on the main
 * thread. Download_Start or Download_Resume starts the worker, whose loop in Download_Next makes a
 * CCURL per file, fills a ".part" file and publishes a status with a result text. Timer1_Action
 * polls the current CCURL, updates the controls and raises the events. Between two files the
 * worker waits for the poll's report before it moves fileIndex_ on. Download_Shutdown must end the
 * worker before the members are destroyed.
 */
#include "designer/cloud/Ctrl_DL.h"

#include "designer/app/ServiceSettings.h"
#include "designer/cloud/UpdateFolders.h"
#include "designer/core/Function_Lib.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>

using ravik::Dictionary;
using ravik::Variant;

namespace {

// Timer1_Action branches on these words: Done ends a file with more to come, Complete ends the
// last one of the list.
QString const Running = QStringLiteral("Running");
QString const Stopped = QStringLiteral("Stopped");
QString const Failed = QStringLiteral("Error");
QString const Done = QStringLiteral("Done");
QString const Complete = QStringLiteral("Complete");

QString resultText(int code, char const* outcome)
{
    return QStringLiteral("Result: %1 %2").arg(code).arg(QLatin1String(outcome));
}

} // namespace

CThread::~CThread()
{
    Join();
}

std::shared_ptr<CCURL> CThread::curl() const
{
    std::lock_guard lock(mutex_);
    return curl_;
}

// The worker replaces the transfer while the main thread may be polling or cancelling it. The
// getter hands out a shared_ptr copy, so the old transfer lives until its reader lets go.
void CThread::curl(std::shared_ptr<CCURL> transfer)
{
    std::lock_guard lock(mutex_);
    curl_ = std::move(transfer);
}

QString CThread::GetMessage()
{
    auto const transfer = curl();
    if (!transfer)
        throw ravik::NilObjectException(QStringLiteral("The download has no transfer yet."));
    return transfer->GetMessage();
}

// running_ is true from before the thread starts until the body returns. thread_ has no lock, so
// Start and Join belong on one thread. An exception that leaves the body would end the program.
void CThread::Start(std::function<void()> body)
{
    if (running_)
        throw ravik::ThreadAlreadyRunningException(QStringLiteral("The download is running already."));
    // A thread whose body has ended is still joinable, and assigning to a joinable std::thread
    // ends the program.
    Join();
    running_ = true;
    thread_ = std::thread([this, body = std::move(body)] {
        body();
        running_ = false;
    });
}

void CThread::Join()
{
    if (thread_.joinable())
        thread_.join();
}

// mainContext_ is made here because a QObject belongs to the thread that creates it, and the
// worker's queued calls run on that thread.
Ctrl_DL::Ctrl_DL() : ravik::DesktopContainer(560, 129), mainContext_(std::make_unique<QObject>())
{
    Layout();
    CreateControls();
    // CreateControls leaves the timer on; a tick before the first transfer would raise
    // NilObjectException.
    Timer1_->Enabled(false);
    fldFilename_->Text(QStringLiteral("Ready"));
    fldSpeed_->Text(QString());
    ProgressBar1_->Value(0);
    ProgressBar1_->MaximumValue(0);
    ProgressBar2_->Value(0);
    ProgressBar2_->MaximumValue(0);
    ServiceSettings const settings = ServiceSettings::Current();
    downloadUserName = settings.downloadUserName;
    downloadPassword = ServiceSettings::DownloadPassword();
    trustFile = settings.trustFile;
}

Ctrl_DL::~Ctrl_DL()
{
    Download_Shutdown();
}

void Ctrl_DL::Layout()
{
    BackgroundColor(ravik::Color(0x00FFFFFF));
    HasBackgroundColor(false);
    AllowFocus(false);
    AllowTabs(true);
}

void Ctrl_DL::CreateControls()
{
    using Align = ravik::DesktopLabel::TextAlignments;
    auto label = [this](char const* name, int left, int top, int width, QString const& text, Align align) {
        auto control = NewControl<ravik::DesktopLabel>(QLatin1String(name), left, top, width, 20);
        control->Text(text);
        control->TextAlignment(align);
        control->Selectable(false);
        return control;
    };
    ProgressBar1_ = NewControl<ravik::DesktopProgressBar>(QStringLiteral("ProgressBar1"), 20, 40, 520, 20);
    fldFilename_ = label("fldFilename", 20, 20, 450, QStringLiteral("..."), Align::Default);
    fldFileCount_ = label("fldFileCount", 472, 20, 27, QStringLiteral("0"), Align::Right);
    fldSpeed_ = label("fldSpeed", 20, 89, 520, QStringLiteral("..."), Align::Default);
    ProgressBar2_ = NewControl<ravik::DesktopProgressBar>(QStringLiteral("ProgressBar2"), 20, 69, 520, 20);
    Timer1_ = std::make_unique<ravik::Timer>();
    Timer1_->Period(500);
    Timer1_->RunMode(ravik::Timer::RunModes::Multiple);
    Timer1_->Enabled(true);
    Timer1_->Action.AddHandler([this](ravik::Timer&) { Timer1_Action(); });
    dlThread_.Priority = 5;
    fldFileMax_ = label("fldFileMax", 513, 20, 27, QStringLiteral("0"), Align::Left);
    Label2_ = label("Label2", 500, 19, 13, QStringLiteral("/"), Align::Center);
}

// A null list counts as 0 files here; the worker then raises the exception and shows it in a
// message box. Worker and poll both read the list without a lock, so it must not change during a
// download.
void Ctrl_DL::Download_Start(std::shared_ptr<Dictionary> files)
{
    dictFiles_ = std::move(files);
    fileIndex_ = 0;
    qsizetype const count = dictFiles_ ? dictFiles_->KeyCount() : 0;
    ProgressBar1_->Value(0);
    ProgressBar1_->MaximumValue(count);
    ProgressBar2_->Value(0);
    ProgressBar2_->MaximumValue(100);
    fldFileCount_->Text(QString::number(fileIndex_));
    fldFileMax_->Text(QString::number(count));
    dlThread_.Start([this] { dlThread_Run(); });
}

// Only asks for the stop and returns. The worker then leaves Perform with 42, and a later poll
// raises FileStopped.
void Ctrl_DL::Download_Stop()
{
    if (auto const transfer = dlThread_.curl())
        transfer->Cancel();
}

// fileIndex_ is left alone, so the worker continues with the file it stopped at.
void Ctrl_DL::Download_Resume()
{
    dlThread_.Resume = true;
    dlThread_.Start([this] { dlThread_Run(); });
}

// quitting_ is set before the cancel. The worker stores its transfer before it tests quitting_, so
// it either sees the flag or has a transfer that the cancel reaches. Notifying under the lock
// keeps the wake-up from falling between the worker's test and its wait.
void Ctrl_DL::Download_Shutdown()
{
    quitting_ = true;
    Download_Stop();
    {
        std::lock_guard lock(reportMutex_);
        reported_.notify_all();
    }
    // This wait cannot deadlock on the worker's calls to the main thread, because they are only
    // queued, and quitting_ ends its wait for a report.
    dlThread_.Join();
    Timer1_->Enabled(false);
}

void Ctrl_DL::dlThread_Run()
{
    Download_Next();
}

// Returns at once; the work runs later on the main thread, in the order queued. Calls still
// pending when mainContext_ is destroyed are dropped.
void Ctrl_DL::onMain(std::function<void()> work)
{
    QMetaObject::invokeMethod(
        mainContext_.get(), [work = std::move(work)] { ravik::Guard(work); }, Qt::QueuedConnection);
}

void Ctrl_DL::startPoll()
{
    onMain([this] {
        Timer1_->Period(500);
        Timer1_->RunMode(ravik::Timer::RunModes::Multiple);
        Timer1_->Enabled(true);
    });
}

// Queues a tick instead of waiting up to 500 ms for one. Whichever tick comes first clears
// pollOnce_ and stops the timer; startPoll turns it on again for the next file.
void Ctrl_DL::pollNow()
{
    pollOnce_ = true;
    onMain([this] { Timer1_Action(); });
}

void Ctrl_DL::Download_Next()
{
    try {
        for (;;) {
            if (!dictFiles_)
                throw ravik::NilObjectException(QStringLiteral("The download has no list."));
            std::int64_t const index = fileIndex_;
            QString const key = dictFiles_->Key(index).StringValue();
            auto const entry = dictFiles_->Value(key).ObjectValue<Dictionary>();
            if (!entry)
                throw ravik::TypeMismatchException(QStringLiteral("The download entry of %1 is not a dictionary.").arg(key));

            auto transfer = std::make_shared<CCURL>();
            transfer->OptionURL = entry->Value(QStringLiteral("url")).StringValue();
            transfer->OptionUsername = downloadUserName;
            transfer->OptionPassword = downloadPassword;
            transfer->OptionTrustFile = trustFile;
            dlThread_.fileName = key;
            dlThread_.curl(transfer);
            dlThread_.Priority = 10;
            auto const dest = entry->Value(QStringLiteral("destFile")).ObjectValue<ravik::FolderItem>();
            if (!dest)
                throw ravik::TypeMismatchException(QStringLiteral("The destination of %1 is not a file.").arg(key));
            dlThread_.file = dest;
            // The first file uses the flag up, so the files after it start afresh even in a
            // resumed run.
            bool const resuming = dlThread_.Resume.exchange(false);

            QString const partPath = dest->NativePath() + QStringLiteral(".part");
            QDir().mkpath(QFileInfo(partPath).absolutePath());
            QFile part(partPath);
            if (resuming) {
                if (!part.exists() || !part.open(QIODevice::WriteOnly | QIODevice::Append))
                    throw ravik::IOException(QStringLiteral("The partial file %1 cannot be continued.").arg(partPath));
            } else {
                QFile::remove(partPath);
                if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw ravik::IOException(QStringLiteral("The file %1 cannot be written.").arg(partPath));
            }
            transfer->bs = &part;
            transfer->Status(Running);
            if (resuming) {
                // Append mode writes at the end, so the size of the partial file is both the
                // position asked of the server and the amount the progress text adds.
                std::int64_t const length = part.size();
                transfer->offset = length;
                transfer->OptionResumeFromLarge = length;
            }
            startPoll();
            int const code = quitting_ ? 42 : transfer->Perform();
            // The transfer stays reachable through dlThread_ after the local file object is gone,
            // so its pointer is cleared. Closing then flushes the bytes that the checksum has to
            // read.
            transfer->bs = nullptr;
            part.close();

            // A stopped or failed transfer leaves its ".part" file for Download_Resume. A checksum
            // mismatch deletes it, since appending cannot mend wrong bytes.
            if (code == 42) {
                transfer->Publish(resultText(code, "download stopped"), Stopped);
                return;
            }
            if (code != 0) {
                transfer->Publish(resultText(code, "download failed"), Failed);
                return;
            }
            QString const sum = entry->Lookup(QStringLiteral("sha256"), QString()).StringValue();
            if (!sum.isEmpty() && UpdateFolders::FileSha256(partPath) != sum.toLatin1().toLower()) {
                QFile::remove(partPath);
                transfer->Publish(QStringLiteral("The download of %1 does not match its checksum and was deleted.").arg(key),
                                  Failed);
                return;
            }
            // QFile::rename does not overwrite, so an older file has to go first.
            QFile::remove(dest->NativePath());
            if (!QFile::rename(partPath, dest->NativePath()))
                throw ravik::IOException(QStringLiteral("The file %1 cannot be put in place.").arg(dest->NativePath()));

            QString const text = resultText(0, "download is complete");
            // With three entries, indexes 0 and 1 end as Done and index 2 as Complete.
            if (index >= dictFiles_->KeyCount() - 1) {
                transfer->Publish(text, Complete);
                pollNow();
                return;
            }
            {
                // Reset before the publish: otherwise a quick poll could report the file first,
                // this line would erase that report, and the worker would wait on.
                std::lock_guard lock(reportMutex_);
                doneReported_ = false;
            }
            transfer->Publish(text, Done);
            pollNow();
            auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(PauseMs);
            std::unique_lock lock(reportMutex_);
            // The first wait is the pause of PauseMs, cut short only by quitting. The second lasts
            // until the poll has reported the file, so fileIndex_ still names it at that moment.
            reported_.wait_until(lock, until, [this] { return bool(quitting_); });
            reported_.wait(lock, [this] { return doneReported_ || quitting_; });
            if (quitting_)
                return;
            fileIndex_ = index + 1;
        }
    } catch (ravik::RuntimeException const& error) {
        QString const text = Function_Lib::CheckError(error, QStringLiteral("Download_Next"));
        onMain([text] { ravik::MessageBox(text); });
    } catch (std::exception const& error) {
        QString const text = Function_Lib::CheckError(ravik::RuntimeException(QString::fromUtf8(error.what())),
                                                      QStringLiteral("Download_Next"));
        onMain([text] { ravik::MessageBox(text); });
    }
}

void Ctrl_DL::Timer1_Action()
{
    auto const transfer = dlThread_.curl();
    if (!transfer)
        throw ravik::NilObjectException(QStringLiteral("The download has no transfer yet."));
    // Take empties the text but keeps the status. The tests for a non-empty text below therefore
    // raise a result's events once, however many ticks see the same status.
    CCURL::State const state = transfer->Take();
    std::int64_t const index = fileIndex_;
    QString const key = dictFiles_->Key(index).StringValue();
    auto const entry = dictFiles_->Value(key).ObjectValue<Dictionary>();
    QString const& text = state.message;

    ProgressBar1_->Value(double(index + 1));
    if (state.status == Complete) {
        ProgressBar2_->Value(100);
    } else {
        ProgressBar2_->Value(double(state.percentOfFile));
        fldFilename_->Text(QStringLiteral("Downloading... ") + key);
        fldFileCount_->Text(QString::number(index + 1));
    }
    // The poll stops before the events run: a handler may close the pane.
    if (pollOnce_.exchange(false))
        Timer1_->Enabled(false);
    if (state.status == Running) {
        if (!text.isEmpty()) {
            fldSpeed_->Text(text);
            if (ProgressBar2_->Value() >= 100)
                ProgressBar2_->Value(0);
        }
    } else if (state.status == Stopped) {
        if (!text.isEmpty()) {
            fldSpeed_->Text(text);
            FileStopped.Raise(*this, index, text);
        }
    } else if (state.status == Done) {
        ProgressBar2_->Value(100);
        if (!text.isEmpty()) {
            fldFilename_->Text(fldFilename_->Text() + QStringLiteral(" DONE!"));
            fldSpeed_->Text(text);
            {
                // The worker is released before the handlers run, so it may begin the next file
                // while they are still busy.
                std::lock_guard lock(reportMutex_);
                doneReported_ = true;
            }
            reported_.notify_all();
            FileDone.Raise(*this, entry, text);
        }
    } else if (state.status == Complete) {
        if (!text.isEmpty()) {
            fldSpeed_->Text(text);
            // FileDone comes first, so the last file is handled like the others before the list is
            // reported as complete.
            FileDone.Raise(*this, entry, text);
            DownloadComplete.Raise(*this, text);
        }
    } else if (state.status == Failed) {
        if (!text.isEmpty()) {
            fldSpeed_->Text(text);
            Error.Raise(*this, text);
        }
    }
}

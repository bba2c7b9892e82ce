/*
 * Runs one HTTPS download through a libcurl handle and keeps its progress for another thread to
 * read. Perform sets the options and blocks; meanwhile libcurl calls back into Event_Write, which
 * stores the bytes, and Event_Progress, which builds the text and adjusts the receive-speed cap.
 * Text, status and percentage share one mutex, and Take reads all three from the same moment. The
 * options, bs and offset must be set before Perform starts.
 */
#include "designer/cloud/CCURL.h"

#include <QElapsedTimer>

#include <curl/curl.h>

#include <cmath>

namespace {

double steadyMicroseconds()
{
    static QElapsedTimer const clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1000.0;
}

// The patterns "0", "0.0" and "0%": rounded half away from zero, a point
// as the decimal separator whatever the locale.
QString whole(double value)
{
    return QString::number(std::llround(value));
}

QString oneDecimal(double value)
{
    return QString::number(std::round(value * 10.0) / 10.0, 'f', 1);
}

QString percent(double fraction)
{
    return whole(fraction * 100.0) + QLatin1Char('%');
}

// libcurl treats a return value other than the byte count it passed as a write error, so a chunk
// that Event_Write answers with 0 ends the transfer.
size_t writeChunk(char* data, size_t size, size_t count, void* self)
{
    return size_t(static_cast<CCURL*>(self)->Event_Write(data, std::int64_t(size * count)));
}

int progress(void* self, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<CCURL*>(self);
    // The total is 0 while the size is unknown; the share then stays 0. 250 of 1000 bytes give
    // 25.0.
    double const share = total > 0 ? 100.0 * double(received) / double(total) : 0.0;
    transfer->Event_Progress(total, received, share);
    return 0;
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

} // namespace

CCURL::CCURL()
{
    // The local static runs curl_global_init once, before the first handle is made, even when
    // several threads construct transfers.
    static CurlGlobal const global;
    handle_ = curl_easy_init();
}

CCURL::~CCURL()
{
    curl_easy_cleanup(static_cast<CURL*>(handle_));
}

// A limit itself belongs to the next step: 102,399 bytes give a cap of 4,096 bytes per second,
// 102,400 give 256,000. An unknown size of 0 falls in the lowest step.
std::int64_t CCURL::SpeedCap(std::int64_t total)
{
    if (total < 102'400)
        return 4'096;
    if (total < 3'072'000)
        return 256'000;
    if (total < 10'240'000)
        return 1'024'000;
    if (total < 102'400'000)
        return 3'072'000;
    return 16'384'000;
}

std::int64_t CCURL::Event_Write(char const* data, std::int64_t length)
{
    if (!bs || length < 0)
        return 0;
    // A short write counts as a failed one.
    return bs->write(data, length) == length ? length : 0;
}

bool CCURL::Event_Progress(std::int64_t total, std::int64_t received, double share)
{
    maxRecvSpeed_ = SpeedCap(total);
    if (handle_)
        curl_easy_setopt(static_cast<CURL*>(handle_), CURLOPT_MAX_RECV_SPEED_LARGE, curl_off_t(maxRecvSpeed_));
    QString text;
    if (total == 0) {
        text = QStringLiteral("Downloading...");
    } else {
        // A resumed reply counts only the remaining bytes, so those already on disk are added to
        // both sides: 600 KB on disk and 100 of 400 KB received read as 700 of 1000 KB, 70%.
        double const done = double(received + offset);
        double const size = double(total + offset);
        times_.push_back(Microseconds ? Microseconds() : steadyMicroseconds());
        positions_.push_back(done);
        if (positions_.size() <= 3) {
            text = QStringLiteral("Downloading %1 %2 of %3 KB")
                       .arg(percent(done / size), whole(done / 1024.0), whole(size / 1024.0));
        } else {
            // The average since the first sample, shown from the fourth sample on. 4096 KiB in 2
            // seconds give 4096 / 2 / 1000 = 2.048, printed as 2.0.
            double const seconds = (times_.back() - times_.front()) / 1'000'000.0;
            double const kib = (positions_.back() - positions_.front()) / 1024.0;
            double const speed = seconds > 0 ? kib / seconds / 1000.0 : 0.0;
            text = QStringLiteral("Downloading with %1 MB/s, %2, %3 of %4 MB")
                       .arg(oneDecimal(speed), percent(done / size), oneDecimal(done / 1024.0 / 1024.0),
                            oneDecimal(size / 1024.0 / 1024.0));
        }
    }
    // The lock covers only the hand-over. A text that nobody has taken yet is replaced by the
    // newer one.
    std::lock_guard lock(mutex_);
    percentOfFile_ = std::int64_t(std::trunc(share));
    message_ = text;
    return false;
}

int CCURL::Perform()
{
    auto* curl = static_cast<CURL*>(handle_);
    if (!curl)
        return CURLE_FAILED_INIT;
    QByteArray const url = OptionURL.toUtf8();
    QByteArray const user = OptionUsername.toUtf8();
    QByteArray const password = OptionPassword.toUtf8();
    QByteArray const trust = OptionTrustFile.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Only https, never a redirect: the account goes to the file host alone.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!trust.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, trust.constData());
    // An error page is no file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    if (!user.isEmpty() || !password.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    if (OptionResumeFromLarge > 0)
        curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(OptionResumeFromLarge));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeChunk);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // A return value of 1 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK (42), so Cancel takes
    // effect at the next progress call.
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, +[](void* self, curl_off_t total, curl_off_t now, curl_off_t ut,
                                                        curl_off_t un) -> int {
        progress(self, total, now, ut, un);
        return static_cast<CCURL*>(self)->cancel_ ? 1 : 0;
    });
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_MAX_RECV_SPEED_LARGE, curl_off_t(SpeedCap(0)));
    // A Cancel before the start gives the same code without a connection. The flag is not reset,
    // so a cancelled object stays cancelled.
    if (cancel_)
        return CURLE_ABORTED_BY_CALLBACK;
    return int(curl_easy_perform(curl));
}

void CCURL::Publish(QString const& message, QString const& status)
{
    std::lock_guard lock(mutex_);
    message_ = message;
    status_ = status;
}

void CCURL::Status(QString const& status)
{
    std::lock_guard lock(mutex_);
    status_ = status;
}

QString CCURL::Status() const
{
    std::lock_guard lock(mutex_);
    return status_;
}

CCURL::State CCURL::Take()
{
    std::lock_guard lock(mutex_);
    State state{message_, status_, percentOfFile_};
    // Only the text is used up; status and percentage remain for the next poll.
    message_.clear();
    return state;
}

QString CCURL::GetMessage()
{
    std::lock_guard lock(mutex_);
    QString text = message_;
    message_.clear();
    return text;
}

std::int64_t CCURL::PercentOfFile() const
{
    std::lock_guard lock(mutex_);
    return percentOfFile_;
}

QString CCURL::Message() const
{
    std::lock_guard lock(mutex_);
    return message_;
}

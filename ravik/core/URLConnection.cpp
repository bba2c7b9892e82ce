/*
 * Sends one HTTPS request with libcurl on a worker thread while the calling thread waits and, when
 * it is the application's main thread, keeps the event loop turning. The two threads share a
 * Transfer that the worker fills and the caller reads after the worker is joined. Headers, body,
 * trust file and reply limit have to be set before the send; they stay in the object for the next
 * one.
 */
#include "ravik/core/URLConnection.h"

#include "ravik/core/Exceptions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <thread>

namespace ravik {

namespace {

struct Transfer {
    QByteArray reply;
    qint64 limit = 0;
    bool overLimit = false;
    CURLcode code = CURLE_OK;
    long status = 0;
    char error[CURL_ERROR_SIZE] = {};
    std::atomic<bool> done{false};
};

// Keeps the reply's bytes; a reply beyond the limit ends the transfer.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    // With a limit of 100 and 90 bytes held, a block of 10 is kept and one of 11 is refused.
    // Returning 0 for a block that holds bytes makes libcurl abort with a write error.
    auto* transfer = static_cast<Transfer*>(target);
    if (transfer->limit > 0 && transfer->reply.size() + qint64(size * count) > transfer->limit) {
        transfer->overLimit = true;
        return 0;
    }
    transfer->reply.append(data, qsizetype(size * count));
    return size * count;
}

} // namespace

void URLConnection::SetRequestContent(QByteArray const& content, QString const& mimeType)
{
    content_ = content;
    mimeType_ = mimeType;
}

QString URLConnection::SendSync(QString const& method, QString const& url, int timeoutSeconds)
{
    // Cleared first, so a call that throws before a transfer leaves 0 and not the status of the
    // previous request.
    status_ = 0;
    if (!url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        throw IOException(QStringLiteral("Only https addresses are asked: ") + url);
    // Runs once per process; if it fails, the failure is remembered and later calls throw as well.
    static bool const ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(ready ? curl_easy_init() : nullptr, curl_easy_cleanup);
    if (!curl)
        throw IOException(QStringLiteral("The HTTP client could not be started."));

    auto transfer = std::make_shared<Transfer>();
    transfer->limit = maxReplyBytes_;
    QByteArray const address = url.toUtf8();
    QByteArray const verb = method.toUtf8();
    QByteArray const trust = trustFile_.toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl must not use signals for its time-outs here, as the transfer runs on a thread of its
    // own.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    if (!trust.isEmpty())
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, trust.constData());
    if (timeoutSeconds > 0)
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, long(timeoutSeconds));
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, verb.constData());
    // A POST without content still gets an empty body of length 0. libcurl does not copy the body,
    // so content_ must stay unchanged until the transfer ends.
    if (!content_.isEmpty() || method.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0) {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, content_.constData());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(content_.size()));
    }
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> list(nullptr, curl_slist_free_all);
    auto addHeader = [&](QString const& line) {
        QByteArray const bytes = line.toUtf8();
        // The append returns the head of the list, which is the pointer already held once there is
        // an entry; without the release, reset would free the list it is about to keep.
        list.reset(curl_slist_append(list.release(), bytes.constData()));
    };
    for (auto const& [name, value] : headers_)
        addHeader(name + QStringLiteral(": ") + value);
    if (!mimeType_.isEmpty())
        addHeader(QStringLiteral("Content-Type: ") + mimeType_);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, transfer->error);

    // The transfer runs beside the event loop, which goes on painting and
    // running timers, but takes no user input until the reply is in.
    CURL* handle = curl.get();
    std::thread worker([handle, transfer] {
        transfer->code = curl_easy_perform(handle);
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &transfer->status);
        transfer->done = true;
    });
    while (!transfer->done) {
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(2);
    }
    worker.join();
    status_ = int(transfer->status);
    // Checked before the code, because an aborted write also sets an error code and would be
    // reported as a general failure.
    if (transfer->overLimit)
        throw IOException(QStringLiteral("The reply of %1 is larger than %2 bytes.").arg(url).arg(maxReplyBytes_),
                          int(transfer->code));
    if (transfer->code != CURLE_OK) {
        QString detail = QString::fromUtf8(transfer->error);
        if (detail.isEmpty())
            detail = QString::fromUtf8(curl_easy_strerror(transfer->code));
        throw IOException(QStringLiteral("The request to %1 failed: %2").arg(url, detail), int(transfer->code));
    }
    return QString::fromUtf8(transfer->reply);
}

} // namespace ravik

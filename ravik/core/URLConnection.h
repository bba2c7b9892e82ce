#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <map>

namespace ravik {

// A synchronous HTTPS request. SendSync waits for the reply while the event
// loop keeps running without user input (windows repaint, timers fire), and
// raises IOException when the transfer fails: no connection, a certificate
// that does not chain to the trust file or names another host, the
// time-out, or an address that is not https. Redirects are not followed.
class URLConnection {
public:
    void RequestHeader(QString const& name, QString const& value) { headers_[name] = value; }
    void SetRequestContent(QByteArray const& content, QString const& mimeType);
    // The PEM file of the authorities the server's certificate must chain
    // to; empty: the system's.
    void TrustFile(QString const& path) { trustFile_ = path; }
    // A reply longer than this ends the transfer with IOException; 0 takes
    // any length.
    void MaxReplyBytes(qint64 bytes) { maxReplyBytes_ = bytes; }

    // The reply body, whatever the status. `timeoutSeconds` 0 waits as long
    // as the transfer runs.
    QString SendSync(QString const& method, QString const& url, int timeoutSeconds);
    int HTTPStatusCode() const { return status_; }

private:
    std::map<QString, QString> headers_;
    QByteArray content_;
    QString mimeType_;
    QString trustFile_;
    qint64 maxReplyBytes_ = 0;
    int status_ = 0;
};

} // namespace ravik

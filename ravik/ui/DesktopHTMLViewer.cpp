/*
 * Loads a page from an address or from given HTML text and shows it in a text browser whose
 * document fetches nothing by itself. An address goes through loadAddress, fetch and pageArrived,
 * while given text enters at showHtml; HTML from either then reaches fetchImages, and imageArrived
 * puts each picture into the document. The maps of pending and arrived images are keyed by
 * resolved address, and loadResource looks names up the same way. Loading a page calls stopAll
 * first, so that late answers for the former page are dropped. The control forwards its calls to
 * the widget and detaches it when destroyed.
 */
#include "ravik/ui/DesktopHTMLViewer.h"

#include "ravik/core/ProgramServices.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/Picture.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <map>

namespace ravik {

namespace {

// The name under which an image address's picture is shown: the address
// itself stays out of the document.
QUrl const PageImageName(QStringLiteral("ravik-page:image"));

bool isLocalFile(QUrl const& url)
{
    return url.isLocalFile() && !url.toLocalFile().isEmpty();
}

bool isSecureWeb(QUrl const& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !url.host().isEmpty();
}

bool mayLoadPage(QUrl const& url)
{
    return url.isValid() && (isSecureWeb(url) || isLocalFile(url));
}

// An https image may appear on any page, but a local image only on a page that is a local file
// itself. A page from the web therefore cannot draw in files of the user's disk.
bool mayLoadImage(QUrl const& image, QUrl const& page)
{
    return image.isValid() && (isSecureWeb(image) || (isLocalFile(image) && isLocalFile(page)));
}

// The content type decides when there is one: a reply typed text/html is no image even if its path
// ends in ".png". The suffix counts only when no type was sent.
bool looksLikeImage(QNetworkReply const& reply)
{
    QString const type = reply.header(QNetworkRequest::ContentTypeHeader).toString().trimmed().toLower();
    if (!type.isEmpty())
        return type.startsWith(QLatin1String("image/"));
    // Taking the path leaves the query out, so "/map.png?size=2" still has the suffix "png".
    QString const suffix = QFileInfo(reply.url().path()).suffix().toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")
        || suffix == QLatin1String("gif") || suffix == QLatin1String("bmp");
}

bool isPlainText(QNetworkReply const& reply)
{
    QString const type = reply.header(QNetworkRequest::ContentTypeHeader).toString().trimmed().toLower();
    if (!type.isEmpty())
        return type.startsWith(QLatin1String("text/plain"));
    return QFileInfo(reply.url().path()).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
}

// Why a transfer failed, in words that name no address.
QString failureReason(QNetworkReply const& reply, bool tooLarge, qint64 limit)
{
    // This test must come first: the abort in fetch ends the reply with OperationCanceledError,
    // which would otherwise read as a server that did not answer in time. The shift turns bytes
    // into megabytes, so the page limit of 4 << 20 gives 4.
    if (tooLarge)
        return QStringLiteral("it is larger than %1 MB").arg(limit >> 20);
    // A reply without an HTTP status, such as that of a local file, gives 0 here and is judged by
    // its error code below.
    int const status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QStringLiteral("the server answered %1").arg(status);
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("the server refused the connection");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("the server closed the connection");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("the server was not found");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return QStringLiteral("the server did not answer in time");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("the server's certificate is not trusted");
    case QNetworkReply::ContentNotFoundError: return QStringLiteral("it was not found");
    case QNetworkReply::ContentAccessDenied: return QStringLiteral("reading it is not allowed");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("the server sent it on to an address that is not secure");
    case QNetworkReply::TooManyRedirectsError: return QStringLiteral("the server sent it on too often");
    default: return QStringLiteral("loading failed (error %1)").arg(int(reply.error()));
    }
}

// TLS that trusts exactly the authorities of the program's CA bundle; a
// bundle that cannot be read, or no bundle handed in, trusts nobody.
QSslConfiguration trustedConfiguration()
{
    // The default configuration supplies everything but the authorities, which are replaced and
    // not added to. It is built again for each https request, so the bundle is read anew each
    // time.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    std::shared_ptr<ProgramServices const> const services = CurrentProgramServices();
    QString const bundle = services ? services->TrustFile() : QString();
    configuration.setCaCertificates(QSslCertificate::fromPath(bundle, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString));
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

} // namespace

// The widget may live longer than its control, so owner_ becomes null on detach and is tested
// before an event is raised. Its transfers belong to the page being shown and are tied to it by
// generation_.
class HTMLViewerWidget : public QTextBrowser {
public:
    explicit HTMLViewerWidget(DesktopHTMLViewer* owner) : owner_(owner)
    {
        setReadOnly(true);
        // The browser must not open links on its own; a click arrives as anchorClicked and passes
        // the same address test as LoadURL.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        net_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        connect(this, &QTextBrowser::anchorClicked, this, [this](QUrl const& link) {
            // A link such as "#part" points into the page being shown, so it scrolls and loads
            // nothing.
            if (link.hasFragment() && link.path().isEmpty()) {
                scrollToAnchor(link.fragment());
                return;
            }
            // A link the viewer may not follow leaves the page as it is.
            QUrl const target = base_.resolved(link);
            if (mayLoadPage(target))
                Guard([&] { loadAddress(target.toString()); });
        });
    }
    // The transfers are ended here, while the maps and the network manager still exist.
    ~HTMLViewerWidget() override { stopAll(); }

    // The control has gone: nothing more is reported to it.
    void detach()
    {
        stopAll();
        owner_ = nullptr;
    }

    // Returns before the page arrives, but a refused address fails at once, so Error can be raised
    // inside this call. stopAll runs before the test, so even a refused address ends the page
    // before it.
    void loadAddress(QString const& address)
    {
        stopAll();
        // The page before goes at once; the new one shows when it arrives.
        clear();
        QUrl const url(address.trimmed());
        if (!mayLoadPage(url)) {
            fail(QStringLiteral("only https addresses and local files are shown here"));
            return;
        }
        // A provisional base: pageArrived replaces it with the address the redirects led to.
        base_ = url;
        document()->setBaseUrl(url);
        page_ = fetch(url, DesktopHTMLViewer::MaxPageBytes, [this](QNetworkReply& reply, bool tooLarge) {
            pageArrived(reply, tooLarge);
        });
    }

    // The text is laid out at once and its images follow. With no image to fetch, DocumentComplete
    // is raised before this method returns. The base must be set before fetchImages, which
    // resolves relative names against it.
    void showHtml(QString const& html, QUrl const& base)
    {
        stopAll();
        base_ = base;
        document()->setBaseUrl(base);
        setHtml(html);
        fetchImages();
    }

    // page_ covers the time until the page arrives and pending_ the time its images take;
    // pageArrived clears the one before fetchImages fills the other.
    bool loading() const { return page_ || !pending_.empty(); }
    int imagesShown() const { return shown_; }

protected:
    // Everything the document asks for comes from here: the images that
    // arrived, and an empty answer for the rest, so that the document
    // itself never reads a file or an address.
    QVariant loadResource(int type, QUrl const& name) override
    {
        if (type == QTextDocument::ImageResource) {
            // The name is resolved exactly as in fetchImages, so that "a.png" in the page and the
            // full address under which the picture was stored meet in one key.
            auto const found = arrived_.find(base_.resolved(name));
            if (found != arrived_.end())
                return found->second;
            return QImage();
        }
        return QByteArray();
    }

private:
    using Arrival = std::function<void(QNetworkReply&, bool tooLarge)>;

    // Starts one transfer and returns its reply, which deletes itself after finishing; callers
    // hold it by QPointer for that reason. The arrival callback runs when the transfer ends,
    // whether it succeeded, failed or was cut off for its size, unless another page has taken over
    // by then.
    QNetworkReply* fetch(QUrl const& url, qint64 limit, Arrival arrival)
    {
        QNetworkRequest request(url);
        request.setTransferTimeout(DesktopHTMLViewer::TransferTimeoutMs);
        request.setMaximumRedirectsAllowed(DesktopHTMLViewer::MaxRedirects);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // A local file needs no TLS settings. For https the program's own authorities must be set
        // before the request is sent.
        if (isSecureWeb(url))
            request.setSslConfiguration(trustedConfiguration());
        QNetworkReply* reply = net_.get(request);
        // Shared, because the progress handler sets the flag and the finished handler reads it,
        // both after this method has returned.
        auto tooLarge = std::make_shared<bool>(false);
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge, limit](qint64 received, qint64 total) {
            // The total is -1 while the server has not announced a size, so the received bytes are
            // checked as well. An announced 5 MB page breaks the 4 MB limit at the first report; a
            // page of exactly 4 MB passes.
            if (!*tooLarge && (received > limit || total > limit)) {
                *tooLarge = true;
                reply->abort();
            }
        });
        // Copied now and compared at the end: stopAll raises the member, so an answer that belongs
        // to a former page no longer matches.
        unsigned const generation = generation_;
        connect(reply, &QNetworkReply::finished, this, [this, reply, tooLarge, generation, arrival] {
            // The reply is still emitting its signal here, so it may not be deleted directly. This
            // comes before the generation test so that dropped replies are freed too.
            reply->deleteLater();
            if (generation != generation_)
                return;
            Guard([&] { arrival(*reply, *tooLarge); });
        });
        return reply;
    }

    // Handles the end of the page's own transfer: a failure is shown as text, a picture is wrapped
    // in a one-image page, plain text is shown as it is, and anything else is read as HTML. page_
    // is cleared first because loading() would otherwise keep DocumentComplete from being raised.
    void pageArrived(QNetworkReply& reply, bool tooLarge)
    {
        page_.clear();
        if (tooLarge || reply.error() != QNetworkReply::NoError) {
            fail(failureReason(reply, tooLarge, DesktopHTMLViewer::MaxPageBytes));
            return;
        }
        QByteArray const data = reply.readAll();
        // Images are looked up from where the page came from in the end.
        base_ = reply.url();
        document()->setBaseUrl(base_);
        if (looksLikeImage(reply)) {
            std::shared_ptr<Picture> const picture = Picture::FromData(data);
            if (!picture) {
                fail(QStringLiteral("the picture could not be read"));
                return;
            }
            // Stored before setHtml, so that loadResource already has the picture if the layout
            // asks for it.
            arrived_[PageImageName] = picture->image();
            setHtml(QStringLiteral("<img src=\"%1\">").arg(PageImageName.toString()));
            document()->addResource(QTextDocument::ImageResource, PageImageName, picture->image());
            shown_ = 1;
            finishIfDone();
            return;
        }
        if (isPlainText(reply)) {
            setPlainText(QString::fromUtf8(data));
            finishIfDone();
            return;
        }
        // The decoder follows the encoding the page itself declares. If that encoding is not
        // supported the decoder is invalid, and the bytes are read as UTF-8.
        QStringDecoder decoder = QStringDecoder::decoderForHtml(data);
        setHtml(decoder.isValid() ? QString(decoder(data)) : QString::fromUtf8(data));
        fetchImages();
    }

    // Starts fetching the page's images that may be fetched; the rest stay
    // empty.
    void fetchImages()
    {
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                QTextCharFormat const format = it.fragment().charFormat();
                if (!format.isImageFormat())
                    continue;
                QUrl const image = base_.resolved(QUrl(format.toImageFormat().name()));
                // An image named several times is fetched once. The limit counts transfers started
                // and not pictures shown, so failed images use it up too, and the image after the
                // hundredth is skipped.
                if (requested_ >= DesktopHTMLViewer::MaxImages || !mayLoadImage(image, base_)
                    || arrived_.contains(image) || pending_.contains(image))
                    continue;
                ++requested_;
                pending_[image] = fetch(image, DesktopHTMLViewer::MaxImageBytes,
                                        [this, image](QNetworkReply& reply, bool tooLarge) {
                                            imageArrived(image, reply, tooLarge);
                                        });
            }
        }
        // Needed for a page without images to fetch, where no imageArrived would follow to report
        // completion.
        finishIfDone();
    }

    // A failed or unreadable image is left empty and raises no Error; the page still completes.
    // The last image to end, well or badly, is the one that raises DocumentComplete.
    void imageArrived(QUrl const& image, QNetworkReply& reply, bool tooLarge)
    {
        // Erased before finishIfDone, which would otherwise still count this image as on its way.
        pending_.erase(image);
        if (!tooLarge && reply.error() == QNetworkReply::NoError) {
            if (std::shared_ptr<Picture> const picture = Picture::FromData(reply.readAll())) {
                arrived_[image] = picture->image();
                document()->addResource(QTextDocument::ImageResource, image, picture->image());
                ++shown_;
                // The layout asks for the image's size again.
                document()->markContentsDirty(0, document()->characterCount());
                viewport()->update();
            }
        }
        finishIfDone();
    }

    // Called wherever a transfer may have been the last one; it does nothing until neither the
    // page nor an image is outstanding.
    void finishIfDone()
    {
        if (loading() || !owner_)
            return;
        DesktopHTMLViewer* owner = owner_;
        owner->DocumentComplete.Raise(*owner);
    }

    // Shows the reason and raises Error, without DocumentComplete. The text is escaped for the
    // page, while the event gets it unescaped.
    void fail(QString const& reason)
    {
        QString const text = QStringLiteral("This page could not be shown: ") + reason + QLatin1Char('.');
        setHtml(QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>"));
        if (owner_)
            owner_->Error.Raise(*owner_, text);
    }

    // Forgets the page: its transfers end and their answers are ignored.
    void stopAll()
    {
        ++generation_;
        // abort() emits finished at once, so the replies are gathered and the members emptied
        // before the first one is aborted. The handlers that then run find the raised generation
        // and return. The QPointers skip replies that are already deleted.
        std::vector<QPointer<QNetworkReply>> running;
        if (page_)
            running.push_back(page_);
        for (auto const& [url, reply] : pending_)
            running.push_back(reply);
        page_.clear();
        pending_.clear();
        arrived_.clear();
        requested_ = 0;
        shown_ = 0;
        for (QPointer<QNetworkReply> const& reply : running) {
            if (reply)
                reply->abort();
        }
    }

    DesktopHTMLViewer* owner_;
    QNetworkAccessManager net_;
    QUrl base_;
    QPointer<QNetworkReply> page_;
    std::map<QUrl, QPointer<QNetworkReply>> pending_;
    std::map<QUrl, QImage> arrived_;
    int requested_ = 0;
    int shown_ = 0;
    // Counts the pages; an answer for an earlier one is dropped.
    unsigned generation_ = 0;
};

// The control is not fully built when the widget gets its pointer; the widget's constructor only
// stores it.
DesktopHTMLViewer::DesktopHTMLViewer()
    : DesktopUIControl(new HTMLViewerWidget(this))
{
}

// The widget is null if it went before the control. Otherwise it is detached here, while the
// events it could raise still exist.
DesktopHTMLViewer::~DesktopHTMLViewer()
{
    if (HTMLViewerWidget* widget = browser())
        widget->detach();
}

HTMLViewerWidget* DesktopHTMLViewer::browser() const
{
    return static_cast<HTMLViewerWidget*>(widget());
}

// Replaces whatever is shown or still loading.
void DesktopHTMLViewer::LoadPage(QString const& html, QString const& base)
{
    browser()->showHtml(html, QUrl(base));
}

void DesktopHTMLViewer::LoadURL(QString const& address)
{
    browser()->loadAddress(address);
}

bool DesktopHTMLViewer::IsLoading() const
{
    return browser()->loading();
}

// After a failure this is the failure text.
QString DesktopHTMLViewer::PlainText() const
{
    return browser()->toPlainText();
}

int DesktopHTMLViewer::ImagesShown() const
{
    return browser()->imagesShown();
}

void DesktopHTMLViewer::Copy()
{
    browser()->copy();
}

void DesktopHTMLViewer::SelectAll()
{
    browser()->selectAll();
}

bool DesktopHTMLViewer::HasSelection() const
{
    return browser()->textCursor().hasSelection();
}

} // namespace ravik

#pragma once

#include "ravik/ui/DesktopUIControl.h"

#include <QString>

namespace ravik {

class HTMLViewerWidget;

// The framework's HTML viewer, on a QTextBrowser: it shows HTML text, or
// the page at an address, with the page's images. An address is fetched
// only when it is an https address, whose server must be trusted by the
// authorities the program trusts (ProgramServices::TrustFile), or a local file;
// any other address is refused. No script runs and nothing else a page
// names is fetched (style sheets, scripts, frames); a page's images come
// from https, or from local files when the page is a local file itself.
// An image address (content type image/...) shows as that image. A link
// the user follows loads under the same rules; one it may not load is
// ignored.
//
// What the viewer shows of a failure never contains the address, which may
// carry a key (a map service's), and the viewer logs nothing.
class DesktopHTMLViewer : public DesktopUIControl {
public:
    DesktopHTMLViewer();
    ~DesktopHTMLViewer() override;

    // Limits of what one page takes from outside.
    static constexpr qint64 MaxPageBytes = qint64(4) << 20;
    static constexpr qint64 MaxImageBytes = qint64(8) << 20;
    static constexpr int MaxImages = 100;
    static constexpr int MaxRedirects = 5;
    static constexpr int TransferTimeoutMs = 30000;

    // Shows the HTML text. Relative image addresses resolve against base
    // (none fetched without it); absolute ones are fetched as for a page.
    void LoadPage(QString const& html, QString const& base = {});
    // Loads the address; returns at once, the page arrives later.
    void LoadURL(QString const& address);

    // Whether the page or any of its images is still on its way.
    bool IsLoading() const;
    // What the viewer shows, as plain text.
    QString PlainText() const;
    // The images of the page that arrived and are shown.
    int ImagesShown() const;

    // The viewer's own edit commands; it is read-only, so only copying and
    // selecting do anything.
    void Copy();
    void SelectAll();
    bool HasSelection() const;

    // The page and its images have arrived (or failed) and are shown.
    Event<void(DesktopHTMLViewer&)> DocumentComplete;
    // The page could not be shown; the reason as the viewer shows it.
    Event<void(DesktopHTMLViewer&, QString const& reason)> Error;

private:
    friend class HTMLViewerWidget;

    HTMLViewerWidget* browser() const;
};

} // namespace ravik

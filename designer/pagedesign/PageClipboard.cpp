/*
 * Turns pages into design-document text and back. put and take move that text through the system
 * clipboard, while copyOf runs the same write and read in memory, so a copy and a paste are
 * rebuilt by the same reader and can fail with the same Failure.
 */
#include "designer/pagedesign/PageClipboard.h"

#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/PageDocument.h"
#include "designer/pagedesign/model/PageModel.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Clipboard.h"

#include <algorithm>

namespace PageClipboard {

namespace {

QString documentOf(std::shared_ptr<CPage> const& page)
{
    RegisterPageModel();
    return PageDocument::write(page);
}

std::shared_ptr<CPage> pageOf(QByteArray const& text)
{
    RegisterPageModel();
    std::shared_ptr<ravik::Object> read;
    try {
        read = PageDocument::read(text);
    } catch (ravik::RuntimeException const& e) {
        throw Failure{QStringLiteral("The page on the clipboard could not be pasted: it is damaged (%1).").arg(e.Message())};
    }
    // The cast gives null both for an object of another class and for a null result of the reader,
    // so one check covers both.
    auto page = std::dynamic_pointer_cast<CPage>(read);
    if (!page)
        throw Failure{QStringLiteral("The page on the clipboard could not be pasted: it holds no page.")};
    return page;
}

} // namespace

void put(std::shared_ptr<CPage> const& page)
{
    QString const text = documentOf(page);
    ravik::Clipboard clipboard;
    clipboard.AddRawData(text.toUtf8(), Type);
    clipboard.Close();
}

std::shared_ptr<CPage> take()
{
    ravik::Clipboard clipboard;
    if (!clipboard.RawDataAvailable(Type))
        return nullptr;
    QByteArray const text = clipboard.RawData(Type);
    // The bytes are already held in text, so the clipboard is released before parsing, which may
    // throw.
    clipboard.Close();
    return pageOf(text);
}

std::shared_ptr<CPage> copyOf(std::shared_ptr<CPage> const& page)
{
    return pageOf(documentOf(page).toUtf8());
}

QString uniqueName(QString const& name, std::vector<std::shared_ptr<CPage>> const& pages)
{
    auto taken = [&pages](QString const& candidate) {
        return std::any_of(pages.begin(), pages.end(), [&candidate](std::shared_ptr<CPage> const& page) {
            return page && ravik::same(page->name, candidate);
        });
    };
    QString unique = name;
    // Ends because each pass lengthens the name and the list is finite. With "Page" and "page1"
    // present, "Page" becomes "Page1", then "Page11".
    while (taken(unique))
        unique += QLatin1Char('1');
    return unique;
}

} // namespace PageClipboard

#pragma once

#include <QString>

#include <memory>
#include <vector>

class CPage;

// Whole pages through the system clipboard, as the text of their design
// document under the raw type "CopyPage": every property, every element in
// drawing order and every picture, nothing of the design around them. The
// text may come from any program, so a paste reads it with the design
// reader's limits and class list before anything changes.
namespace PageClipboard {

inline QString const Type = QStringLiteral("CopyPage");

// A paste that found "CopyPage" data it could not take, worded for the
// user.
struct Failure {
    QString message;
};

void put(std::shared_ptr<CPage> const& page);
// The page the clipboard holds, a new object; nullptr when it holds no
// "CopyPage" data (empty, text, a picture, a copied element). Throws
// Failure when the data is no page document.
std::shared_ptr<CPage> take();

// A copy of the page through its document form, sharing no element or
// picture with it.
std::shared_ptr<CPage> copyOf(std::shared_ptr<CPage> const& page);

// The name a new page gets beside the pages: the name itself when no page
// has it, otherwise with "1" appended as often as it takes to find a name
// no page has. Letter case is ignored, as the page look-ups ignore it.
QString uniqueName(QString const& name, std::vector<std::shared_ptr<CPage>> const& pages);

} // namespace PageClipboard

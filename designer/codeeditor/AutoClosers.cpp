#include "designer/codeeditor/AutoClosers.h"

#include "designer/codeeditor/CEditData.h"
#include "designer/core/TextChars.h"

#include <algorithm>

QString AutoClosers::restOfLine(CEditData const& document)
{
    if (document.EditLine < 0 || document.EditLine >= document.CurrentText.size())
        return QString();
    return TextChars::afterFirstChars(document.CurrentText.at(document.EditLine), document.EditPosition);
}

bool AutoClosers::standsAhead(Closer const& closer, CEditData const& document)
{
    if (closer.document.lock().get() != &document || closer.line != document.EditLine
        || closer.lineCount != document.CurrentText.size())
        return false;
    if (!document.CurrentText.at(closer.line).endsWith(closer.rest))
        return false;
    return restOfLine(document).size() >= closer.rest.size();
}

void AutoClosers::added(std::shared_ptr<CEditData> const& document)
{
    QString rest = restOfLine(*document);
    if (rest.isEmpty())
        return;
    closers_.push_back({document, document->EditLine, document->CurrentText.size(), std::move(rest)});
}

bool AutoClosers::leftAsTraced(Trace const& trace, CEditData const& document)
{
    return trace.document.lock().get() == &document && trace.line == document.EditLine
        && trace.position == document.EditPosition && trace.selection == document.SelPosition
        && trace.lineCount == document.CurrentText.size() && document.EditLine >= 0
        && document.EditLine < document.CurrentText.size() && trace.text == document.CurrentText.at(document.EditLine);
}

void AutoClosers::keyDone(std::shared_ptr<CEditData> const& document)
{
    CEditData const& d = *document;
    bool const inside = d.EditLine >= 0 && d.EditLine < d.CurrentText.size();
    lastKey_ = {document, d.EditLine, d.EditPosition, d.SelPosition, d.CurrentText.size(),
                inside ? d.CurrentText.at(d.EditLine) : QString()};
}

void AutoClosers::forgetStale(CEditData const& document)
{
    if (!leftAsTraced(lastKey_, document)) {
        closers_.clear();
        return;
    }
    std::erase_if(closers_, [&document](Closer const& closer) { return !standsAhead(closer, document); });
}

bool AutoClosers::takeAtCursor(CEditData const& document, QChar typed)
{
    if (document.SelPosition != -1)
        return false;
    QString const rest = restOfLine(document);
    auto const at = std::find_if(closers_.begin(), closers_.end(), [&](Closer const& closer) {
        return closer.rest == rest && standsAhead(closer, document);
    });
    if (at == closers_.end() || rest.at(0) != typed)
        return false;
    closers_.erase(at);
    return true;
}

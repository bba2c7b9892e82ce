// Single elements through the system clipboard, as the text of their
// design document under the raw type "jSONItem", so that they paste into
// another page, another design or another running application. The text
// may come from any program: a paste reads only what the design reader
// accepts, and adds the element only once it has been read whole.
#include "designer/pagedesign/canvas/CPane.h"

#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/PageDocument.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Clipboard.h"

namespace {

QString const ElementType = QStringLiteral("jSONItem");

} // namespace

void CPane::Element_Copy()
{
    std::shared_ptr<CPageElement> const element = selectedElement();
    if (!element)
        return;
    ravik::Clipboard clipboard;
    clipboard.AddRawData(PageDocument::writeUtf8(element), ElementType);
    clipboard.Close();
}

void CPane::Element_Cut()
{
    if (!selectedElement())
        return;
    Element_Copy();
    presentPage->arrayElements.erase(presentPage->arrayElements.begin() + selectedElementIndex);
    selectedElementIndex = -1;
    Refresh(true);
}

void CPane::Element_Paste()
{
    if (!presentPage)
        return;
    ravik::Clipboard clipboard;
    if (!clipboard.RawDataAvailable(ElementType))
        return;
    QByteArray const text = clipboard.RawData(ElementType);
    clipboard.Close();
    std::shared_ptr<ravik::Object> const read = PageDocument::read(text);
    if (!read)
        return;
    auto element = std::dynamic_pointer_cast<CPageElement>(read);
    if (!element)
        throw ravik::IllegalCastException(QStringLiteral("The clipboard holds no page element"));
    presentPage->arrayElements.push_back(std::move(element));
    selectedElementIndex = std::int64_t(presentPage->arrayElements.size()) - 1;
    Refresh(true);
}

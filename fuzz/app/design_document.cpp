// Reads arbitrary bytes as a design document: JSON text through the
// design-document converter, with model classes that cover every kind of
// property the reader fills (see tests/designer/json/TestModels.h), and
// as the page designer reads its files, through the real page model. A
// page design the designer accepts writes again, and what it writes reads
// back to the same text.
#include "fuzz/app/QtHeadless.h"

#include "designer/json/CDictProperty.h"
#include "designer/json/myJasonConverter.h"
#include "designer/pagedesign/DesignFile.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/model/PageModel.h"
#include "ravik/core/Array.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/JSONItem.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/json/TestModels.h"

#include <QLoggingCategory>

#include <unordered_set>

using ravik::Variant;

// Documents may describe cycles, which shared ownership never frees. After
// a read that succeeds the graph is taken apart below; a read that fails
// drops its partial graph, cycles included, where nothing can reach them,
// so leaks of objects the reader made by name are not findings.
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:CJSONConverter::objectByName\n";
}

namespace {

// Frees a graph read in full, cycles included.
void takeApart(Variant const& value, std::unordered_set<ravik::Object const*>& seen)
{
    if (value.IsArray()) {
        auto const array = value.ArrayValue();
        std::vector<Variant> elements;
        for (qsizetype i = 0; i < array->Count(); ++i)
            elements.push_back(array->At(i));
        array->RemoveAll();
        for (Variant const& element : elements)
            takeApart(element, seen);
        return;
    }
    if (!value.IsObject() || value.IsNull())
        return;
    std::shared_ptr<ravik::Object> const object = value.ObjectValue();
    if (!object || !seen.insert(object.get()).second)
        return;
    if (auto dict = std::dynamic_pointer_cast<ravik::Dictionary>(object)) {
        std::vector<Variant> parts = dict->Keys();
        for (Variant const& v : dict->Values())
            parts.push_back(v);
        dict->RemoveAll();
        for (Variant const& part : parts)
            takeApart(part, seen);
    }
    CDictProperty properties;
    properties.propertyObject(object);
    for (Variant const& name : properties.Keys()) {
        Variant const held = properties.Value(name);
        if (held.IsObject() && !held.IsNull() && !held.IsA<ravik::Picture>()) {
            try {
                properties.Value(name, Variant());
            } catch (ravik::RuntimeException const&) {
            }
        }
        takeApart(held, seen);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startHeadlessQt();
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    testmodel::registerModels();
    RegisterPageModel();
    return 0;
}

namespace {

// The page designer's reader: refuses with a message, or gives a design
// whose document is stable.
void readAsPageDesign(QString const& text)
{
    std::shared_ptr<CPageProject> design;
    try {
        design = DesignFile::FromText(text, QStringLiteral("fuzz.disp"));
    } catch (DesignFile::Failure const& failure) {
        if (failure.message.isEmpty())
            __builtin_trap();
        return;
    }
    QString const written = DesignFile::Text(design);
    std::shared_ptr<CPageProject> const again = DesignFile::FromText(written, QStringLiteral("again.disp"));
    if (DesignFile::Text(again) != written)
        __builtin_trap();
    std::unordered_set<ravik::Object const*> seen;
    takeApart(Variant(std::static_pointer_cast<ravik::Object>(design)), seen);
    takeApart(Variant(std::static_pointer_cast<ravik::Object>(again)), seen);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(unsigned char const* data, std::size_t size)
{
    QString const text = QString::fromUtf8(reinterpret_cast<char const*>(data), qsizetype(size));
    readAsPageDesign(text);
    std::shared_ptr<ravik::JSONItem> document;
    try {
        document = std::make_shared<ravik::JSONItem>(text);
    } catch (ravik::RuntimeException const&) {
        return 0;
    }
    myJasonConverter converter;
    try {
        std::shared_ptr<ravik::Object> const root = converter.fromJSON(document);
        if (root && !std::dynamic_pointer_cast<ravik::JSONItem>(root)) {
            // What was read writes again.
            converter.toJSONItem(root, QString());
        }
        std::unordered_set<ravik::Object const*> seen;
        takeApart(Variant(root), seen);
    } catch (ravik::RuntimeException const&) {
        // A failed read leaves a partial graph that the reader dropped.
    }
    return 0;
}

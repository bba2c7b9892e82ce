/*
 * Runtime descriptions of the test models tell the converter how to create objects by class name
 * and reach their fields. A StaticType function builds its description on the first call and
 * returns the same object from then on. registerModels hands these descriptions over and has to
 * run before a document naming the classes is converted. TSelfWritten also carries its own pair of
 * conversions to and from JSON.
 */
#include "tests/designer/json/TestModels.h"

#include "designer/json/myJasonConverter.h"

namespace testmodel {

using ravik::property;

// The description is a function-local static, so it is built once and its address stays valid for
// whoever keeps it. The base class's description is requested while building, which puts it in
// place first. A field missing from the list is unknown to code that works through the
// description.
ravik::TypeInfo const& TElement::StaticType()
{
    static ravik::TypeInfo const info(
        QStringLiteral("TElement"), &Object::StaticType(), ravik::makeFactory<TElement>(),
        {property(QStringLiteral("name"), &TElement::name), property(QStringLiteral("number"), &TElement::number),
         property(QStringLiteral("ratio"), &TElement::ratio), property(QStringLiteral("visible"), &TElement::visible),
         property(QStringLiteral("colour"), &TElement::colour), property(QStringLiteral("amount"), &TElement::amount),
         property(QStringLiteral("when"), &TElement::when), property(QStringLiteral("backImage"), &TElement::backImage),
         property(QStringLiteral("link"), &TElement::link), property(QStringLiteral("anything"), &TElement::anything)});
    return info;
}

// With Dictionary as its base, an object of this type has keyed entries besides the listed
// brightness.
ravik::TypeInfo const& TGrid::StaticType()
{
    static ravik::TypeInfo const info(QStringLiteral("TGrid"), &Dictionary::StaticType(), ravik::makeFactory<TGrid>(),
                                      {property(QStringLiteral("brightness"), &TGrid::brightness)});
    return info;
}

ravik::TypeInfo const& TPage::StaticType()
{
    // The registered name includes the "Pages." prefix, and lookups need it in full. "count" is
    // computed from elements, so there is no stored value behind it.
    static ravik::TypeInfo const info(
        QStringLiteral("Pages.TPage"), &Object::StaticType(), ravik::makeFactory<TPage>(),
        {property(QStringLiteral("title"), &TPage::title), property(QStringLiteral("grid"), &TPage::grid),
         property(QStringLiteral("elements"), &TPage::elements), property(QStringLiteral("codes"), &TPage::codes),
         property(QStringLiteral("big"), &TPage::big), property(QStringLiteral("singles"), &TPage::singles),
         property(QStringLiteral("doubles"), &TPage::doubles), property(QStringLiteral("amounts"), &TPage::amounts),
         property(QStringLiteral("texts"), &TPage::texts), property(QStringLiteral("flags"), &TPage::flags),
         property(QStringLiteral("colours"), &TPage::colours), property(QStringLiteral("dates"), &TPage::dates),
         property(QStringLiteral("loose"), &TPage::loose),
         property<TPage, std::int64_t>(QStringLiteral("count"), &TPage::count, {})});
    return info;
}

ravik::TypeInfo const& TSelfWritten::StaticType()
{
    // writeOwnForm is left out of the properties: it steers toJSONItem and is not part of the
    // data.
    static ravik::TypeInfo const info(QStringLiteral("TSelfWritten"), &Object::StaticType(),
                                      ravik::makeFactory<TSelfWritten>(),
                                      {property(QStringLiteral("text"), &TSelfWritten::text)});
    return info;
}

std::shared_ptr<ravik::JSONItem> TSelfWritten::toJSONItem()
{
    // Null tells the caller that the object supplies no form of its own this time.
    if (!writeOwnForm)
        return nullptr;
    auto json = std::make_shared<ravik::JSONItem>();
    // A text of "hi" gives {"t":"hi"}, the key that fromJSON reads back.
    json->Value(QStringLiteral("t"), text);
    return json;
}

bool TSelfWritten::fromJSON(std::shared_ptr<ravik::JSONItem> const& json)
{
    // The item is used without a null check, so the caller must pass a real one.
    text = json->Value(QStringLiteral("t")).StringValue();
    return true;
}

ravik::TypeInfo const& TUnlisted::StaticType()
{
    static ravik::TypeInfo const info(QStringLiteral("TUnlisted"), &Object::StaticType(),
                                      ravik::makeFactory<TUnlisted>(),
                                      {property(QStringLiteral("name"), &TUnlisted::name)});
    return info;
}

// The converter tests call this before each of their tests, so the same descriptions are
// registered repeatedly in one run.
void registerModels()
{
    // Pointers are listed because an initializer list cannot hold references.
    for (ravik::TypeInfo const* type :
         {&TElement::StaticType(), &TGrid::StaticType(), &TPage::StaticType(), &TSelfWritten::StaticType()})
        myJasonConverter::RegisterDesignClass(*type);
    ravik::Introspection::RegisterClass(TUnlisted::StaticType());
}

} // namespace testmodel

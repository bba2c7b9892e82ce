#include "designer/json/CJSONConverter.h"

#include "designer/json/CCustomJSON.h"
#include "designer/json/CDictProperty.h"
#include "ravik/core/Array.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"
#include "ravik/core/Point.h"
#include "ravik/core/TextCompare.h"

#include <QStringList>

#include <algorithm>
#include <unordered_map>
#include <vector>

using ravik::Array;
using ravik::Dictionary;
using ravik::JSONItem;
using ravik::Object;
using ravik::Variant;

struct CJSONConverter::WriteRefs {
    std::unordered_map<Object const*, std::int64_t> numbers;
    // Every numbered object stays alive for the whole walk, so that no
    // address is reused while it counts as met (a getter may make a new
    // object each time it is read).
    std::vector<std::shared_ptr<Object>> held;
};

struct CJSONConverter::ReadRefs {
    // Object n at index n - 1; nullptr for a record that gave no object.
    std::vector<std::shared_ptr<Object>> objects;

    void add(std::shared_ptr<Object> object) { objects.push_back(std::move(object)); }

    std::shared_ptr<Object> const& at(std::int64_t number) const
    {
        if (number > std::int64_t(objects.size()))
            throw ravik::KeyNotFoundException(
                QStringLiteral("the reference %1 names no object read before it").arg(number));
        return objects[size_t(number - 1)];
    }
};

namespace {

// The recursion follows the document's nesting, which is capped like every
// JSON text we read, so neither a hostile document nor a deep graph can
// exhaust the stack.
void checkDepth(int depth)
{
    if (depth > JSONItem::MaxDepth)
        throw ravik::JSONException(
            QStringLiteral("the object graph is nested deeper than %1 levels").arg(JSONItem::MaxDepth));
}

std::shared_ptr<JSONItem> newArray()
{
    return std::make_shared<JSONItem>(QStringLiteral("[]"));
}

std::shared_ptr<JSONItem> asItem(Variant const& value)
{
    return value.IsA<JSONItem>() ? value.ObjectValue<JSONItem>() : nullptr;
}

// A member that must be a JSON object or array; nullptr when absent or null.
std::shared_ptr<JSONItem> memberItem(JSONItem const& record, QString const& name)
{
    Variant const value = record.Lookup(name, Variant());
    if (value.IsNull())
        return nullptr;
    if (!value.IsA<JSONItem>())
        throw ravik::IllegalCastException(QStringLiteral("the member \"%1\" is not a JSON object or array").arg(name));
    return value.ObjectValue<JSONItem>();
}

// The number a reference record names; 0 for every other record. A text
// reads as the number it holds, and as 0 when it holds none.
std::int64_t referenceOf(JSONItem const& record)
{
    if (record.IsArray())
        return 0;
    Variant const ref = record.Lookup(QStringLiteral("ref"), Variant());
    try {
        return ref.Int64Value();
    } catch (ravik::TypeMismatchException const&) {
        if (ref.Type() == Variant::TypeString)
            return 0;
        throw;
    }
}

QString typeOf(JSONItem const& record)
{
    return record.Lookup(QStringLiteral("type"), QString()).StringValue();
}

bool isPlainNumber(int type)
{
    return type == Variant::TypeInt32 || type == Variant::TypeInt64 || type == Variant::TypeSingle
        || type == Variant::TypeDouble;
}

} // namespace

CJSONConverter::CJSONConverter(std::shared_ptr<Object> obj)
    : myObj(std::move(obj))
{
}

std::shared_ptr<Object> CJSONConverter::requestObjectByName(QString const&)
{
    return nullptr;
}

std::shared_ptr<JSONItem> CJSONConverter::customToJSON(std::shared_ptr<Object> const&)
{
    return nullptr;
}

std::shared_ptr<Object> CJSONConverter::customFromJSON(std::shared_ptr<Object> const&, std::shared_ptr<JSONItem> const&)
{
    return nullptr;
}

// ---- Writing

std::shared_ptr<JSONItem> CJSONConverter::toJSONItem(std::shared_ptr<Object> const& obj, QString const& excludeList)
{
    if (obj)
        myObj = obj;
    if (!myObj)
        return nullptr;
    WriteRefs refs;
    return toJSON(myObj, excludeList, refs, 0);
}

std::shared_ptr<JSONItem> CJSONConverter::toJSON(std::shared_ptr<Object> const& obj, QString const& excludeList,
                                                 WriteRefs& refs, int depth)
{
    checkDepth(depth);
    auto const known = refs.numbers.find(obj.get());
    if (known != refs.numbers.end()) {
        auto reference = std::make_shared<JSONItem>();
        reference->Value(QStringLiteral("ref"), known->second);
        return reference;
    }
    refs.numbers.emplace(obj.get(), std::int64_t(refs.numbers.size() + 1));
    refs.held.push_back(obj);

    std::shared_ptr<JSONItem> const custom =
        dynamic_cast<CCustomJSON*>(obj.get()) ? dynamic_cast<CCustomJSON&>(*obj).toJSONItem() : customToJSON(obj);
    std::shared_ptr<JSONItem> record;
    if (custom) {
        record = std::make_shared<JSONItem>();
        record->Value(QStringLiteral("custom"), Variant(custom));
    } else {
        auto const* dict = dynamic_cast<Dictionary const*>(obj.get());
        record = dict ? toJSON(*dict, refs, depth) : std::make_shared<JSONItem>();
        QStringList const exclude = excludeList.isEmpty() ? QStringList() : excludeList.split(QLatin1Char(','));
        CDictProperty properties;
        properties.propertyObject(obj);
        auto values = std::make_shared<JSONItem>();
        for (Variant const& key : properties.Keys()) {
            QString const name = key.StringValue();
            if (std::any_of(exclude.begin(), exclude.end(), [&](QString const& e) { return ravik::same(e, name); }))
                continue;
            values->Value(name, toJSON(properties.Value(key), refs, depth + 2));
        }
        record->Value(QStringLiteral("value"), Variant(values));
    }
    record->Value(QStringLiteral("type"), ravik::Introspection::GetType(*obj).FullName());
    return record;
}

std::shared_ptr<JSONItem> CJSONConverter::toJSON(Dictionary const& dict, WriteRefs& refs, int depth)
{
    auto entries = newArray();
    for (Variant const& key : dict.Keys()) {
        auto entry = std::make_shared<JSONItem>();
        entry->Value(QStringLiteral("k"), toJSON(key, refs, depth + 3));
        entry->Value(QStringLiteral("kt"), key.Type());
        Variant const value = dict.Value(key);
        entry->Value(QStringLiteral("v"), toJSON(value, refs, depth + 3));
        entry->Value(QStringLiteral("vt"), value.Type());
        entries->Add(Variant(entry));
    }
    auto record = std::make_shared<JSONItem>();
    record->Value(QStringLiteral("dict"), Variant(entries));
    record->Value(QStringLiteral("type"), QStringLiteral("Dictionary"));
    return record;
}

Variant CJSONConverter::toJSON(Variant const& value, WriteRefs& refs, int depth)
{
    int const type = value.Type();
    if (type == Variant::TypeNil || type == Variant::TypePtr)
        return {};
    if (type == Variant::TypeObject)
        return Variant(toJSON(value.ObjectValue(), QString(), refs, depth));
    if (isPlainNumber(type) || type == Variant::TypeBoolean)
        return value;
    if (value.IsArray())
        return arrayToJSON(*value.ArrayValue(), refs, depth);
    // Currency as its exact decimal text; colours, dates and the rest as
    // their text forms.
    return value.StringValue();
}

Variant CJSONConverter::arrayToJSON(Array const& array, WriteRefs& refs, int depth)
{
    checkDepth(depth);
    auto elements = newArray();
    switch (array.ElementType()) {
    case Variant::TypeInt32:
        for (qsizetype i = 0; i < array.Count(); ++i)
            elements->Add(array.At(i).UInt32Value());
        break;
    case Variant::TypeInt64:
    case Variant::TypeSingle:
    case Variant::TypeDouble:
    case Variant::TypeCurrency:
    case Variant::TypeString:
    case Variant::TypeObject:
    case Variant::TypeBoolean:
    case Variant::TypeColor:
    case Variant::TypeDateTime:
        for (qsizetype i = 0; i < array.Count(); ++i)
            elements->Add(toJSON(array.At(i), refs, depth + 1));
        break;
    default:
        // Arrays of other element types are written empty.
        break;
    }
    return Variant(elements);
}

// ---- Reading

std::shared_ptr<Object> CJSONConverter::fromJSON(std::shared_ptr<JSONItem> const& json)
{
    myObj = nullptr;
    ReadRefs refs;
    Variant const root = fromJSON(Variant(), Variant(json), refs, 0);
    myObj = root.IsObject() ? root.ObjectValue() : nullptr;
    return myObj;
}

Variant CJSONConverter::fromJSON(Variant const& templ, Variant const& raw, ReadRefs& refs, int depth)
{
    checkDepth(depth);
    if (raw.IsNull())
        return {};
    std::shared_ptr<JSONItem> const item = asItem(raw);
    if (item) {
        std::int64_t const reference = referenceOf(*item);
        if (reference > 0)
            return Variant(refs.at(reference));
    }

    if (templ.IsNull()) {
        // Make what the record names.
        if (!item)
            return {};
        if (!item->IsArray()) {
            if (typeOf(*item).isEmpty())
                return {};
            std::shared_ptr<Object> const obj = objectByName(typeOf(*item));
            if (!obj) {
                skipJSON(raw, refs, depth);
                return {};
            }
            return Variant(recordFromJSON(obj, *item, refs, depth));
        }
    } else if (templ.IsObject()) {
        // Fill the object the slot holds, whatever class the record names.
        if (!item || item->IsArray())
            throw ravik::IllegalCastException(QStringLiteral("an object is read from a value that is no JSON object"));
        return Variant(recordFromJSON(templ.ObjectValue(), *item, refs, depth));
    } else if (templ.IsArray()) {
        if (!item)
            throw ravik::NilObjectException(QStringLiteral("an array is read from a value that is no JSON array"));
        if (item->IsArray())
            return typedArrayFromJSON(templ.ArrayValue(), item, refs, depth);
    }

    // Scalars. A JSON object or array read here is not rebuilt, but the
    // records inside it keep their numbers.
    if (item)
        skipJSON(raw, refs, depth);
    int const type = templ.Type();
    if (isPlainNumber(type))
        return raw;
    switch (type) {
    case Variant::TypeColor:
        return ravik::Color::FromString(raw.StringValue());
    case Variant::TypeCurrency:
        return ravik::Currency::FromString(raw.StringValue());
    case Variant::TypeDateTime:
        return ravik::DateTime::FromString(raw.StringValue());
    case Variant::TypeString:
        if (item) {
            QString const text = item->ToString();
            return text.mid(1, text.size() - 2);
        }
        break;
    default:
        break;
    }
    return raw;
}

Variant CJSONConverter::typedArrayFromJSON(std::shared_ptr<Array> const& array, std::shared_ptr<JSONItem> const& raw,
                                           ReadRefs& refs, int depth)
{
    int const type = array->ElementType();
    Variant elementTemplate;
    switch (type) {
    case Variant::TypeObject:
        break;
    case Variant::TypeInt32:
    case Variant::TypeInt64:
    case Variant::TypeSingle:
    case Variant::TypeDouble:
    case Variant::TypeCurrency:
    case Variant::TypeString:
    case Variant::TypeBoolean:
    case Variant::TypeColor:
    case Variant::TypeDateTime:
        elementTemplate = H_VariantByType(type);
        break;
    default:
        // Arrays of other element types are written empty; the array keeps
        // what it holds, so a class with such an array can still be read.
        skipJSON(Variant(raw), refs, depth);
        return Variant(array);
    }
    array->RemoveAll();
    for (qsizetype i = 0; i <= raw->LastRowIndex(); ++i) {
        Variant const element = fromJSON(elementTemplate, raw->ValueAt(i), refs, depth + 1);
        if (type == Variant::TypeDateTime && !element.IsNull() && element.Type() != Variant::TypeDateTime)
            throw ravik::IllegalCastException(QStringLiteral("element %1 of a date array is no date").arg(i));
        // Elements of 32-bit arrays travel as unsigned numbers.
        array->Add(type == Variant::TypeInt32 ? Variant(element.UInt32Value()) : element);
    }
    return Variant(array);
}

std::shared_ptr<Object> CJSONConverter::recordFromJSON(std::shared_ptr<Object> const& obj, JSONItem const& record,
                                                       ReadRefs& refs, int depth)
{
    if (std::shared_ptr<JSONItem> const custom = memberItem(record, QStringLiteral("custom"))) {
        std::shared_ptr<Object> result;
        if (auto* self = dynamic_cast<CCustomJSON*>(obj.get())) {
            self->fromJSON(custom);
            result = obj;
        } else {
            result = customFromJSON(obj, custom);
        }
        refs.add(result);
        return result;
    }
    // The object takes its number before anything inside it is read, so its
    // properties may refer to it and to the objects that enclose it.
    refs.add(obj);
    if (auto* dict = dynamic_cast<Dictionary*>(obj.get()))
        entriesFromJSON(*dict, memberItem(record, QStringLiteral("dict")), refs, depth + 1);
    fillFromJSON(obj, memberItem(record, QStringLiteral("value")), refs, depth + 1);
    return obj;
}

void CJSONConverter::fillFromJSON(std::shared_ptr<Object> const& obj, std::shared_ptr<JSONItem> const& value,
                                  ReadRefs& refs, int depth)
{
    if (!value)
        throw ravik::NilObjectException(QStringLiteral("the object record has no \"value\""));
    CDictProperty properties;
    properties.propertyObject(obj);
    for (QString const& name : value->Keys()) {
        Variant const raw = value->Value(name);
        if (!properties.HasKey(name)) {
            // A property the class no longer has: its value is not read, but
            // the records inside it keep their numbers, so later references
            // still find the objects the writer meant.
            skipJSON(raw, refs, depth + 1);
            continue;
        }
        if (raw.IsNull())
            properties.Value(name, Variant());
        else
            properties.Value(name, fromJSON(properties.Value(name), raw, refs, depth + 1));
    }
}

void CJSONConverter::entriesFromJSON(Dictionary& dict, std::shared_ptr<JSONItem> const& entries, ReadRefs& refs,
                                     int depth)
{
    if (!entries)
        throw ravik::NilObjectException(QStringLiteral("the dictionary record has no \"dict\""));
    if (!entries->IsArray())
        return;
    for (qsizetype i = 0; i <= entries->LastRowIndex(); ++i) {
        std::shared_ptr<JSONItem> const entry = asItem(entries->ValueAt(i));
        if (!entry)
            throw ravik::IllegalCastException(QStringLiteral("dictionary entry %1 is no JSON object").arg(i));
        Variant const key = fromJSON(H_VariantByType(entry->Value(QStringLiteral("kt")).Int64Value()),
                                     entry->Lookup(QStringLiteral("k"), Variant()), refs, depth + 2);
        Variant const value = fromJSON(H_VariantByType(entry->Value(QStringLiteral("vt")).Int64Value()),
                                       entry->Lookup(QStringLiteral("v"), Variant()), refs, depth + 2);
        dict.Value(key, value);
    }
}

void CJSONConverter::skipJSON(Variant const& raw, ReadRefs& refs, int depth)
{
    checkDepth(depth);
    std::shared_ptr<JSONItem> const item = asItem(raw);
    if (!item)
        return;
    if (item->IsArray()) {
        for (qsizetype i = 0; i <= item->LastRowIndex(); ++i)
            skipJSON(item->ValueAt(i), refs, depth + 1);
        return;
    }
    if (referenceOf(*item) > 0 || typeOf(*item).isEmpty())
        return;
    // A record the writer numbered; what a custom record holds is opaque.
    refs.add(nullptr);
    if (item->HasKey(QStringLiteral("custom")))
        return;
    std::shared_ptr<JSONItem> const entries = asItem(item->Lookup(QStringLiteral("dict"), Variant()));
    if (entries && entries->IsArray()) {
        for (qsizetype i = 0; i <= entries->LastRowIndex(); ++i) {
            if (std::shared_ptr<JSONItem> const entry = asItem(entries->ValueAt(i))) {
                skipJSON(entry->Lookup(QStringLiteral("k"), Variant()), refs, depth + 3);
                skipJSON(entry->Lookup(QStringLiteral("v"), Variant()), refs, depth + 3);
            }
        }
    }
    std::shared_ptr<JSONItem> const values = asItem(item->Lookup(QStringLiteral("value"), Variant()));
    if (values && !values->IsArray()) {
        for (QString const& name : values->Keys())
            skipJSON(values->Value(name), refs, depth + 2);
    }
}

std::shared_ptr<Object> CJSONConverter::objectByName(QString const& name)
{
    if (ravik::same(name, QStringLiteral("Dictionary")))
        return std::make_shared<Dictionary>();
    if (ravik::same(name, QStringLiteral("Ravik.Point")))
        return std::make_shared<ravik::Point>();
    return requestObjectByName(name);
}

Variant CJSONConverter::H_VariantByType(std::int64_t typeCode)
{
    constexpr std::int64_t arrayOf = Variant::TypeArray;
    switch (typeCode) {
    case Variant::TypeInt32:
        return std::uint32_t(0);
    case Variant::TypeInt64:
        return std::int64_t(0);
    case Variant::TypeSingle:
        return 0.0f;
    case Variant::TypeDouble:
        return 0.0;
    case Variant::TypeCurrency:
        return ravik::Currency();
    case Variant::TypeString:
        return QString();
    case Variant::TypeBoolean:
        return false;
    case Variant::TypeColor:
        return ravik::Color();
    case Variant::TypeDateTime:
        return ravik::DateTime::Now();
    case arrayOf + Variant::TypeInt32:
    case arrayOf + Variant::TypeInt64:
    case arrayOf + Variant::TypeSingle:
    case arrayOf + Variant::TypeDouble:
    case arrayOf + Variant::TypeCurrency:
    case arrayOf + Variant::TypeString:
    case arrayOf + Variant::TypeObject:
    case arrayOf + Variant::TypeBoolean:
    case arrayOf + Variant::TypeColor:
    case arrayOf + Variant::TypeDateTime:
        return Variant(std::make_shared<Array>(int(typeCode - arrayOf)));
    default:
        return {};
    }
}

#include "ravik/core/JSONItem.h"

#include "ravik/core/Introspection.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace ravik {

using Json = nlohmann::ordered_json;

TypeInfo const& JSONItem::StaticType()
{
    static TypeInfo const info(QStringLiteral("JSONItem"), &Object::StaticType(), makeFactory<JSONItem>());
    return info;
}

// Reads the item tree from nlohmann's document, which parses JSON text, and
// writes the tree as compact JSON text.
struct JSONItemCodec {
    static void fill(JSONItem& item, Json const& json, int depth);
    static Variant toVariant(Json const& json, int depth);
    static void write(QByteArray& out, JSONItem const& item, int depth);
    static void write(QByteArray& out, Variant const& value, int depth);
};

namespace {

[[noreturn]] void tooDeep()
{
    throw JSONException(QStringLiteral("JSON nested deeper than %1 levels").arg(JSONItem::MaxDepth));
}

// The shortest decimal form of a Single, read back as a double, so that 0.1
// as Single writes as 0.1 and not as the double nearest to the Single.
double singleAsDouble(float value)
{
    if (!std::isfinite(value))
        return value;
    char buffer[32];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

} // namespace

void JSONItemCodec::fill(JSONItem& item, Json const& json, int depth)
{
    if (depth > JSONItem::MaxDepth)
        tooDeep();
    if (json.is_array()) {
        item.isArray_ = true;
        item.elements_.reserve(json.size());
        for (Json const& element : json)
            item.elements_.push_back(toVariant(element, depth + 1));
    } else {
        for (auto const& [name, value] : json.items())
            item.Value(QString::fromStdString(name), toVariant(value, depth + 1));
    }
}

Variant JSONItemCodec::toVariant(Json const& json, int depth)
{
    switch (json.type()) {
    case Json::value_t::object:
    case Json::value_t::array: {
        auto child = std::make_shared<JSONItem>();
        fill(*child, json, depth);
        return Variant(child);
    }
    case Json::value_t::string:
        return QString::fromStdString(json.get_ref<std::string const&>());
    case Json::value_t::boolean:
        return json.get<bool>();
    case Json::value_t::number_integer:
        return json.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        auto const value = json.get<std::uint64_t>();
        if (value <= std::uint64_t(INT64_MAX))
            return std::int64_t(value);
        return value;
    }
    case Json::value_t::number_float:
        return json.get<double>();
    default:
        return {};
    }
}

JSONItem::JSONItem(QString const& json)
{
    // Stops a hostile document before its nesting is built.
    Json::parser_callback_t const limitDepth = [](int depth, Json::parse_event_t, Json&) {
        if (depth > MaxDepth)
            tooDeep();
        return true;
    };
    Json document;
    try {
        document = Json::parse(json.toStdString(), limitDepth);
    } catch (Json::exception const& e) {
        throw JSONException(QString::fromUtf8(e.what()));
    }
    if (!document.is_object() && !document.is_array())
        throw JSONException(QStringLiteral("the JSON text is not an object or an array"));
    JSONItemCodec::fill(*this, document, 0);
}

qsizetype JSONItem::Count() const
{
    return isArray_ ? qsizetype(elements_.size()) : qsizetype(members_.size());
}

void JSONItem::becomeObject()
{
    if (isArray_) {
        if (!elements_.empty())
            throw JSONException(QStringLiteral("the JSON item is an array, not an object"));
        isArray_ = false;
    }
}

void JSONItem::becomeArray()
{
    if (!isArray_) {
        if (!members_.empty())
            throw JSONException(QStringLiteral("the JSON item is an object, not an array"));
        isArray_ = true;
    }
}

Variant JSONItem::checked(Variant const& value)
{
    switch (value.Type()) {
    case Variant::TypeNil:
    case Variant::TypeBoolean:
    case Variant::TypeString:
    case Variant::TypeSingle:
    case Variant::TypeDouble:
    case Variant::TypeCurrency:
    case Variant::TypeInt32:
    case Variant::TypeInt64:
        return value;
    case Variant::TypeObject:
        if (value.IsA<JSONItem>())
            return value;
        break;
    default:
        break;
    }
    throw TypeMismatchException(QStringLiteral("a JSON item cannot hold a value of type %1").arg(value.Type()));
}

void JSONItem::checkIndex(qsizetype index, qsizetype limit) const
{
    if (index < 0 || index > limit)
        throw OutOfBoundsException(QStringLiteral("index %1 outside the JSON array of %2 elements").arg(index).arg(Count()));
}

bool JSONItem::HasKey(QString const& name) const
{
    return !isArray_ && memberIndex_.contains(name);
}

Variant JSONItem::Value(QString const& name) const
{
    if (isArray_)
        throw JSONException(QStringLiteral("the JSON item is an array, not an object"));
    auto const it = memberIndex_.constFind(name);
    if (it == memberIndex_.constEnd())
        throw KeyNotFoundException(QStringLiteral("the JSON object has no member \"%1\"").arg(name));
    return members_[*it].second;
}

void JSONItem::Value(QString const& name, Variant const& value)
{
    becomeObject();
    Variant const stored = checked(value);
    auto const it = memberIndex_.constFind(name);
    if (it != memberIndex_.constEnd()) {
        members_[*it].second = stored;
        return;
    }
    members_.emplace_back(name, stored);
    memberIndex_.insert(name, members_.size() - 1);
}

Variant JSONItem::Lookup(QString const& name, Variant const& defaultValue) const
{
    if (isArray_)
        return defaultValue;
    auto const it = memberIndex_.constFind(name);
    return it == memberIndex_.constEnd() ? defaultValue : members_[*it].second;
}

QStringList JSONItem::Keys() const
{
    if (isArray_)
        throw JSONException(QStringLiteral("a JSON array has no member names"));
    QStringList names;
    names.reserve(qsizetype(members_.size()));
    for (auto const& member : members_)
        names.append(member.first);
    return names;
}

void JSONItem::Remove(QString const& name)
{
    if (!HasKey(name))
        throw KeyNotFoundException(QStringLiteral("the JSON object has no member \"%1\"").arg(name));
    members_.erase(members_.begin() + qsizetype(memberIndex_.value(name)));
    memberIndex_.clear();
    for (size_t i = 0; i < members_.size(); ++i)
        memberIndex_.insert(members_[i].first, i);
}

void JSONItem::Add(Variant const& value)
{
    becomeArray();
    elements_.push_back(checked(value));
}

void JSONItem::Insert(qsizetype index, Variant const& value)
{
    becomeArray();
    checkIndex(index, Count());
    elements_.insert(elements_.begin() + index, checked(value));
}

Variant JSONItem::ValueAt(qsizetype index) const
{
    if (!isArray_)
        throw JSONException(QStringLiteral("the JSON item is an object, not an array"));
    checkIndex(index, Count() - 1);
    return elements_[size_t(index)];
}

std::shared_ptr<JSONItem> JSONItem::ChildAt(qsizetype index) const
{
    Variant const element = ValueAt(index);
    if (!element.IsA<JSONItem>())
        throw IllegalCastException(QStringLiteral("the JSON array element %1 is not an object or array").arg(index));
    return element.ObjectValue<JSONItem>();
}

namespace {

// A text as the compact form writes it: quotes, backslashes and control
// characters escaped, everything else as its UTF-8 bytes.
void writeString(QByteArray& out, QString const& text)
{
    QByteArray const utf8 = text.toUtf8();
    out.append('"');
    char const* run = utf8.constData();
    char const* const end = run + utf8.size();
    for (char const* at = run; at != end; ++at) {
        auto const byte = static_cast<unsigned char>(*at);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(run, at - run);
        run = at + 1;
        switch (byte) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\b': out.append("\\b", 2); break;
        case '\f': out.append("\\f", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default: {
            static char const hex[] = "0123456789abcdef";
            char const escape[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 15]};
            out.append(escape, 6);
        }
        }
    }
    out.append(run, end - run);
    out.append('"');
}

template <class Integer>
void writeInteger(QByteArray& out, Integer value)
{
    char buffer[24];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

// Reals in the JSON library's own shortest form, so that the text stays
// what the library wrote and reads.
void writeReal(QByteArray& out, double value)
{
    std::string const text = Json(value).dump();
    out.append(text.data(), qsizetype(text.size()));
}

} // namespace

void JSONItemCodec::write(QByteArray& out, JSONItem const& item, int depth)
{
    if (depth > JSONItem::MaxDepth)
        tooDeep();
    if (item.isArray_) {
        out.append('[');
        bool first = true;
        for (Variant const& element : item.elements_) {
            if (!first)
                out.append(',');
            first = false;
            write(out, element, depth + 1);
        }
        out.append(']');
        return;
    }
    out.append('{');
    bool first = true;
    for (auto const& [name, value] : item.members_) {
        if (!first)
            out.append(',');
        first = false;
        writeString(out, name);
        out.append(':');
        write(out, value, depth + 1);
    }
    out.append('}');
}

void JSONItemCodec::write(QByteArray& out, Variant const& value, int depth)
{
    switch (value.Type()) {
    case Variant::TypeNil:
        out.append("null", 4);
        return;
    case Variant::TypeBoolean:
        if (value.BooleanValue())
            out.append("true", 4);
        else
            out.append("false", 5);
        return;
    case Variant::TypeString:
        writeString(out, value.StringValue());
        return;
    case Variant::TypeSingle:
        writeReal(out, singleAsDouble(value.SingleValue()));
        return;
    case Variant::TypeDouble:
    case Variant::TypeCurrency:
        writeReal(out, value.DoubleValue());
        return;
    case Variant::TypeInt32:
    case Variant::TypeInt64: {
        std::int64_t const signedValue = value.Int64Value();
        std::uint64_t const unsignedValue = value.UInt64Value();
        // An unsigned value above the signed range reads back negative as signed.
        if (signedValue < 0 && Variant(unsignedValue) == value)
            writeInteger(out, unsignedValue);
        else
            writeInteger(out, signedValue);
        return;
    }
    case Variant::TypeObject:
        write(out, *value.ObjectValue<JSONItem>(), depth);
        return;
    default:
        break;
    }
    throw TypeMismatchException(QStringLiteral("a JSON item cannot hold a value of type %1").arg(value.Type()));
}

QString JSONItem::ToString() const
{
    return QString::fromUtf8(ToUtf8());
}

QByteArray JSONItem::ToUtf8() const
{
    QByteArray out;
    JSONItemCodec::write(out, *this, 0);
    return out;
}

} // namespace ravik

#pragma once

#include "ravik/core/Object.h"
#include "ravik/core/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace ravik {

// The framework's JSON value: a JSON object (members in insertion order,
// names compared exactly) or a JSON array. Nested objects and arrays are
// JSONItems of their own, shared by reference with their parent. Scalars are
// Variants: texts, Booleans, Nil for null, 64-bit integers (exact) and reals.
class JSONItem : public Object {
    RAVIK_OBJECT
public:
    // Documents nested deeper than this are refused, read or written.
    static constexpr int MaxDepth = 512;

    // An empty JSON object. An empty item becomes an array when an element
    // is added, and an object when a member is set.
    JSONItem() = default;
    // Parses a JSON text ("[]" gives an empty array); throws JSONException.
    explicit JSONItem(QString const& json);

    bool IsArray() const { return isArray_; }
    qsizetype Count() const;
    qsizetype LastRowIndex() const { return Count() - 1; }

    // Members of an object. Value throws KeyNotFoundException for a missing
    // name; member operations on an array throw JSONException.
    bool HasKey(QString const& name) const;
    Variant Value(QString const& name) const;
    void Value(QString const& name, Variant const& value);
    Variant Lookup(QString const& name, Variant const& defaultValue) const;
    QStringList Keys() const;
    void Remove(QString const& name);

    // Elements of an array; an index outside the array throws
    // OutOfBoundsException, element operations on an object with members
    // throw JSONException.
    void Add(Variant const& value);
    void Insert(qsizetype index, Variant const& value);
    Variant ValueAt(qsizetype index) const;
    // The element as an item; IllegalCastException for a scalar element.
    std::shared_ptr<JSONItem> ChildAt(qsizetype index) const;

    // The compact JSON text: no white space between tokens.
    QString ToString() const;
    // The same text in UTF-8, written straight from the item tree.
    QByteArray ToUtf8() const;

private:
    friend struct JSONItemCodec;

    void becomeObject();
    void becomeArray();
    static Variant checked(Variant const& value);
    void checkIndex(qsizetype index, qsizetype limit) const;

    bool isArray_ = false;
    std::vector<std::pair<QString, Variant>> members_;
    QHash<QString, size_t> memberIndex_;
    std::vector<Variant> elements_;
};

} // namespace ravik

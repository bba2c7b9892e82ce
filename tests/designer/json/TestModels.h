#pragma once

#include "designer/json/CCustomJSON.h"
#include "ravik/core/Array.h"
#include "ravik/core/DateTime.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Introspection.h"
#include "ravik/ui/Picture.h"

#include <QString>

#include <cstdint>
#include <memory>

// Small model classes of the tests' own, declared and registered with the
// design-document converter the way the design models register theirs.
namespace testmodel {

class TElement : public ravik::Object {
    RAVIK_OBJECT
public:
    QString name;
    std::int64_t number = 0;
    double ratio = 0;
    bool visible = false;
    ravik::Color colour;
    ravik::Currency amount;
    ravik::DateTime when = ravik::DateTime(2000, 1, 1);
    std::shared_ptr<ravik::Picture> backImage;
    std::shared_ptr<TElement> link;
    std::shared_ptr<ravik::Object> anything;
};

// A dictionary subclass with a property of its own.
class TGrid : public ravik::Dictionary {
    RAVIK_OBJECT
public:
    std::int64_t brightness = 0;
};

class TPage : public ravik::Object {
    RAVIK_OBJECT
public:
    QString title;
    std::shared_ptr<TGrid> grid = std::make_shared<TGrid>();
    std::shared_ptr<ravik::Array> elements = std::make_shared<ravik::Array>(ravik::Variant::TypeObject);
    std::shared_ptr<ravik::Array> codes = std::make_shared<ravik::Array>(ravik::Variant::TypeInt32);
    std::shared_ptr<ravik::Array> big = std::make_shared<ravik::Array>(ravik::Variant::TypeInt64);
    std::shared_ptr<ravik::Array> singles = std::make_shared<ravik::Array>(ravik::Variant::TypeSingle);
    std::shared_ptr<ravik::Array> doubles = std::make_shared<ravik::Array>(ravik::Variant::TypeDouble);
    std::shared_ptr<ravik::Array> amounts = std::make_shared<ravik::Array>(ravik::Variant::TypeCurrency);
    std::shared_ptr<ravik::Array> texts = std::make_shared<ravik::Array>(ravik::Variant::TypeString);
    std::shared_ptr<ravik::Array> flags = std::make_shared<ravik::Array>(ravik::Variant::TypeBoolean);
    std::shared_ptr<ravik::Array> colours = std::make_shared<ravik::Array>(ravik::Variant::TypeColor);
    std::shared_ptr<ravik::Array> dates = std::make_shared<ravik::Array>(ravik::Variant::TypeDateTime);
    // Arrays of Variants are not part of the format.
    std::shared_ptr<ravik::Array> loose = std::make_shared<ravik::Array>(ravik::Variant::TypeNil);
    std::int64_t count() const { return elements->Count(); }
};

// Converts itself to {"t": text}.
class TSelfWritten : public ravik::Object, public CCustomJSON {
    RAVIK_OBJECT
public:
    QString text;
    bool writeOwnForm = true;
    std::shared_ptr<ravik::JSONItem> toJSONItem() override;
    bool fromJSON(std::shared_ptr<ravik::JSONItem> const& json) override;
};

// Registered with the class registry only, never with the converter.
class TUnlisted : public ravik::Object {
    RAVIK_OBJECT
public:
    QString name;
};

void registerModels();

} // namespace testmodel

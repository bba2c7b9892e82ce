#pragma once

#include "ravik/core/Dictionary.h"
#include "ravik/core/JSONItem.h"
#include "ravik/core/Object.h"
#include "ravik/core/Variant.h"

#include <QString>

#include <cstdint>
#include <memory>

// Writes an object graph as one JSON document and rebuilds it, through the
// properties each class declares (see CDictProperty), so model classes need
// no code of their own to be saved.
//
// A document is the record of the root object. Records:
//   object      {"value": {property: value ...}, "type": class name}
//   dictionary  {"dict": [{"k", "kt", "v", "vt"} ...], "type", "value"}
//   custom      {"custom": the object's own JSON, "type"}
//   reference   {"ref": n}
// Every object takes a number (1, 2, ...) when the walk first meets it, root
// first, depth first, properties in ascending name order, a dictionary's
// entries before its own properties, an entry's key before its value; a
// later meeting of the same object is the reference record of its number, so
// shared objects and cycles survive. The number is never written: the reader
// counts along, also over records it does not rebuild. Values: numbers and
// Booleans as JSON numbers and true/false, Currency as its decimal text,
// colours as "&hAARRGGBB", dates as "YYYY-MM-DD HH:MM:SS", other scalars as
// their text, typed arrays as JSON arrays (other arrays as []); kt and vt
// are the values' type codes.
//
// Objects come back only through objectByName: a plain Dictionary, the
// framework's point, and whatever a subclass answers to requestObjectByName,
// so a document cannot make objects of any other class.
class CJSONConverter {
public:
    CJSONConverter() = default;
    // Keeps the object for a later toJSONItem with nullptr.
    explicit CJSONConverter(std::shared_ptr<ravik::Object> obj);
    virtual ~CJSONConverter() = default;

    // The document of the graph rooted at obj, or at the object kept from
    // before when obj is nullptr (nullptr when there is none). The exclude
    // list names root properties to leave out, separated by "," (used
    // exactly, letter case ignored). Errors of getters and hooks pass on.
    virtual std::shared_ptr<ravik::JSONItem> toJSONItem(std::shared_ptr<ravik::Object> const& obj,
                                                        QString const& excludeList);
    // The graph a document describes: the root object, nullptr when the root
    // record gives no object, or the item itself when it is a JSON array.
    // A malformed document ends the read with the framework's error.
    virtual std::shared_ptr<ravik::Object> fromJSON(std::shared_ptr<ravik::JSONItem> const& json);

protected:
    // The converter's events; a subclass answers them. Unanswered, each
    // yields nullptr and the generic form applies.
    //
    // A new empty object of the named class, or nullptr when the converter
    // makes no object of that name.
    virtual std::shared_ptr<ravik::Object> requestObjectByName(QString const& name);
    // The own JSON of an object met for the first time that does not
    // implement CCustomJSON; nullptr for the generic form.
    virtual std::shared_ptr<ravik::JSONItem> customToJSON(std::shared_ptr<ravik::Object> const& obj);
    // The object that stands for a custom record: obj (filled from json), a
    // replacement, or nullptr.
    virtual std::shared_ptr<ravik::Object> customFromJSON(std::shared_ptr<ravik::Object> const& obj,
                                                          std::shared_ptr<ravik::JSONItem> const& json);

private:
    struct WriteRefs;
    struct ReadRefs;

    // Writing.
    std::shared_ptr<ravik::JSONItem> toJSON(std::shared_ptr<ravik::Object> const& obj, QString const& excludeList,
                                            WriteRefs& refs, int depth);
    std::shared_ptr<ravik::JSONItem> toJSON(ravik::Dictionary const& dict, WriteRefs& refs, int depth);
    ravik::Variant toJSON(ravik::Variant const& value, WriteRefs& refs, int depth);
    ravik::Variant arrayToJSON(ravik::Array const& array, WriteRefs& refs, int depth);

    // Reading.
    ravik::Variant fromJSON(ravik::Variant const& templ, ravik::Variant const& raw, ReadRefs& refs, int depth);
    ravik::Variant typedArrayFromJSON(std::shared_ptr<ravik::Array> const& array,
                                      std::shared_ptr<ravik::JSONItem> const& raw, ReadRefs& refs, int depth);
    std::shared_ptr<ravik::Object> recordFromJSON(std::shared_ptr<ravik::Object> const& obj,
                                                  ravik::JSONItem const& record, ReadRefs& refs, int depth);
    void fillFromJSON(std::shared_ptr<ravik::Object> const& obj, std::shared_ptr<ravik::JSONItem> const& value,
                      ReadRefs& refs, int depth);
    void entriesFromJSON(ravik::Dictionary& dict, std::shared_ptr<ravik::JSONItem> const& entries, ReadRefs& refs,
                         int depth);
    void skipJSON(ravik::Variant const& raw, ReadRefs& refs, int depth);
    std::shared_ptr<ravik::Object> objectByName(QString const& name);
    static ravik::Variant H_VariantByType(std::int64_t typeCode);

    std::shared_ptr<ravik::Object> myObj;
};

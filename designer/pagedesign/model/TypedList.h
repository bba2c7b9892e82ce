#pragma once

#include "ravik/core/Array.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"

#include <QString>

#include <memory>
#include <vector>

// The lists of the page model (a project's pages, a page's elements) as
// they travel by name: a framework array of objects. Documents come from
// files, the cloud and the clipboard, so a list read back takes only
// objects of its own class; anything else, an empty entry included, is
// refused as a whole and the list stays as it was.
namespace TypedList {

template <class T>
std::shared_ptr<ravik::Array> toArray(std::vector<std::shared_ptr<T>> const& entries)
{
    auto array = std::make_shared<ravik::Array>(ravik::Variant::TypeObject);
    for (std::shared_ptr<T> const& entry : entries)
        array->Add(ravik::Variant(entry));
    return array;
}

// The entries of the array as objects of the class; a missing array is the
// empty list. IllegalCastException for an entry of another class.
template <class T>
std::vector<std::shared_ptr<T>> fromArray(std::shared_ptr<ravik::Array> const& array, QString const& listName)
{
    std::vector<std::shared_ptr<T>> entries;
    if (!array)
        return entries;
    entries.reserve(size_t(array->Count()));
    for (qsizetype i = 0; i < array->Count(); ++i) {
        ravik::Variant const& value = array->At(i);
        std::shared_ptr<T> entry = value.IsObject() ? std::dynamic_pointer_cast<T>(value.ObjectValue()) : nullptr;
        if (!entry) {
            std::shared_ptr<ravik::Object> const object = value.IsObject() ? value.ObjectValue() : nullptr;
            QString const found = object ? QStringLiteral("a ") + ravik::Introspection::GetType(*object).FullName()
                                         : QStringLiteral("nothing");
            throw ravik::IllegalCastException(QStringLiteral("entry %1 of the list \"%2\" is %3, not a %4")
                                                  .arg(i)
                                                  .arg(listName, found, T::StaticType().FullName()));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace TypedList

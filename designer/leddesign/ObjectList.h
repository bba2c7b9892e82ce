#pragma once

#include "ravik/core/Array.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"

#include <QString>

#include <memory>
#include <vector>

// The LED model keeps its lists of frames, layers, sequences and sequence
// frames as typed vectors; documents see each as the framework's array of
// objects. A list read back takes only objects of its element class:
// anything else, an empty entry included, is refused with the framework's
// cast or nil-object error and the list stays as it was.
namespace ObjectList {

template <class T>
std::shared_ptr<ravik::Array> toArray(std::vector<std::shared_ptr<T>> const& list)
{
    auto array = std::make_shared<ravik::Array>(ravik::Variant::TypeObject);
    for (std::shared_ptr<T> const& element : list)
        array->Add(ravik::Variant(element));
    return array;
}

template <class T>
std::vector<std::shared_ptr<T>> fromArray(std::shared_ptr<ravik::Array> const& array, QString const& listName)
{
    std::vector<std::shared_ptr<T>> list;
    if (!array)
        return list;
    list.reserve(size_t(array->Count()));
    for (qsizetype i = 0; i < array->Count(); ++i) {
        ravik::Variant const& element = array->At(i);
        if (element.IsNull())
            throw ravik::NilObjectException(QStringLiteral("entry %1 of the list %2 is empty").arg(i).arg(listName));
        auto typed = element.IsObject() ? std::dynamic_pointer_cast<T>(element.ObjectValue()) : nullptr;
        if (!typed)
            throw ravik::IllegalCastException(
                QStringLiteral("entry %1 of the list %2 is not a %3").arg(i).arg(listName, T::StaticType().Name()));
        list.push_back(std::move(typed));
    }
    return list;
}

// The property of a class C that shows the member list as an array.
template <class C, class T>
ravik::PropertyInfo property(QString name, std::vector<std::shared_ptr<T>> C::*member)
{
    return ravik::property<C, std::shared_ptr<ravik::Array>>(
        name, [member](C const& object) { return toArray(object.*member); },
        [member, name](C& object, std::shared_ptr<ravik::Array> array) {
            object.*member = fromArray<T>(array, name);
        });
}

// The element at an index, or nullptr for -1 and for any index past the
// end; OutOfBoundsException below -1.
template <class T>
std::shared_ptr<T> elementOrNone(std::vector<std::shared_ptr<T>> const& list, std::int64_t index)
{
    if (index < -1)
        throw ravik::OutOfBoundsException(QStringLiteral("index %1 outside the list of %2").arg(index).arg(list.size()));
    if (index == -1 || index >= std::int64_t(list.size()))
        return nullptr;
    return list[size_t(index)];
}

// Throws OutOfBoundsException unless the index names an element.
template <class T>
void checkIndex(std::vector<std::shared_ptr<T>> const& list, std::int64_t index)
{
    if (index < 0 || index >= std::int64_t(list.size()))
        throw ravik::OutOfBoundsException(QStringLiteral("index %1 outside the list of %2").arg(index).arg(list.size()));
}

} // namespace ObjectList

/*
 * Builds map, array and list values from brace lists: each function adds one slot per entry to a
 * new container value and has RegisterCopy fill it, so calls can nest.
 */
#pragma once

// Short ways to build nested values in tests.

#include "engine/value/PNewValue.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace qvtest {

// A key given twice reaches the same slot again and adds no second entry.
inline qv2core::PNewValue mapOf(std::initializer_list<std::pair<std::string, qv2core::PNewValue>> entries)
{
    qv2core::PNewValue map(qv2core::V_MAP);
    for (auto const& [key, element] : entries)
        qv2core::RegisterCopy(map.SMap()[key], const_cast<qv2core::PNewValue&>(element));
    return map;
}

// Elements keep their written order. The const_cast is needed because an initializer_list hands
// out const elements only.
inline qv2core::PNewValue arrayOf(std::initializer_list<qv2core::PNewValue> elements)
{
    qv2core::PNewValue array(qv2core::V_ARRAY);
    for (auto const& element : elements)
        qv2core::RegisterCopy(array.Vector().emplace_back(), const_cast<qv2core::PNewValue&>(element));
    return array;
}

// Appends through List() rather than Vector(), also in written order.
inline qv2core::PNewValue listOf(std::initializer_list<qv2core::PNewValue> elements)
{
    qv2core::PNewValue list(qv2core::V_LIST);
    for (auto const& element : elements)
        qv2core::RegisterCopy(list.List().emplace_back(), const_cast<qv2core::PNewValue&>(element));
    return list;
}

} // namespace qvtest

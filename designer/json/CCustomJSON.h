#pragma once

#include "ravik/core/JSONItem.h"

#include <memory>

// A class whose objects write and read their own JSON inside an object-graph
// document instead of the generic form of their properties.
class CCustomJSON {
public:
    virtual ~CCustomJSON() = default;

    // The object's own JSON; nullptr to be written in the generic form.
    virtual std::shared_ptr<ravik::JSONItem> toJSONItem() = 0;
    // Restores the object from the JSON its toJSONItem gave.
    virtual bool fromJSON(std::shared_ptr<ravik::JSONItem> const& json) = 0;
};

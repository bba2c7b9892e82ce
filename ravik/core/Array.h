#pragma once

#include "ravik/core/Variant.h"

#include <vector>

namespace ravik {

// The framework's typed array, shared by reference like its arrays: every
// element is stored converted to the element type given at construction (a
// Variant type code; TypeObject for objects, TypeNil for Variants).
class Array {
public:
    explicit Array(int elementType) : elementType_(elementType) {}

    int ElementType() const { return elementType_; }
    qsizetype Count() const { return qsizetype(values_.size()); }
    qsizetype LastIndex() const { return Count() - 1; }

    // Throws OutOfBoundsException for an index outside 0 to LastIndex.
    Variant const& At(qsizetype index) const;

    void Add(Variant const& value);
    void RemoveAll() { values_.clear(); }

private:
    void checkIndex(qsizetype index) const;

    int elementType_;
    std::vector<Variant> values_;
};

} // namespace ravik

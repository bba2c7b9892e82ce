/*
 * Add converts values as they enter and At checks the index before reading.
 */
#include "ravik/core/Array.h"

namespace ravik {

void Array::checkIndex(qsizetype index) const
{
    // An empty array rejects even index 0, since Count() is 0.
    if (index < 0 || index >= Count())
        throw OutOfBoundsException(QStringLiteral("index %1 outside the array of %2 elements").arg(index).arg(Count()));
}

Variant const& Array::At(qsizetype index) const
{
    checkIndex(index);
    return values_[size_t(index)];
}

void Array::Add(Variant const& value)
{
    values_.push_back(value.ConvertedTo(elementType_));
}

} // namespace ravik

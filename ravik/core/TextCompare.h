#pragma once

#include <QString>

namespace ravik {

// The framework's ordinary text comparison: letter case is ignored. Texts
// equal as they stand (a device's key against the one a transfer began
// with, mostly) are found the same without folding each character.
inline bool same(QString const& a, QString const& b)
{
    return a == b || a.compare(b, Qt::CaseInsensitive) == 0;
}

// A form of a text under which texts that compare the same are equal; for
// hashing and ordering texts as the framework compares them.
inline QString caseKey(QString const& text)
{
    return text.toCaseFolded();
}

} // namespace ravik

/*
 * Overloads PrintTo in the global namespace, beside Qt's own types, so that GoogleTest finds them
 * by argument-dependent lookup.
 */
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for Qt values in GoogleTest assertions.
inline void PrintTo(QString const& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(QStringList const& list, std::ostream* out)
{
    *out << '[';
    // Items a and b print as ["a", "b"], and an empty list as [].
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *out << ']';
}

inline void PrintTo(QByteArray const& bytes, std::ostream* out)
{
    *out << bytes.toHex(' ').toStdString();
}

// A 30 by 40 rectangle at (1, 2) prints as (1,2 30x40).
inline void PrintTo(QRect const& rect, std::ostream* out)
{
    *out << '(' << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height() << ')';
}

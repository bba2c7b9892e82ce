#pragma once

#include <QString>

// A keyword template of the completion that opens a block: the head, " {",
// a line feed and "};".
inline QString KeywordBlock(char const* head)
{
    return QString::fromLatin1(head) + QLatin1String(" {\n};");
}

#pragma once

#include "ravik/ui/Dialogs.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QStringList>

#include <cstddef>

// The plain message boxes shown so far, from request `since` on.
inline QStringList shownMessages(std::size_t since = 0)
{
    QStringList texts;
    auto const& requests = ravik::Dialogs::Requests();
    for (std::size_t i = since; i < requests.size(); ++i)
        if (requests[i].kind == ravik::DialogRequest::Kind::Message)
            texts << requests[i].text;
    return texts;
}

// The file data of a picture of one colour.
inline QByteArray pictureFileData(int width, int height, QColor colour, char const* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

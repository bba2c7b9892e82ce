/*
 * Replays the calls in order through one QPainter on an in-memory image, carrying only the pen
 * colour from call to call; methods without a branch, such as setFont or drawImage, leave the
 * picture unchanged.
 */
#pragma once

// Paints the drawing calls a display stub recorded ("setPen", "fillRect",
// ...) onto a picture of the screen's size, as a display would show them,
// so that a screenshot can set them beside the designer's page.

#include "tests/support/DeviceDouble.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdlib>
#include <vector>

namespace qvtest {

inline QImage paintDisplayCalls(std::vector<RecordedCall> const& calls, int width, int height)
{
    // A missing or non-numeric argument reads as 0, so a short call never indexes past its
    // arguments.
    auto number = [](RecordedCall const& call, std::size_t index) {
        return index < call.args.size() ? std::atoi(call.args[index].c_str()) : 0;
    };
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage of a given size holds uninitialised pixels.
    image.fill(Qt::black);
    QPainter painter(&image);
    QColor pen(Qt::black);
    for (RecordedCall const& call : calls) {
        std::string const& m = call.method;
        QRect const box(number(call, 0), number(call, 1), number(call, 2), number(call, 3));
        // Undoes the pen and brush a filled shape set; otherwise an outline after fillOval would
        // be filled and lose its border.
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (m == "setBackground") {
            painter.fillRect(image.rect(), QColor(number(call, 0), number(call, 1), number(call, 2)));
        } else if (m == "setPen") {
            // Reaches the painter at the next call; the width argument is not used.
            pen = QColor(number(call, 0), number(call, 1), number(call, 2));
        } else if (m == "fillRect") {
            painter.fillRect(box, pen);
        } else if (m == "fillRoundRect" || m == "fillOval") {
            painter.setPen(Qt::NoPen);
            painter.setBrush(pen);
            if (m == "fillOval")
                painter.drawEllipse(box);
            else
                painter.drawRoundedRect(box, number(call, 4), number(call, 4));
        } else if (m == "drawRect") {
            // QPainter's one-pixel outline extends one past the given size: x 0, w 10 becomes 9
            // and covers columns 0 to 9, as fillRect does.
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        } else if (m == "drawOval") {
            painter.drawEllipse(box);
        } else if (m == "drawLine") {
            painter.drawLine(number(call, 0), number(call, 1), number(call, 2), number(call, 3));
        } else if (m == "drawText" && call.args.size() >= 6) {
            painter.drawText(number(call, 0), number(call, 1), QString::fromStdString(call.args[5]));
        }
    }
    return image;
}

} // namespace qvtest

#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

namespace ravik {

// The framework's colour: 0xAARRGGBB, where AA is transparency (0 = opaque,
// 255 = invisible), the reverse of Qt's alpha.
class Color {
public:
    constexpr Color() = default;
    constexpr explicit Color(std::uint32_t value) : value_(value) {}

    static constexpr Color RGB(int red, int green, int blue, int transparency = 0)
    {
        return Color((std::uint32_t(transparency & 0xFF) << 24) | (std::uint32_t(red & 0xFF) << 16)
                     | (std::uint32_t(green & 0xFF) << 8) | std::uint32_t(blue & 0xFF));
    }

    constexpr int Red() const { return int((value_ >> 16) & 0xFF); }
    constexpr int Green() const { return int((value_ >> 8) & 0xFF); }
    constexpr int Blue() const { return int(value_ & 0xFF); }
    constexpr int Alpha() const { return int((value_ >> 24) & 0xFF); }
    constexpr std::uint32_t Value() const { return value_; }

    // "&h" followed by eight hexadecimal digits, alpha first.
    QString ToString() const;
    // Reads "&h" followed by one to eight hexadecimal digits in either letter
    // case; throws TypeMismatchException for any other text.
    static Color FromString(QString const& text);

    QColor toQColor() const { return QColor(Red(), Green(), Blue(), 255 - Alpha()); }
    static Color fromQColor(QColor const& c) { return RGB(c.red(), c.green(), c.blue(), 255 - c.alpha()); }

    friend constexpr bool operator==(Color a, Color b) { return a.value_ == b.value_; }

private:
    std::uint32_t value_ = 0;
};

} // namespace ravik

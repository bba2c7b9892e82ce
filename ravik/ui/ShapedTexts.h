#pragma once

#include <QFont>
#include <QStaticText>
#include <QString>

#include <cstddef>
#include <unordered_map>

namespace ravik {

// Texts that are drawn again and again in the same font and room, as the
// cells of a list are on every repaint: each is elided and laid out once,
// then drawn from its laid-out glyphs. Holds a bounded number of texts and
// starts afresh when full.
class ShapedTexts {
public:
    // The text elided on the right to fit `room` pixels in `font`, laid out
    // as plain text for QPainter::drawStaticText, whose position is the top
    // left of the line (the baseline lies the font's ascent below it).
    QStaticText const& get(QString const& text, QFont const& font, int room);

    // Whether a text draws alike from a QStaticText and from
    // QPainter::drawText at a point: a single line without tabs.
    static bool suits(QString const& text);

private:
    struct Key {
        QString text;
        QFont font;
        int room;
        bool operator==(Key const& other) const
        {
            return room == other.room && text == other.text && font == other.font;
        }
    };
    struct KeyHash {
        std::size_t operator()(Key const& key) const;
    };

    static constexpr std::size_t MostTexts = 4096;
    std::unordered_map<Key, QStaticText, KeyHash> texts_;
};

} // namespace ravik

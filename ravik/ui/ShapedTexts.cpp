/*
 * Caches elided, laid-out texts by text, font and room, so a repeated request returns the stored
 * layout.
 */
#include "ravik/ui/ShapedTexts.h"

#include <QFontMetrics>
#include <QHashFunctions>
#include <QTransform>

namespace ravik {

std::size_t ShapedTexts::KeyHash::operator()(Key const& key) const
{
    // Hashes the same three fields that operator== compares, so equal keys land together.
    return qHashMulti(0, key.text, key.font, key.room);
}

bool ShapedTexts::suits(QString const& text)
{
    for (QChar const c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

QStaticText const& ShapedTexts::get(QString const& text, QFont const& font, int room)
{
    Key key{text, font, room};
    auto found = texts_.find(key);
    if (found != texts_.end())
        return found->second;
    // Clearing destroys the texts returned earlier, so a caller must finish with one reference
    // before asking for the next text.
    if (texts_.size() >= MostTexts)
        texts_.clear();
    QStaticText shaped;
    shaped.setTextFormat(Qt::PlainText);
    shaped.setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, room));
    shaped.prepare(QTransform(), font);
    return texts_.emplace(std::move(key), std::move(shaped)).first->second;
}

} // namespace ravik

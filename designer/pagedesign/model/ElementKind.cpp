#include "designer/pagedesign/model/ElementKind.h"

#include "ravik/core/TextCompare.h"

#include <array>
#include <utility>

ElementKind kindOf(QString const& type)
{
    static std::array<std::pair<char const*, ElementKind>, 10> const kinds = {{
        {"Image", ElementKind::Image},
        {"Button", ElementKind::Button},
        {"Line", ElementKind::Line},
        {"Log", ElementKind::Log},
        {"Oval", ElementKind::Oval},
        {"Rectangle", ElementKind::Rectangle},
        {"RoundRectangle", ElementKind::RoundRectangle},
        {"Slider", ElementKind::Slider},
        {"Text", ElementKind::Text},
        {"Video", ElementKind::Video},
    }};
    for (auto const& [name, kind] : kinds) {
        if (ravik::same(type, QLatin1String(name)))
            return kind;
    }
    return ElementKind::Other;
}

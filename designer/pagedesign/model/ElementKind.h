#pragma once

#include <QString>

// The kinds of page elements, as an element's type names them (letter case
// ignored). A type that names none of them is Other: such an element stays
// on its page and is stored, but nothing draws it.
enum class ElementKind { Image, Button, Line, Log, Oval, Rectangle, RoundRectangle, Slider, Text, Video, Other };

ElementKind kindOf(QString const& type);

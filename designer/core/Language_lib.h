#pragma once

#include <QString>

// The application's localisable texts.
namespace Language_lib {

// "No" in the given language; the empty code means the user's current
// language. Where no translation is installed the text is "No".
QString l_No(QString const& language = {});

} // namespace Language_lib

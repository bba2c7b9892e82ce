#pragma once

#include <QString>

// The text with the passwords of every user data call masked: the fourth
// and fifth arguments of "setUserData(...)" (old and new password) become
// "****", whether they are literals or expressions. Used wherever a message
// or a log text is shown or kept, since the user-switch request carries the
// passwords in its script. The password of a Wi-Fi driver's
// ".connect(network, password)" (its second argument) is masked the same way.
QString MaskUserDataPasswords(QString const& text);

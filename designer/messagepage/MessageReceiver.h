#pragma once

#include <QString>

namespace qv2core::RI20 {
class Value;
}

// The receiver rows of the Message page: the patterns "*.*.*",
// "<user>.*.*" and "<user>.<project>.*", then device keys.
namespace MessageReceiver {

struct Identity {
    QString user;
    QString project;
    QString device;
};

// Whether the row is one of the patterns: three "."-fields whose last is
// "*". A device key never holds ".".
bool IsPattern(QString const& row);

// Whom the row names: a pattern its three fields; the application's own
// engine its own user, project and device; any other device key that
// device's identity as the device mirror holds it (empty texts where the
// mirror has none). No tree path is built from the row.
Identity Of(QString const& row);

// Sets ":receiver.user", ":receiver.project" and ":receiver.device" of the
// message as texts.
void Address(qv2core::RI20::Value& message, Identity const& identity);

} // namespace MessageReceiver

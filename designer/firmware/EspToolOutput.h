#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Reading esptool's output: the progress line of a write, and the report of
// a chip scan. Output is cut into lines at the platform's line end.
namespace EspToolOutput {

inline QString const LineEnd = QStringLiteral("\n");

// The texts a write run watches for in all of its output.
inline QString const ScriptFailure = QStringLiteral("Failed to execute script");
inline QString const ErasingText = QStringLiteral("Erasing flash (this may take a while)...");

// The figures of a progress line: "] ", the percentage, "% ", the bytes
// done "/" the bytes in all, then "bytes".
struct Progress {
    std::int64_t done = 0;
    std::int64_t total = 0;
    // As written, without blanks around it.
    QString percent;
};
// The figures on the newest line of a piece of output; nothing when that
// line holds no percentage or no byte counts.
std::optional<Progress> ProgressOf(QString const& piece);
// "Writing <done>/<total> KB <percent>%", kilobytes of 1000 bytes,
// truncated.
QString ProgressText(Progress const& progress);

// The report lines of a chip scan: on each line a key in the first 20
// characters (name, colon, blanks) and the value from the 21st on. Keys
// compare without regard to letter case and keep the place where they were
// first seen; a later line with the same key replaces its value.
class ChipReport {
public:
    explicit ChipReport(QString const& output);

    // The empty text for a key not reported.
    QString Value(QString const& key) const;
    // The key made of the first line (esptool's version text); empty when
    // the output held nothing.
    QString FirstKey() const;
    std::vector<std::pair<QString, QString>> const& Entries() const { return entries_; }

private:
    std::vector<std::pair<QString, QString>> entries_;
};

// The chip model a reported chip type names: its first blank-separated
// word cut to two "-"-fields ("ESP32-D0WD-V3 (revision v3.1)" gives
// "ESP32-D0WD"); "-" for an empty chip type.
QString ModelOf(QString const& chipType);
// The chip row a model selects: "ESP32S3" for an ESP32-S3, the chip type's
// first "-"-field for the plain ESP32 kinds; nothing for any other model.
std::optional<QString> ChipRowOf(QString const& model, QString const& chipType);
// What the output says after the first "<port>, " on its line, line ends
// removed; empty when it says nothing there. The port is matched as the
// text it is, whatever characters it holds.
QString TextAfterPort(QString const& output, QString const& port);

} // namespace EspToolOutput

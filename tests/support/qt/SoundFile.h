#pragma once

#include <QString>

#include <optional>

namespace qvtest {

// A sound file measured with sox, its channels mixed into one. Times are in
// seconds from the file's start. A sox run that fails (sox missing, no such
// file) fails the test and measures 0.
class SoundFile {
public:
    explicit SoundFile(QString path) : path_(std::move(path)) {}

    // The RMS amplitude (full scale 1) from `from` to `to`.
    double rms(double from, double to) const;
    // The frequency in Hz of the strongest line of the spectrum from `from`
    // to `to`.
    double peakFrequency(double from, double to) const;

    // Where the samples louder than a fraction of the loudest one lie; none
    // in a silent file.
    struct Loud {
        double first;
        double last;
        double peak;
    };
    std::optional<Loud> loudAbove(double fractionOfPeak) const;

private:
    QString sox(QStringList const& arguments) const;

    QString path_;
};

} // namespace qvtest

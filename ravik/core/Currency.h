#pragma once

#include <QString>

#include <cstdint>

namespace ravik {

// The framework's fixed-point amount with four decimal places.
class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency FromRaw(std::int64_t tenThousandths) { return Currency(tenThousandths); }
    static Currency FromDouble(double value);
    // Reads a decimal number such as "-12.5"; throws TypeMismatchException for
    // any other text.
    static Currency FromString(QString const& text);

    constexpr std::int64_t Raw() const { return raw_; }
    double ToDouble() const { return double(raw_) / 10000.0; }
    // Decimal text without trailing zeros: "12.5", "-3", "0.0001".
    QString ToString() const;

    friend constexpr bool operator==(Currency a, Currency b) { return a.raw_ == b.raw_; }

private:
    constexpr explicit Currency(std::int64_t raw) : raw_(raw) {}
    std::int64_t raw_ = 0;
};

} // namespace ravik

// Reads arbitrary text with the framework's scalar parsers: colours,
// amounts, date-times and numbers, and each result's text form again.
#include "ravik/core/Color.h"
#include "ravik/core/Currency.h"
#include "ravik/core/DateTime.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/Variant.h"

#include <QString>

namespace {

// Runs one parse and accepts a RuntimeException as a refusal of the text. Each parser gets its own
// call, so a refusal by one doesn't keep the next from running; other exception types pass
// through.
template <class Parse>
void attempt(Parse parse)
{
    try {
        parse();
    } catch (ravik::RuntimeException const&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(unsigned char const* data, std::size_t size)
{
    // The explicit size keeps zero bytes inside the text, and malformed UTF-8 becomes replacement
    // characters instead of ending the run.
    QString const text = QString::fromUtf8(reinterpret_cast<char const*>(data), qsizetype(size));
    attempt([&] { ravik::Variant(ravik::Color::FromString(text)).StringValue(); });
    attempt([&] { ravik::Color::FromString(text).ToString(); });
    attempt([&] { ravik::Currency::FromString(text).ToString(); });
    attempt([&] { ravik::DateTime::FromString(text).ToString(); });
    // One constant value holds the text, so each conversion below starts from the text and not
    // from an earlier result.
    ravik::Variant const value(text);
    attempt([&] { value.Int64Value(); });
    attempt([&] { value.UInt64Value(); });
    attempt([&] { value.Int32Value(); });
    attempt([&] { value.DoubleValue(); });
    attempt([&] { value.BooleanValue(); });
    attempt([&] { value.CurrencyValue(); });
    attempt([&] { value.ColorValue(); });
    attempt([&] { value.DateTimeValue(); });
    for (int code : {ravik::Variant::TypeInt32, ravik::Variant::TypeInt64, ravik::Variant::TypeSingle,
                     ravik::Variant::TypeDouble, ravik::Variant::TypeCurrency, ravik::Variant::TypeBoolean,
                     ravik::Variant::TypeColor, ravik::Variant::TypeDateTime})
        attempt([&] { value.ConvertedTo(code).StringValue(); });
    return 0;
}

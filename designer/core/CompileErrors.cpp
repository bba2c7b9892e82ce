#include "designer/core/CompileErrors.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace CompileErrors {

namespace {

// The head "ErrorCode:" + a one-digit code + "(".
constexpr qsizetype ErrorHeadLength = 12;

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::optional<std::int64_t> decimal(QStringView text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Byte offsets of the compiled code turned into character offsets, and
// character offsets into lines and columns.
class CodePositions {
public:
    explicit CodePositions(QString const& code)
        : bytes_(code.toUtf8())
    {
        lineBytes_.push_back(0);
        lineChars_.push_back(0);
        std::int64_t chars = 0;
        for (qsizetype b = 0; b < bytes_.size(); ++b) {
            if (isContinuationByte(bytes_.at(b)))
                continue;
            ++chars;
            if (bytes_.at(b) == '\n') {
                lineBytes_.push_back(b + 1);
                lineChars_.push_back(chars);
            }
        }
        totalChars_ = chars;
    }

    // The character that holds the byte; the end of the text for an offset
    // at or beyond it.
    std::int64_t charAtByte(std::int64_t byte) const
    {
        if (byte >= bytes_.size())
            return totalChars_;
        std::size_t const line = lineOf(lineBytes_, byte);
        std::int64_t chars = lineChars_[line] - 1;
        for (qsizetype b = lineBytes_[line]; b <= byte; ++b) {
            if (!isContinuationByte(bytes_.at(b)))
                ++chars;
        }
        return chars;
    }

    // The line and column of a character offset, a line's end character
    // (its line feed) counting as its last column; the end of the last line
    // for an offset at or beyond the end of the text.
    Position position(std::int64_t chars) const
    {
        if (chars >= totalChars_) {
            std::size_t const last = lineChars_.size() - 1;
            return {std::int64_t(last), totalChars_ - lineChars_[last]};
        }
        std::size_t const line = lineOf(lineChars_, chars);
        return {std::int64_t(line), chars - lineChars_[line]};
    }

private:
    // The last line whose start is at or before the offset.
    static std::size_t lineOf(std::vector<std::int64_t> const& starts, std::int64_t offset)
    {
        auto const after = std::upper_bound(starts.begin(), starts.end(), offset);
        return std::size_t(std::distance(starts.begin(), after) - 1);
    }

    QByteArray bytes_;
    std::vector<std::int64_t> lineBytes_;
    std::vector<std::int64_t> lineChars_;
    std::int64_t totalChars_ = 0;
};

} // namespace

QString body(QString const& errorText)
{
    if (errorText.startsWith(QLatin1String("ErrorCode"), Qt::CaseInsensitive))
        return errorText.size() > ErrorHeadLength ? errorText.mid(ErrorHeadLength).chopped(1) : QString();
    return errorText;
}

std::vector<Error> read(QString const& errorText, QString const& compilerText)
{
    CodePositions const code(compilerText);
    // The lines are views into the body, which must outlive the loop.
    QString const lines = body(errorText);
    std::vector<Error> errors;
    for (QStringView line : QStringView(lines).split(QLatin1Char('\n'))) {
        qsizetype const dash = line.indexOf(QLatin1Char('-'));
        qsizetype const colon = line.indexOf(QLatin1Char(':'));
        if (dash < 0 || colon < dash)
            continue;
        std::optional<std::int64_t> const start = decimal(line.left(dash));
        std::optional<std::int64_t> const end = decimal(line.mid(dash + 1, colon - dash - 1));
        if (!start || !end)
            continue;
        Error error;
        error.start = code.position(code.charAtByte(*start));
        error.end = code.position(code.charAtByte(*end) + 1);
        error.message = line.mid(colon + 1).toString();
        errors.push_back(std::move(error));
    }
    std::stable_sort(errors.begin(), errors.end(),
                     [](Error const& a, Error const& b) { return a.start < b.start; });
    return errors;
}

} // namespace CompileErrors

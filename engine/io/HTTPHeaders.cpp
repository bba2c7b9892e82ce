/*
 * Turns the text of an HTTP message into a record of start line, fields and body, editing the
 * caller's string as it goes. parseRequest splits the request line, passes the field lines through
 * parseFields to storeField, and then has parseBody cut or decode what is left; parseBody relies
 * on the fields being stored first. bodyFraming and chunkedBodyEnd work out from the raw bytes
 * where a message ends and change nothing. They follow the same field and chunk rules as the
 * parser, so a change to one side needs the matching change on the other.
 */
#include "engine/io/HTTPHeaders.h"

#include "engine/script/NativeLibrary.h"
#include "engine/value/DebugLog.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace qv2core {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The casts matter: std::tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The chunk size at the start of `line` (white space first allowed, an
// extension after the digits ignored). Nothing when there is no digit or the
// size exceeds `limit`, which is the most the remaining body could hold.
std::optional<std::size_t> chunkSize(std::string_view line, std::size_t limit)
{
    // For "1a;x=1" the loop computes 1, then 1 * 16 + 10 = 26, and stops at the semicolon.
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::size_t size = 0;
    std::size_t digits = 0;
    for (; i < line.size() && hexDigit(line[i]) >= 0; ++i, ++digits) {
        size = size * 16 + static_cast<std::size_t>(hexDigit(line[i]));
        if (size > limit)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    return size;
}

// A CR or LF that is not part of a CR LF pair.
bool bareLineBreak(std::string_view text)
{
    // Each CR must begin a pair, and each LF end one: the pairs are found
    // by searching, not by looking at every byte.
    for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
        if (at + 1 >= text.size() || text[at + 1] != '\n')
            return true;
    // A CR as the last byte or an LF as the first has no partner and counts as bare.
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        if (at == 0 || text[at - 1] != '\r')
            return true;
    return false;
}

} // namespace

HTTPHeaders::HTTPHeaders() : PNewValue(V_MAP) {}

void HTTPHeaders::reset()
{
    // The qualified call replaces only the map held by the base; the members below are not part of
    // that value and have to be cleared one by one.
    PNewValue::operator=(PNewValue(V_MAP));
    status = 0;
    method.clear();
    path.clear();
    query.clear();
    contentLength = 0;
}

std::optional<std::string> HTTPHeaders::field(std::string_view name) const
{
    PNewValue self(const_cast<HTTPHeaders*>(this));
    Register& map = self.Indirect(true);
    if (map.kind() != K_MAP || !map.data.map)
        return std::nullopt;
    // The first match is enough, because storeField keeps one entry per name whatever its case.
    for (auto& [key, entry] : *map.data.map)
        if (sameName(key, name))
            return static_cast<std::string>(PNewValue(&entry));
    return std::nullopt;
}

bool HTTPHeaders::chunked() const
{
    std::optional<std::string> coding = field("Transfer-Encoding");
    return coding && namesChunked(*coding);
}

// Searches for the word anywhere in the value, so "gzip, Chunked" matches. Adding on the left side
// of the loop condition, rather than subtracting on the right, keeps a value shorter than the word
// from wrapping the unsigned size.
bool namesChunked(std::string_view coding)
{
    constexpr std::string_view name = "chunked";
    for (std::size_t at = 0; at + name.size() <= coding.size(); ++at)
        if (sameName(coding.substr(at, name.size()), name))
            return true;
    return false;
}

bool BodyFraming::chunked() const
{
    return transferEncoding && namesChunked(*transferEncoding);
}

// The views in the result point into `head` and are valid only as long as its text. A head without
// a line end gives neither field.
BodyFraming bodyFraming(std::string_view head)
{
    BodyFraming framing;
    std::size_t const startEnd = head.find("\r\n");
    if (startEnd == std::string_view::npos)
        return framing;
    std::string_view rest = head.substr(startEnd + 2);
    while (!rest.empty()) {
        std::size_t const end = rest.find("\r\n");
        std::string_view const line = rest.substr(0, end);
        if (line.empty())
            break;
        if (std::size_t const colon = line.find(':'); colon != std::string_view::npos) {
            std::string_view const name = line.substr(0, colon);
            std::string_view value = line.substr(colon + 1);
            // One leading space is dropped, as in storeField; parseContentLength strips further
            // blanks itself.
            if (!value.empty() && value[0] == ' ')
                value.remove_prefix(1);
            // Assigning on each match lets the last of several equal fields win, which agrees with
            // storeField replacing the earlier one.
            if (sameName(name, "Content-Length"))
                framing.contentLength = value;
            else if (sameName(name, "Transfer-Encoding"))
                framing.transferEncoding = value;
        }
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 2);
    }
    return framing;
}

void HTTPHeaders::storeField(std::string_view line)
{
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    std::string name(line.substr(0, colon));
    std::string_view value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ')
        value.remove_prefix(1);
    // A repeated name, in any spelling, replaces the earlier field.
    PNewValue self(this);
    Register& map = self.Indirect(true);
    if (map.kind() == K_MAP && map.data.map) {
        for (auto& [key, entry] : *map.data.map) {
            if (sameName(key, name)) {
                // The key is copied because it belongs to the entry that erase removes, and the
                // loop ends at once because its iterator does not survive the removal.
                std::string existing(key);
                erase(existing);
                break;
            }
        }
    }
    (*this)[name] = plainText(std::string(value));
}

// Each false return comes before `text` is changed, so a refused request is still there as
// received, though method, path and query may already be filled in.
bool HTTPHeaders::parseRequest(std::string& text)
{
    // Checked first so that the message is not copied into a log line when logging is off.
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("REQ: " + text);
    reset();
    std::size_t lineEnd = text.find("\r\n");
    if (lineEnd == std::string::npos)
        return false;
    std::size_t headEnd = text.find("\r\n\r\n");
    std::string_view head = std::string_view(text).substr(0, headEnd == std::string::npos ? text.size() : headEnd);
    // A lone CR or LF would let a peer smuggle a line past this parser that
    // another reader of the same bytes sees.
    if (bareLineBreak(head))
        return false;

    std::string_view requestLine = head.substr(0, lineEnd);
    std::string_view parts[3];
    std::size_t at = 0;
    // Takes up to three parts separated by runs of blanks; missing ones stay empty. "GET /a?x=1
    // HTTP/1.1" gives the method "GET" and the target "/a?x=1", split below into path "/a" and
    // query "x=1". Neither is URL-decoded here.
    for (std::string_view& part : parts) {
        while (at < requestLine.size() && (requestLine[at] == ' ' || requestLine[at] == '\t'))
            ++at;
        std::size_t end = at;
        while (end < requestLine.size() && requestLine[end] != ' ' && requestLine[end] != '\t')
            ++end;
        part = requestLine.substr(at, end - at);
        at = end;
    }
    method = parts[0];
    std::string_view const target = parts[1];
    std::size_t const question = target.find('?');
    path = target.substr(0, question);
    if (question != std::string_view::npos)
        query = target.substr(question + 1);
    if (debugLog.load(std::memory_order_relaxed))
        debugLine(method + "\t" + std::string(target));
    if (method != "GET" && method != "POST")
        return false;

    readStatus(head);
    // In a request without fields the head ends right at the request line, and substr from two
    // bytes further on would throw.
    if (lineEnd < head.size())
        parseFields(head.substr(lineEnd + 2), true);
    if (headEnd == std::string::npos)
        text.clear();
    else
        text.erase(0, headEnd + 4);
    parseBody(text);
    return true;
}

// Reads the number after the first space, provided a second space follows somewhere in `start`;
// otherwise status keeps its value. "HTTP/1.1 200 OK" gives 200, while "GET /x HTTP/1.1" gives 0
// because strtol finds no digits at the slash.
void HTTPHeaders::readStatus(std::string_view start)
{
    std::size_t firstSpace = start.find(' ');
    if (firstSpace != std::string_view::npos && start.find(' ', firstSpace + 1) != std::string_view::npos) {
        // Only white space up to the end: strtol would read on beyond it.
        if (start.find_first_not_of(" \t\n\v\f\r", firstSpace + 1) == std::string_view::npos) {
            status = 0;
            return;
        }
        char const* digits = start.data() + firstSpace + 1;
        // strtol sets errno only on failure, so an old value must be cleared first. A number
        // outside the 32-bit range leaves status as it was.
        errno = 0;
        long value = std::strtol(digits, nullptr, 0);
        if (errno == 0 && value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max())
            status = static_cast<std::int32_t>(value);
    }
}

void HTTPHeaders::parseHeader(std::string& text, bool allFields)
{
    // The status has to be read before the start line is erased. Afterwards `text` begins with the
    // field lines, which parseFields reads without removing them.
    readStatus(text);
    std::size_t lineEnd = text.find("\r\n");
    if (lineEnd == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(0, lineEnd + 2);
    parseFields(text, allFields);
}

void HTTPHeaders::parseFields(std::string_view rest, bool allFields)
{
    while (!rest.empty()) {
        std::size_t end = rest.find("\r\n");
        std::string_view line = rest.substr(0, end);
        if (line.empty())
            break;
        if (allFields) {
            storeField(line);
        } else {
            std::string_view name = line.substr(0, line.find(':'));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                name.remove_suffix(1);
            if (sameName(name, "Content-Length") || sameName(name, "Transfer-Encoding")) {
                storeField(line);
                debugLine("FV:" + std::string(line));
            }
        }
        // The last line may lack a line end; it has been handled by now, and npos + 2 must not be
        // used as a length.
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 2);
    }
}

// Signs, inner blanks and lists such as "5, 5" are refused, as is an empty text.
std::optional<std::int64_t> parseContentLength(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps the 64-bit value from overflowing however long the text
        // is, and lets parseBody narrow the result without loss: 2147483647 passes, 2147483648
        // does not.
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    }
    return value;
}

void HTTPHeaders::parseBody(std::string& body)
{
    std::optional<std::string> declared = field("Content-Length");
    // Chunked coding takes precedence over a declared length. Without a length the text goes to
    // the chunk decoder too, which leaves an empty body empty and reduces text with no chunk line
    // to nothing.
    if (declared && !chunked()) {
        std::optional<std::int64_t> length = parseContentLength(*declared);
        if (length) {
            contentLength = static_cast<std::int32_t>(*length);
            // A body shorter than declared is kept as it is, not padded.
            if (*length > 0 && body.size() > static_cast<std::size_t>(*length))
                body.resize(static_cast<std::size_t>(*length));
        }
        return;
    }
    debugLine("CHUNKING");
    parseChunkedBody(body);
}

// Moves the data of each chunk down over the framing before it. For
// "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n" the first chunk is copied from offset 3 to 0 and the
// second from 12 to 4; the final resize to 9 leaves "Wikipedia".
void HTTPHeaders::parseChunkedBody(std::string& body)
{
    std::size_t read = 0;
    std::size_t write = 0;
    while (read < body.size()) {
        std::size_t lineEnd = body.find("\r\n", read);
        if (lineEnd == std::string::npos)
            break;
        std::optional<std::size_t> size =
            chunkSize(std::string_view(body).substr(read, lineEnd - read), body.size() - lineEnd);
        if (!size)
            break;
        read = lineEnd + 2;
        if (*size == 0) {
            debugLine("EOC");
            break;
        }
        // Counted from lineEnd, a chunk needs 2 bytes for its size line's end, its data, and 2 for
        // the closing line end. The length test must come first, as it keeps the index after it in
        // range.
        if (body.size() < lineEnd + *size + 4 || body[read + *size] != '\r') {
            debugLine("Invalid chunk format");
            break;
        }
        // Source and target have the same length, so nothing behind them shifts and `read` stays a
        // valid offset.
        body.replace(write, *size, body, read, *size);
        write += *size;
        read += *size + 2;
    }
    body.resize(write);
    body.shrink_to_fit();
    debugLine("FINISHED CHUNKING");
}

std::optional<std::size_t> chunkedBodyEnd(std::string_view body)
{
    std::size_t read = 0;
    for (;;) {
        std::size_t lineEnd = body.find("\r\n", read);
        if (lineEnd == std::string_view::npos)
            return std::nullopt;
        std::optional<std::size_t> size =
            chunkSize(body.substr(read, lineEnd - read), std::numeric_limits<std::size_t>::max() / 2);
        if (!size)
            return body.size();
        // For "0\r\n\r\n" the line end is at 1 and the result is 5. The trailer search starts at
        // the size line's own end, so "0\r\nA: b\r\n\r\n" gives 7 + 4 = 11.
        if (*size == 0) {
            // The trailer: either an empty line at once, or fields up to one.
            if (body.substr(lineEnd + 2, 2) == "\r\n")
                return lineEnd + 4;
            std::size_t trailerEnd = body.find("\r\n\r\n", lineEnd);
            if (trailerEnd == std::string_view::npos)
                return std::nullopt;
            return trailerEnd + 4;
        }
        std::size_t dataStart = lineEnd + 2;
        // The subtraction cannot wrap, since the line end just found lies within the text. Passing
        // this test also puts both bytes checked next in range.
        if (body.size() - dataStart < *size + 2)
            return std::nullopt;
        if (body[dataStart + *size] != '\r' || body[dataStart + *size + 1] != '\n')
            return body.size();
        read = dataStart + *size + 2;
    }
}

std::string urlDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An incomplete or non-hex escape such as "%4" or "%zz" is copied as it stands, and so is
        // a plus sign. Decoded bytes are not looked at again: "%2541" becomes "%41".
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool safeHeaderText(std::string_view text)
{
    // The explicit length 3 brings the NUL into the set; without it the literal would end there
    // and only CR and LF would be searched for.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

} // namespace qv2core

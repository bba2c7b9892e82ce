#pragma once

#include "engine/value/PNewValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv2core {

// One parsed HTTP/1.1 message. The value itself maps header field names (as
// received) to their values, always as text. Field look-ups through field()
// ignore the case of the name, as HTTP defines; the map keeps the spelling
// the peer sent.
//
// The parser works on texts already read; it never reads a socket. Each
// parse of a request or of a response head starts from an empty record, so
// nothing of an earlier message shows through.
class HTTPHeaders : public PNewValue {
public:
    HTTPHeaders();

    // A complete request (request line, header block, body); on success
    // `text` holds only the body. False for no acceptable request: no line
    // end, a method other than GET or POST, or a CR or LF that does not end
    // a line of the head.
    bool parseRequest(std::string& text);
    // A message head: the status (0 for a request line) and either every
    // field or only the ones that delimit a body (Content-Length and
    // Transfer-Encoding). The start line is removed from `text`.
    void parseHeader(std::string& text, bool allFields);
    // Cuts a body to its declared length, or decodes it when it is chunked.
    void parseBody(std::string& body);
    // Decodes chunked transfer coding in place; keeps the data of the chunks
    // before the first malformed one.
    static void parseChunkedBody(std::string& body);

    // Empties the record.
    void reset();
    // The value of the field `name` compared without case.
    std::optional<std::string> field(std::string_view name) const;
    bool chunked() const;

    std::int32_t status = 0;
    std::string method;
    std::string path;
    std::string query;
    std::int32_t contentLength = 0;

private:
    void storeField(std::string_view line);
    // The status of a start line as parseHeader reads it; what follows
    // `start` is a terminator or a line end.
    void readStatus(std::string_view start);
    // The field lines of a head after its start line, up to the blank line.
    void parseFields(std::string_view lines, bool allFields);
};

// The two fields of a message head (its start line, its fields, up to the
// blank line) that delimit its body, found as a parse of the head finds
// them: on the last line whose name, as written up to its colon, is the
// field's name in any case. Read in place, for a reader that only needs to
// know where the message ends.
struct BodyFraming {
    std::optional<std::string_view> contentLength;
    std::optional<std::string_view> transferEncoding;
    bool chunked() const;
};
BodyFraming bodyFraming(std::string_view head);

// Whether a Transfer-Encoding value names the chunked coding.
bool namesChunked(std::string_view coding);

// Where a chunked body ends: the offset just behind its last chunk and
// trailer, or nothing while it is incomplete. Malformed input gives the
// offset of the text's end, so a reader stops instead of waiting.
std::optional<std::size_t> chunkedBodyEnd(std::string_view body);

// A non-negative decimal Content-Length, or nothing.
std::optional<std::int64_t> parseContentLength(std::string_view text);

// Every %XX escape (two hex digits) decoded; other text unchanged.
std::string urlDecode(std::string_view text);

// Whether a text may go into a request line or header line: no CR, LF or NUL.
bool safeHeaderText(std::string_view text);

} // namespace qv2core

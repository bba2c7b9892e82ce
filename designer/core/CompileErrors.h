#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Reading the script compiler's error text into errors placed in the
// document that was compiled.
//
// The text reads "ErrorCode:2(" and one error per line, then ")"; each error
// line is a start offset, "-", an end offset, ":" and the message. The
// offsets count the UTF-8 bytes of the code the compiler was given after its
// leading ":" (the document's compiler text, comments already cut), and the
// end offset names the last faulty byte. Because that text keeps the
// document's lines and every line's start, a position in it is the same line
// and column in the document.
namespace CompileErrors {

struct Position {
    std::int64_t line = 0;
    std::int64_t column = 0;
    friend bool operator==(Position, Position) = default;
    friend auto operator<=>(Position, Position) = default;
};

struct Error {
    // The first faulty character, and the place just after the last one.
    Position start;
    Position end;
    QString message;
    friend bool operator==(Error const&, Error const&) = default;
};

// The errors of the text, ordered by their start (errors that start at one
// place keep the text's order). `compilerText` is the code that was compiled,
// without its leading ":". Lines without "-" or ":", or whose offsets are no
// decimal numbers, are skipped. An offset at or beyond the end of the code
// stands for the end of its last line.
std::vector<Error> read(QString const& errorText, QString const& compilerText);

// The body of an engine error text: without "ErrorCode:2(" and the closing
// ")"; any other text unchanged.
QString body(QString const& errorText);

} // namespace CompileErrors

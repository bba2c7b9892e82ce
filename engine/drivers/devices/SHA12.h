#pragma once

#include <istream>
#include <memory>
#include <string>

// A SHA-1 digest over bytes fed in pieces. final() gives the digest as 40
// lower-case hexadecimal characters and starts a new, empty digest.
class SHA12 {
public:
    SHA12();
    ~SHA12();
    SHA12(SHA12 const&) = delete;
    SHA12& operator=(SHA12 const&) = delete;

    void update(std::string const& text);
    // Feeds the stream to its end, 64 bytes at a time.
    void update(std::istream& stream);
    std::string final();

private:
    struct State;
    std::unique_ptr<State> state;
};

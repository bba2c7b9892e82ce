/*
 * Turns passwords and setting values into sealed byte strings and back, with AES-256-GCM from Mbed
 * TLS and a key file in the save folder. Both kinds go through sealWith and openWith and differ in
 * their marker, which the tag authenticates, so a field of one kind does not open as the other.
 * Sealing makes the key if none can be read, while opening only reads it. Results are built in
 * locals and handed over at the end, so a failed call leaves the caller's output as it was.
 */
#include "engine/system/PasswordProtection.h"

#include "engine/system/SecureRandom.h"
#include "engine/value/DirHelper.h"
#include "engine/value/IOCon.h"
#include "engine/value/PNewValue.h"

#include <mbedtls/gcm.h>
#include <mbedtls/platform_util.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qv2core {
namespace {

constexpr std::string_view PasswordMarker{"QVPW\x01", 5};
constexpr std::string_view SettingMarker{"QVST\x01", 5};
constexpr std::size_t KeySize = 32;
constexpr std::size_t IvSize = 12;
constexpr std::size_t TagSize = 16;

using Key = std::array<unsigned char, KeySize>;

// Wipes the key when it goes out of scope.
struct KeyHolder {
    Key bytes{};
    ~KeyHolder() { mbedtls_platform_zeroize(bytes.data(), bytes.size()); }
};

// A key file of any size but 32 bytes counts as no key, so a cut-off file is never padded into
// one.
bool readKey(DirHelper dir, Key& key)
{
    std::ifstream file;
    if (!dir.readFile(PasswordProtection::KeyFile, file, true))
        return false;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    bool sized = bytes.size() == KeySize;
    if (sized)
        std::copy(bytes.begin(), bytes.end(), key.begin());
    // The string is a second copy of the key; it is wiped whether or not its size fitted.
    mbedtls_platform_zeroize(bytes.data(), bytes.size());
    return sized;
}

// The key of the save folder, made on first use.
bool keyFor(DirHelper const& saveFolder, Key& key)
{
    if (readKey(saveFolder, key))
        return true;
    if (!SecureRandom::fill(key.data(), key.size()))
        return false;
    DirHelper dir = saveFolder;
    bool written = dir.writeFile(PasswordProtection::KeyFile, [&key](std::ostream& out) {
        out.write(reinterpret_cast<char const*>(key.data()), static_cast<std::streamsize>(key.size()));
        return static_cast<bool>(out);
    });
    // Another key may have been written meanwhile; the one on disk counts.
    return written && readKey(saveFolder, key);
}

// Ties the context to a scope, so that each early return frees it. It cannot be copied, as two
// owners would free the same context. `ok` must be checked before the context is used.
class Gcm {
public:
    explicit Gcm(Key const& key)
    {
        mbedtls_gcm_init(&context);
        // The length is in bits: 32 bytes * 8 = 256.
        ok = mbedtls_gcm_setkey(&context, MBEDTLS_CIPHER_ID_AES, key.data(), 256) == 0;
    }
    ~Gcm() { mbedtls_gcm_free(&context); }
    Gcm(Gcm const&) = delete;
    Gcm& operator=(Gcm const&) = delete;

    mbedtls_gcm_context context;
    bool ok = false;
};

unsigned char const* bytesOf(std::string_view text)
{
    return reinterpret_cast<unsigned char const*>(text.data());
}

// `clear` sealed under the save folder's key, behind `marker` (which the
// tag also covers).
bool sealWith(std::string_view marker, std::string_view clear, DirHelper const& saveFolder, std::string& sealed)
{
    KeyHolder key;
    if (!keyFor(saveFolder, key.bytes))
        return false;
    std::array<unsigned char, IvSize> iv{};
    // GCM breaks down when an IV repeats under one key, so each seal draws a new one; the same
    // text sealed twice therefore gives different bytes.
    if (!SecureRandom::fill(iv.data(), iv.size()))
        return false;
    Gcm gcm(key.bytes);
    if (!gcm.ok)
        return false;
    // The layout is marker (5), IV (12), tag (16), then the encrypted text, as long as the clear
    // one: 8 clear bytes become 41, with the tag at 17 and the text at 33.
    std::string out(marker);
    out.append(reinterpret_cast<char const*>(iv.data()), iv.size());
    std::size_t tagAt = out.size();
    out.append(TagSize, '\0');
    std::size_t textAt = out.size();
    out.append(clear.size(), '\0');
    // Taken after the last append, since growing the string may move its bytes; until then only
    // offsets are kept.
    auto* base = reinterpret_cast<unsigned char*>(out.data());
    if (mbedtls_gcm_crypt_and_tag(&gcm.context, MBEDTLS_GCM_ENCRYPT, clear.size(), iv.data(), iv.size(),
                                  bytesOf(marker), marker.size(), bytesOf(clear), base + textAt, TagSize,
                                  base + tagAt)
        != 0)
        return false;
    sealed = std::move(out);
    return true;
}

// The clear bytes of a field sealed behind `marker`.
bool openWith(std::string_view marker, std::string const& field, DirHelper const& saveFolder, std::string& clear)
{
    // An empty text seals to exactly 33 bytes, so that length is still accepted. Anything shorter
    // is refused here, which also keeps the subtraction for `length` from wrapping round.
    if (field.size() < marker.size() + IvSize + TagSize || field.compare(0, marker.size(), marker) != 0)
        return false;
    KeyHolder key;
    // Not keyFor: a newly made key could not open a field sealed under another one.
    if (!readKey(saveFolder, key.bytes))
        return false;
    Gcm gcm(key.bytes);
    if (!gcm.ok)
        return false;
    auto const* iv = bytesOf(field) + marker.size();
    auto const* tag = iv + IvSize;
    auto const* text = tag + TagSize;
    std::size_t length = field.size() - marker.size() - IvSize - TagSize;
    std::string out(length, '\0');
    if (mbedtls_gcm_auth_decrypt(&gcm.context, length, iv, IvSize, bytesOf(marker), marker.size(), tag, TagSize, text,
                                 reinterpret_cast<unsigned char*>(out.data()))
        != 0) {
        mbedtls_platform_zeroize(out.data(), out.size());
        return false;
    }
    clear = std::move(out);
    return true;
}

} // namespace

bool PasswordProtection::protect(std::string const& clear, DirHelper const& saveFolder, std::string& sealed)
{
    return sealWith(PasswordMarker, clear, saveFolder, sealed);
}

bool PasswordProtection::reveal(std::string const& field, DirHelper const& saveFolder, std::string& clear)
{
    // A field shorter than the marker compares unequal and is taken as clear text. One that has
    // the marker but does not open is reported as a failure, never returned as a password.
    if (field.compare(0, PasswordMarker.size(), PasswordMarker) != 0) {
        clear = field;
        return true;
    }
    return openWith(PasswordMarker, field, saveFolder, clear);
}

bool PasswordProtection::sealSetting(PNewValue const& value, DirHelper const& saveFolder, std::string& sealed)
{
    std::ostringstream stream(std::ios::binary);
    {
        IOCon connection(stream);
        value.toIOCon(connection);
        if (connection.writeFailed())
            return false;
    }
    // The temporary string lives until the call returns, so the view of it stays valid throughout.
    return sealWith(SettingMarker, stream.str(), saveFolder, sealed);
}

bool PasswordProtection::isSealedSetting(std::string_view field)
{
    return field.starts_with(SettingMarker);
}

bool PasswordProtection::openSetting(std::string const& field, DirHelper const& saveFolder, PNewValue& value)
{
    std::string form;
    if (!openWith(SettingMarker, field, saveFolder, form))
        return false;
    std::istringstream stream(form, std::ios::binary);
    IOCon connection(stream);
    // Read into a local first, so that a form that breaks off midway does not leave `value` half
    // filled.
    PNewValue opened;
    opened.fromIOCon(connection, false);
    if (connection.readAborted)
        return false;
    value = std::move(opened);
    return true;
}

} // namespace qv2core

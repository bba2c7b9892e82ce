#include "engine/system/PasswordProtection.h"

#include "engine/io/SecureRandom.h"
#include "engine/value/DirHelper.h"

#include <mbedtls/gcm.h>
#include <mbedtls/platform_util.h>

#include <array>
#include <fstream>
#include <iterator>

namespace qv2core {
namespace {

constexpr std::string_view Marker{"QVPW\x01", 5};
constexpr std::size_t KeySize = 32;
constexpr std::size_t IvSize = 12;
constexpr std::size_t TagSize = 16;

using Key = std::array<unsigned char, KeySize>;

// Wipes the key when it goes out of scope.
struct KeyHolder {
    Key bytes{};
    ~KeyHolder() { mbedtls_platform_zeroize(bytes.data(), bytes.size()); }
};

bool readKey(DirHelper dir, Key& key)
{
    std::ifstream file;
    if (!dir.readFile(PasswordProtection::KeyFile, file, true))
        return false;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    bool sized = bytes.size() == KeySize;
    if (sized)
        std::copy(bytes.begin(), bytes.end(), key.begin());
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

class Gcm {
public:
    explicit Gcm(Key const& key)
    {
        mbedtls_gcm_init(&context);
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

} // namespace

bool PasswordProtection::protect(std::string const& clear, DirHelper const& saveFolder, std::string& sealed)
{
    KeyHolder key;
    if (!keyFor(saveFolder, key.bytes))
        return false;
    std::array<unsigned char, IvSize> iv{};
    if (!SecureRandom::fill(iv.data(), iv.size()))
        return false;
    Gcm gcm(key.bytes);
    if (!gcm.ok)
        return false;
    std::string out(Marker);
    out.append(reinterpret_cast<char const*>(iv.data()), iv.size());
    std::size_t tagAt = out.size();
    out.append(TagSize, '\0');
    std::size_t textAt = out.size();
    out.append(clear.size(), '\0');
    auto* base = reinterpret_cast<unsigned char*>(out.data());
    if (mbedtls_gcm_crypt_and_tag(&gcm.context, MBEDTLS_GCM_ENCRYPT, clear.size(), iv.data(), iv.size(),
                                  bytesOf(Marker), Marker.size(), bytesOf(clear), base + textAt, TagSize,
                                  base + tagAt)
        != 0)
        return false;
    sealed = std::move(out);
    return true;
}

bool PasswordProtection::reveal(std::string const& field, DirHelper const& saveFolder, std::string& clear)
{
    if (field.compare(0, Marker.size(), Marker) != 0) {
        clear = field;
        return true;
    }
    if (field.size() < Marker.size() + IvSize + TagSize)
        return false;
    KeyHolder key;
    if (!readKey(saveFolder, key.bytes))
        return false;
    Gcm gcm(key.bytes);
    if (!gcm.ok)
        return false;
    auto const* iv = bytesOf(field) + Marker.size();
    auto const* tag = iv + IvSize;
    auto const* text = tag + TagSize;
    std::size_t length = field.size() - Marker.size() - IvSize - TagSize;
    std::string out(length, '\0');
    if (mbedtls_gcm_auth_decrypt(&gcm.context, length, iv, IvSize, bytesOf(Marker), Marker.size(), tag, TagSize, text,
                                 reinterpret_cast<unsigned char*>(out.data()))
        != 0) {
        mbedtls_platform_zeroize(out.data(), out.size());
        return false;
    }
    clear = std::move(out);
    return true;
}

} // namespace qv2core

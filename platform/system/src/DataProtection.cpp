#include "DataProtection.h"

#include <sodium.h>

#include "UserKeyFile.h"

namespace {

const unsigned char* bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* bytes(std::string& text)
{
    return reinterpret_cast<unsigned char*>(text.data());
}

// Zeroes the key on every way out of the scope; it keeps a reference, so the key must outlive it.
class KeyWiper
{
public:
    explicit KeyWiper(std::string& key) : m_key(key) {}
    ~KeyWiper()
    {
        sodium_memzero(m_key.data(), m_key.size());
    }

private:
    std::string& m_key;
};

} // namespace

bool ProtectUserData(const std::string& plain, std::string& sealed, std::string& why)
{
    std::optional<std::string> key = LoadUserKey(true, why);
    if (!key)
        return false;
    KeyWiper wiper(*key);
    sealed.assign(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    unsigned char* nonce = bytes(sealed);
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, bytes(plain), plain.size(), nonce,
                          bytes(*key));
    return true;
}

bool ProtectUserData(const std::string& plain, std::string& sealed)
{
    std::string why;
    return ProtectUserData(plain, sealed, why);
}

bool UnprotectUserData(const std::string& sealed, std::string& plain, std::string& why)
{
    constexpr std::size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < kOverhead) {
        why = "it is shorter than any protected text";
        return false;
    }
    std::optional<std::string> key = LoadUserKey(false, why);
    if (!key)
        return false;
    KeyWiper wiper(*key);
    // Opened in place: a copy of the plain text moved into plain would stay behind unwiped.
    plain.assign(sealed.size() - kOverhead, '\0');
    const unsigned char* nonce = bytes(sealed);
    if (crypto_secretbox_open_easy(bytes(plain), nonce + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, nonce,
                                   bytes(*key)) != 0) {
        WipeText(plain);
        why = "it was not protected under this key, or it was changed since";
        return false;
    }
    return true;
}

bool UnprotectUserData(const std::string& sealed, std::string& plain)
{
    std::string why;
    return UnprotectUserData(sealed, plain, why);
}

void WipeText(std::string& text)
{
    // Zeroed before clear, which sets the size to 0 and would leave nothing to wipe.
    sodium_memzero(text.data(), text.size());
    text.clear();
}

// libsodium behind the manifest signature check and the release tool's signing.
#include "launcher/updater/ManifestSignature.hpp"

#include "launcher/updater/DigestHex.hpp"

#include <sodium.h>

namespace zq
{
namespace
{

// The static runs sodium_init once, even with several threads calling. It returns 0 on first
// success and 1 when the library was already initialised, so only a negative result means failure.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// libsodium's secret key is the seed followed by the public key; it is wiped as soon as it is used.
class ExpandedSecret
{
public:
    explicit ExpandedSecret(const SigningSeed& seed) { crypto_sign_seed_keypair(mPublic.data(), mSecret, seed.data()); }
    ~ExpandedSecret() { sodium_memzero(mSecret, sizeof mSecret); }
    // Copying is barred so that the expanded key lies in one place, which the destructor wipes.
    ExpandedSecret(const ExpandedSecret&) = delete;
    ExpandedSecret& operator=(const ExpandedSecret&) = delete;

    const unsigned char* secret() const { return mSecret; }
    const PublisherKey& publicKey() const { return mPublic; }

private:
    PublisherKey mPublic{};
    unsigned char mSecret[crypto_sign_SECRETKEYBYTES]{};
};

} // namespace

bool verifyManifestSignature(const PublisherKey& key, std::span<const std::uint8_t> message,
                             std::string_view signatureText)
{
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    // Decoding must fill all 64 signature bytes, hence 128 digits; malformed text is refused
    // before libsodium is asked.
    if (!decodeHex(signatureText, signature) || !sodiumReady())
    {
        return false;
    }
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.data()) == 0;
}

std::optional<SigningSeed> generateSigningSeed()
{
    if (!sodiumReady())
    {
        return std::nullopt;
    }
    SigningSeed seed{};
    randombytes_buf(seed.data(), seed.size());
    return seed;
}

PublisherKey publicKeyOf(const SigningSeed& seed)
{
    sodiumReady();
    // The temporary lives until the end of this statement, so the public key is copied out before
    // its secret half is wiped.
    return ExpandedSecret(seed).publicKey();
}

std::string signManifest(const SigningSeed& seed, std::span<const std::uint8_t> message)
{
    sodiumReady();
    const ExpandedSecret secret(seed);
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    // The null argument skips the length output, which is not needed as a detached signature is
    // always 64 bytes.
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret.secret());
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : signature)
    {
        // The high four bits come first, so the byte 0xA7 is written as "a7".
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    text.push_back('\n');
    return text;
}

} // namespace zq

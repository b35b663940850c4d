// Random signature texts (and messages) into the signature check: never a crash, never a false accept.
#include "launcher/updater/ManifestSignature.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A fixed key whose secret nobody holds for this purpose: no random text may pass as its signature.
    static const zq::PublisherKey key = zq::publicKeyOf(zq::SigningSeed{1, 2, 3});
    const std::size_t split = size / 2;
    const std::string_view text(reinterpret_cast<const char*>(data), split);
    if (zq::verifyManifestSignature(key, std::span<const std::uint8_t>(data + split, size - split), text))
    {
        __builtin_trap();
    }
    return 0;
}

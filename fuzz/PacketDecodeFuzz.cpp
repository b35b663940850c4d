// The receive path of a game connection over random bytes: stream decode, frame scanning and deciphering,
// with a working key set or with key words taken from the input (zero and oversized words included).
#include "net/FrameReader.hpp"
#include "net/PacketTransforms.hpp"
#include "tools/testserver/CipherKeys.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
zq::SimpleModulus workingKeys()
{
    const zq::testserver::CipherKeySet set = zq::testserver::generateCipherKeySet(1);
    return {set.modulus, set.encryptionKey, set.decryptionKey, set.xorKey};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const zq::SimpleModulus kWorking = workingKeys();
    if (size < 3)
    {
        return 0;
    }
    zq::SimpleModulus keys = kWorking;
    bool working = true;
    std::size_t at = 3;
    if ((data[0] & 1) != 0 && size >= at + 64)
    {
        working = false;
        std::uint32_t words[16];
        std::memcpy(words, data + at, sizeof(words));
        for (std::size_t j = 0; j < 4; ++j)
        {
            keys.modulus[j] = words[j];
            keys.encryptionKey[j] = words[4 + j];
            keys.decryptionKey[j] = words[8 + j];
            keys.xorKey[j] = words[12 + j];
        }
        at += 64;
    }
    std::vector<std::uint8_t> bytes(data + at, data + size);
    zq::streamDecode({data[1], data[2]}, bytes, 0);

    zq::FrameReader reader;
    reader.append(bytes);
    std::vector<std::uint8_t> frame;
    while (reader.next(frame) == zq::FrameStatus::Frame)
    {
        int serial = -1;
        const auto plain = zq::decodeFrame(frame, keys, serial);
        if (!plain || plain->empty())
        {
            continue;
        }
        const bool wide = (*plain)[0] == 0xC2;
        const std::size_t length = wide ? (std::size_t{(*plain)[1]} << 8 | (*plain)[2]) : (*plain)[1];
        if (length != plain->size())
        {
            __builtin_trap();
        }
        // With a working set, enciphering what came out and deciphering it again gives the same frame.
        if (serial >= 0 && working)
        {
            int again = -1;
            const auto twice =
                zq::decodeFrame(zq::encodeFrame(*plain, static_cast<std::uint8_t>(serial), keys), keys, again);
            if (again != serial || twice != plain)
            {
                __builtin_trap();
            }
        }
    }
    return 0;
}

// The receive path of a game connection over random bytes: stream decode, frame scanning and deciphering,
// with a working key set or with key words taken from the input (zero and oversized words included).
#include "net/FrameReader.hpp"
#include "net/PacketTransforms.hpp"
#include "tools/testkit/CipherKeyGenerator.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const zq::SimpleModulusKeys kWorking = zq::testkit::generateKeySet(1);
    if (size < 3)
    {
        return 0;
    }
    zq::SimpleModulusKeys set = kWorking;
    bool working = true;
    std::size_t at = 3;
    if ((data[0] & 1) != 0 && size >= at + 64)
    {
        working = false;
        std::uint32_t words[16];
        std::memcpy(words, data + at, sizeof(words));
        for (std::size_t j = 0; j < 4; ++j)
        {
            set.modulus[j] = words[j];
            set.encryptionKey[j] = words[4 + j];
            set.decryptionKey[j] = words[8 + j];
            set.xorKey[j] = words[12 + j];
        }
        at += 64;
    }
    const zq::SimpleModulus keys(set);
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

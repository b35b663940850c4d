// Server-side cipher, XOR step and stream transform.
#include "tools/testserver/ServerProtocol.hpp"

#include "core/Constants.hpp"

namespace zq::testserver
{

namespace
{
// Bit p of a block is bit (7 - p % 8) of byte p / 8.
void putBit(std::uint8_t* block, std::size_t p, bool on)
{
    // A false bit is skipped and not cleared, so the caller must zero the block before the first
    // call.
    if (on)
    {
        block[p / 8] = static_cast<std::uint8_t>(block[p / 8] | (0x80u >> (p % 8)));
    }
}

bool getBit(const std::uint8_t* block, std::size_t p)
{
    return ((block[p / 8] >> (7 - p % 8)) & 1u) != 0;
}

// Value i occupies bits 18i..18i+17: bits 7..0, then 15..8, then bit 17, then bit 16.
constexpr std::array<int, 18> kValueBitAt = {7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 17, 16};

// Turns up to 8 plain bytes into 11: four 18-bit values fill bytes 0 to 8 (72 bits), byte 9 holds
// the masked count and byte 10 the check. decipherBlock reads the same layout.
void encipherBlock(const SimpleModulusKeys& k, const std::uint8_t* plain, std::size_t count, std::uint8_t* out)
{
    // A short last block is padded with zeros, and the padding goes through the cipher and the
    // check like real bytes; only the count tells them apart.
    std::uint8_t bytes[8] = {};
    for (std::size_t i = 0; i < count; ++i)
    {
        bytes[i] = plain[i];
    }
    std::uint32_t w[4];
    for (int i = 0; i < 4; ++i)
    {
        w[i] = static_cast<std::uint32_t>(bytes[2 * i] + 256 * bytes[2 * i + 1]);
    }
    std::uint32_t e[4];
    // Each word is mixed with the low 16 bits of the result before it, so the four must be worked
    // out in this order. Only 18 bits of a value are packed below, so the remainders have to stay
    // under 262144.
    e[0] = ((w[0] ^ k.xorKey[0]) * k.encryptionKey[0]) % k.modulus[0];
    for (int i = 1; i < 4; ++i)
    {
        e[i] = ((w[i] ^ k.xorKey[i] ^ (e[i - 1] & 0xFFFF)) * k.encryptionKey[i]) % k.modulus[i];
    }
    // A second pass masks each result with the one after it. The last stays bare, which gives
    // decipherBlock the end to start unwinding from.
    const std::uint32_t v[4] = {e[0] ^ k.xorKey[0] ^ (e[1] & 0xFFFF), k.xorKey[1] ^ (e[2] & 0xFFFF) ^ e[1],
                                (e[3] & 0xFFFF) ^ k.xorKey[2] ^ e[2], e[3]};
    for (int i = 0; i < 11; ++i)
    {
        out[i] = 0;
    }
    for (std::size_t i = 0; i < 4; ++i)
    {
        for (std::size_t b = 0; b < 18; ++b)
        {
            putBit(out, 18 * i + b, ((v[i] >> kValueBitAt[b]) & 1u) != 0);
        }
    }
    std::uint8_t check = 0;
    for (const std::uint8_t byte : bytes)
    {
        check ^= byte;
    }
    check ^= constants::kBlockCheckConstant;
    out[10] = check;
    // The count is masked with the check, so the reader needs byte 10 to recover it from byte 9.
    out[9] = static_cast<std::uint8_t>(count ^ check ^ constants::kBlockSizeConstant);
}

// The plain count, or -1 when the check fails.
int decipherBlock(const SimpleModulusKeys& k, const std::uint8_t* block, std::uint8_t* out)
{
    std::uint32_t v[4] = {};
    for (std::size_t i = 0; i < 4; ++i)
    {
        for (std::size_t b = 0; b < 18; ++b)
        {
            if (getBit(block, 18 * i + b))
            {
                v[i] |= 1u << kValueBitAt[b];
            }
        }
    }
    std::uint32_t x[4];
    // The last value carries no mask; each earlier one needs its successor already restored, hence
    // the loop from 2 down to 0.
    x[3] = v[3];
    for (int i = 2; i >= 0; --i)
    {
        x[i] = (x[i + 1] & 0xFFFF) ^ k.xorKey[i] ^ v[i];
    }
    std::uint8_t check = constants::kBlockCheckConstant;
    for (int i = 0; i < 4; ++i)
    {
        // This undoes the multiplication when the encryption and decryption keys' product leaves 1
        // modulo the modulus. The XOR with the previous value, the e of encipherBlock, is taken
        // off after it.
        std::uint32_t p = ((x[i] * k.decryptionKey[i]) % k.modulus[i]) ^ k.xorKey[i];
        if (i > 0)
        {
            p ^= x[i - 1] & 0xFFFF;
        }
        out[2 * i] = static_cast<std::uint8_t>(p & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t>((p >> 8) & 0xFF);
        check ^= out[2 * i] ^ out[2 * i + 1];
    }
    // By now `out` has been written, so on -1 the caller must drop what it holds.
    if (check != block[10])
    {
        return -1;
    }
    // The count is not limited here: two damaged bytes can yield up to 255, and decipherFrame
    // turns down what exceeds 8.
    return block[9] ^ block[10] ^ constants::kBlockSizeConstant;
}
} // namespace

// The frame must hold at least its whole header. A C1 frame of 12 bytes leaves 10 after the
// header, 11 with the serial: two blocks of 8 and 3 plain bytes, 22 bytes of body, and a C3 frame
// of length 24.
std::vector<std::uint8_t> encipherFrame(std::span<const std::uint8_t> frame, std::uint8_t serial,
                                        const SimpleModulusKeys& keys)
{
    const bool c2 = frame[0] == 0xC2;
    std::vector<std::uint8_t> plain{serial};
    plain.insert(plain.end(), frame.begin() + (c2 ? 3 : 2), frame.end());
    std::vector<std::uint8_t> body;
    for (std::size_t at = 0; at < plain.size(); at += 8)
    {
        const std::size_t count = plain.size() - at < 8 ? plain.size() - at : 8;
        std::uint8_t block[11];
        encipherBlock(keys, plain.data() + at, count, block);
        body.insert(body.end(), block, block + 11);
    }
    std::vector<std::uint8_t> out;
    // 23 blocks make 253 bytes and a length of 255, the longest C3; a 24th forces C4. A C2 frame
    // becomes C4 even when short.
    if (!c2 && body.size() + 2 <= 255)
    {
        out = {0xC3, static_cast<std::uint8_t>(body.size() + 2)};
    }
    else
    {
        const std::size_t total = body.size() + 3;
        out = {0xC4, static_cast<std::uint8_t>(total / 256), static_cast<std::uint8_t>(total % 256)};
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<DecipheredFrame> decipherFrame(std::span<const std::uint8_t> frame, const SimpleModulusKeys& keys)
{
    if (frame.size() < 3 || (frame[0] != 0xC3 && frame[0] != 0xC4))
    {
        return std::nullopt;
    }
    const std::size_t start = frame[0] == 0xC4 ? 3 : 2;
    const std::size_t bodySize = frame.size() - start;
    // Only whole blocks pass, so decipherBlock can read 11 bytes at every step.
    if (bodySize == 0 || bodySize % 11 != 0)
    {
        return std::nullopt;
    }
    std::vector<std::uint8_t> plain;
    for (std::size_t at = start; at < frame.size(); at += 11)
    {
        std::uint8_t out[8];
        const int count = decipherBlock(keys, frame.data() + at, out);
        if (count < 0 || count > 8)
        {
            return std::nullopt;
        }
        plain.insert(plain.end(), out, out + count);
    }
    // Blocks may carry a count of 0, so a body that passed every check can still yield nothing,
    // not even the serial.
    if (plain.empty())
    {
        return std::nullopt;
    }
    DecipheredFrame result;
    result.serial = plain[0];
    const std::size_t n = plain.size();
    if (frame[0] == 0xC3)
    {
        // n counts the serial, which is dropped: n - 1 bytes plus a header of 2 make n + 1, and
        // with the C2 header of 3, n + 2.
        result.frame = {0xC1, static_cast<std::uint8_t>(n + 1)};
    }
    else
    {
        result.frame = {0xC2, static_cast<std::uint8_t>((n + 2) / 256), static_cast<std::uint8_t>((n + 2) % 256)};
    }
    result.frame.insert(result.frame.end(), plain.begin() + 1, plain.end());
    return result;
}

void undoXorStep(std::span<std::uint8_t> frame)
{
    if (frame.empty())
    {
        return;
    }
    // The header and the byte after it are left as they are. The table index is the position in
    // the frame, so the frame must have the form the XOR was applied in.
    const std::size_t start = (frame[0] == 0xC2 || frame[0] == 0xC4) ? 4 : 3;
    // Going backwards, every byte's predecessor is still the value that was on the wire.
    for (std::size_t i = frame.size(); i-- > start;)
    {
        frame[i] = static_cast<std::uint8_t>(frame[i] ^ frame[i - 1] ^ constants::kPacketXorTable[i % 32]);
    }
}

// Each byte is changed on its own, whatever its position, so data may be cut anywhere. With the
// key {3, 100}, m is 300 % 256 = 44: byte 10 becomes 54 ^ 3 = 53, and streamFromClient takes 53
// back to 54 and then to 10.
void streamToClient(const std::array<std::uint8_t, 2>& key, std::span<std::uint8_t> bytes)
{
    const unsigned m = (key[0] * key[1]) % 256u;
    for (std::uint8_t& b : bytes)
    {
        b = static_cast<std::uint8_t>(((b + m) % 256u) ^ key[0]);
    }
}

void streamFromClient(const std::array<std::uint8_t, 2>& key, std::span<std::uint8_t> bytes)
{
    const unsigned m = (key[0] * key[1]) % 256u;
    for (std::uint8_t& b : bytes)
    {
        b = static_cast<std::uint8_t>(((b ^ key[0]) + 256u - m) % 256u);
    }
}

std::array<std::uint8_t, 2> streamKeyFor(std::string_view keyText, std::string_view serial)
{
    std::uint16_t acc = 0;
    // There are 32 rounds whatever the lengths: a shorter key text counts as zeros, characters
    // past the 32nd are ignored, and the serial starts over after each period.
    for (std::size_t i = 0; i < 32; ++i)
    {
        const std::size_t s = i % constants::kStreamKeySerialPeriod;
        acc = constants::streamKeyMix(acc, i < keyText.size() ? static_cast<std::uint8_t>(keyText[i]) : 0,
                                      s < serial.size() ? static_cast<std::uint8_t>(serial[s]) : 0);
    }
    return {static_cast<std::uint8_t>((acc % 256) - constants::kStreamKeyLowOffset),
            static_cast<std::uint8_t>((acc / 256) - constants::kStreamKeyHighOffset)};
}

} // namespace zq::testserver

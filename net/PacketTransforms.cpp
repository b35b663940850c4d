// The XOR step, enciphered framing and the stream transform.
#include "net/PacketTransforms.hpp"

#include "core/Constants.hpp"
#include "platform/SecureWipe.hpp"

namespace zq
{

namespace
{
// Changes built frames into wire bytes and back in layers. Outgoing, xorFrame scrambles a frame in
// place, encodeFrame may then add a serial and wrap it as C3 or C4, and streamEncode covers the
// bytes last. Incoming bytes pass streamDecode and then decodeFrame, with no XOR step. The
// functions share no state: keys and serial come from the caller, and deriveStreamKey makes the
// stream key from two texts.
constexpr std::size_t kMaxC3Length = 255;
constexpr std::size_t kMaxC4Length = 65535;

bool hasTwoLengthBytes(std::uint8_t head)
{
    return head == 0xC2 || head == 0xC4;
}
} // namespace

void xorFrame(std::span<std::uint8_t> frame)
{
    if (frame.empty())
    {
        return;
    }
    const std::size_t start = hasTwoLengthBytes(frame[0]) ? 4 : 3;
    // The loop must run forwards, since frame[i - 1] has to be the already changed byte; the chain
    // starts from the clear opcode. The table is indexed by position in the frame, so byte 35 uses
    // entry 3 again.
    for (std::size_t i = start; i < frame.size(); ++i)
    {
        frame[i] = static_cast<std::uint8_t>(frame[i] ^ constants::kPacketXorTable[i % 32] ^ frame[i - 1]);
    }
}

std::vector<std::uint8_t> encodeFrame(std::span<const std::uint8_t> frame, std::uint8_t serial,
                                      const SimpleModulus& keys)
{
    const bool wide = !frame.empty() && frame[0] == 0xC2;
    const std::size_t headerSize = wide ? 3 : 2;
    std::vector<std::uint8_t> plain;
    plain.reserve(frame.size() + 1);
    plain.push_back(serial);
    // The old head and length are dropped because the result gets its own. A 5-byte C1 frame gives
    // 4 plain bytes: the serial, the opcode and two of payload.
    if (frame.size() > headerSize)
    {
        plain.insert(plain.end(), frame.begin() + static_cast<std::ptrdiff_t>(headerSize), frame.end());
    }
    const std::vector<std::uint8_t> body = keys.encrypt(plain);
    platform::secureWipe(plain); // requests such as the login carry secrets
    std::vector<std::uint8_t> out;
    // A body of up to 253 bytes fits C3. A longer one from a C1 frame goes out as C4, and
    // decodeFrame would then give it back as C2.
    if (!wide && body.size() + 2 <= kMaxC3Length)
    {
        out.reserve(body.size() + 2);
        out.push_back(0xC3);
        out.push_back(static_cast<std::uint8_t>(body.size() + 2));
    }
    else
    {
        const std::size_t total = body.size() + 3;
        if (total > kMaxC4Length)
        {
            return {};
        }
        out.reserve(total);
        out.push_back(0xC4);
        out.push_back(static_cast<std::uint8_t>(total >> 8));
        out.push_back(static_cast<std::uint8_t>(total));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<std::vector<std::uint8_t>> decodeFrame(std::span<const std::uint8_t> frame, const SimpleModulus& keys,
                                                     int& serial)
{
    // Set before any return, so plain frames and failures leave -1; the real serial is stored only
    // once the frame is accepted.
    serial = -1;
    if (frame.empty())
    {
        return std::vector<std::uint8_t>{};
    }
    const std::uint8_t head = frame[0];
    if (head != 0xC3 && head != 0xC4)
    {
        return std::vector<std::uint8_t>(frame.begin(), frame.end());
    }
    const std::size_t headerSize = head == 0xC4 ? 3 : 2;
    if (frame.size() < headerSize)
    {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> plain = keys.decrypt(frame.subspan(headerSize));
    // The empty case must be refused here, because the serial is taken from the first plain byte
    // below.
    if (!plain || plain->empty())
    {
        return std::nullopt;
    }
    // n counts the serial, which is dropped, so the C1 length is n - 1 + 2: 4 plain bytes make a
    // 5-byte frame. C2 has one more length byte, hence n + 2.
    const std::size_t n = plain->size();
    std::vector<std::uint8_t> out;
    if (head == 0xC3)
    {
        // A C3 frame from the wire holds at most 23 blocks, so its plain form always fits a 1-byte length.
        if (n + 1 > kMaxC3Length)
        {
            return std::nullopt;
        }
        out.reserve(n + 1);
        out.push_back(0xC1);
        out.push_back(static_cast<std::uint8_t>(n + 1));
    }
    else
    {
        out.reserve(n + 2);
        out.push_back(0xC2);
        out.push_back(static_cast<std::uint8_t>((n + 2) >> 8));
        out.push_back(static_cast<std::uint8_t>(n + 2));
    }
    serial = (*plain)[0];
    out.insert(out.end(), plain->begin() + 1, plain->end());
    return out;
}

void streamEncode(const StreamKey& key, std::span<std::uint8_t> bytes, std::uint64_t /*offset*/)
{
    // The product is kept modulo 256: k0 = 20 and k1 = 30 give 600, so m = 88. Byte 200 then
    // becomes 32 after the addition and 52 after the XOR. Position plays no part, so a buffer may
    // be transformed in pieces.
    const auto m = static_cast<std::uint8_t>(key[0] * key[1]);
    for (std::uint8_t& b : bytes)
    {
        b = static_cast<std::uint8_t>(static_cast<std::uint8_t>(b + m) ^ key[0]);
    }
}

void streamDecode(const StreamKey& key, std::span<std::uint8_t> bytes, std::uint64_t /*offset*/)
{
    const auto m = static_cast<std::uint8_t>(key[0] * key[1]);
    for (std::uint8_t& b : bytes)
    {
        // Undoes the steps in reverse order: with the same key, 52 XOR 20 is 32, and 32 - 88 wraps
        // to 200.
        b = static_cast<std::uint8_t>((b ^ key[0]) - m);
    }
}

StreamKey deriveStreamKey(std::string_view keyText, std::string_view serial)
{
    std::uint16_t acc = 0;
    // Runs 32 rounds whatever the text lengths; a 10-byte key text feeds zeros into the last 22.
    for (std::size_t i = 0; i < 32; ++i)
    {
        const std::size_t s = i % constants::kStreamKeySerialPeriod;
        const auto keyByte = static_cast<std::uint8_t>(i < keyText.size() ? keyText[i] : 0);
        const auto serialByte = static_cast<std::uint8_t>(s < serial.size() ? serial[s] : 0);
        acc = constants::streamKeyMix(acc, keyByte, serialByte);
    }
    // The low byte of acc becomes k0 and the high byte k1, each less its own offset and wrapped to
    // 8 bits.
    return {static_cast<std::uint8_t>((acc & 0xFF) - constants::kStreamKeyLowOffset),
            static_cast<std::uint8_t>((acc >> 8) - constants::kStreamKeyHighOffset)};
}

} // namespace zq

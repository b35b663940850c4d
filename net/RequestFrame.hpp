// Builder of the client's request frames with the protocol's field encodings, and the built request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zq
{

/// A built request: one whole C1 frame and whether the send path enciphers it into a C3 frame. The flag is
/// fixed per request and never depends on the arguments; builders set it, callers never choose it.
struct OutgoingPacket
{
    std::vector<std::uint8_t> bytes;
    bool encrypt = false;
};

/// Builds one request as a plain C1 frame: [C1][total length][opcode][sub-code for 0xF1, 0xF3, 0xF4][fields].
/// Fields are appended in call order, each in one of the protocol's encodings; no call fails, values wider
/// than their field are cut to it and texts are cut or zero-filled. Texts are copied byte for byte as given
/// (the protocol's texts are Windows-1252; converting is the caller's business). The length byte is the low
/// 8 bits of the size and is written by `finish`/`packet`; no request comes near 255 bytes.
///
///     sendPacket(RequestFrame(0xF3, 0x03).text(name, 10).finish(), false);
///     return RequestFrame(0x36).index16be(target).packet(true);
class RequestFrame
{
public:
    /// Starts [C1][0][opcode].
    explicit RequestFrame(std::uint8_t opcode);
    /// Starts [C1][0][opcode][subCode]: for the families 0xF1, 0xF3 and 0xF4 (and the few requests whose
    /// first field is a fixed byte, which may use it the same way).
    RequestFrame(std::uint8_t opcode, std::uint8_t subCode);

    /// One byte: the low 8 bits of the value.
    RequestFrame& byte(std::uint32_t value);
    /// A 16-bit object index, high byte first (the protocol's order for object indexes).
    RequestFrame& index16be(std::uint16_t value);
    /// A 16-bit number, low byte first.
    RequestFrame& u16le(std::uint16_t value);
    /// A 32-bit number, low byte first.
    RequestFrame& u32le(std::uint32_t value);
    /// Exactly `width` bytes: the text's first `width` bytes, zero-filled; a text of `width` bytes or more
    /// has no terminating zero.
    RequestFrame& text(std::string_view value, std::size_t width);
    /// A message line: the first min(size, 59) bytes and one zero byte (1 to 60 bytes).
    RequestFrame& line(std::string_view value);
    /// Bytes copied unchanged (packed item bytes and the like).
    RequestFrame& bytes(std::span<const std::uint8_t> values);

    static constexpr std::size_t kMaxLineBytes = 59;
    /// Room reserved at the start; the largest request (a chat line) is 73 bytes.
    static constexpr std::size_t kReservedBytes = 96;

    std::size_t size() const { return mBytes.size(); }
    /// The finished frame, length byte written. The builder is spent afterwards.
    std::vector<std::uint8_t> finish();
    /// The finished frame with its fixed encrypt flag, for requests built away from the session.
    OutgoingPacket packet(bool encrypt);

private:
    std::vector<std::uint8_t> mBytes;
};

} // namespace zq

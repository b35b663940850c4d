// Login road: request builders and answer parsers.
#include "net/LoginMessages.hpp"

#include "core/BinaryReader.hpp"
#include "core/DataScrambling.hpp"
#include "net/MessageFrame.hpp"
#include "net/WireFields.hpp"

namespace zq
{

namespace
{
using wire::kNameWidth;
// Builds the client's login-stage requests as byte packets and turns the server's answers into
// small value records. The builders append fields to RequestFrame in wire order and finish with
// packet(), whose flag is true for the enciphered requests. The parsers open the frame with the
// local messagePayload, which rejects another head, opcode or sub-code, then read fields in wire
// order and test the reader's failure flag before trusting them. List parsers test the flag once,
// after the count, and from there on rely on a remaining-bytes guard for each entry. No state is
// kept between calls.
constexpr std::size_t kServerNameWidth = 32;
constexpr std::size_t kHostWidth = 16;
constexpr std::size_t kVersionWidth = 5;
constexpr std::size_t kSerialWidth = 16;
constexpr std::size_t kMachineIdWidth = 36;
// Must equal what one pass of the parseServerList loop consumes: 2 (code) + 1 (load) + 1 (skipped)
// = 4.
constexpr std::size_t kServerEntrySize = 4;
// One pass of the parseServerNames loop: 2 bytes of code + 32 bytes of name = 34.
constexpr std::size_t kNameEntrySize = 34;
// One pass of the parseCharacterList loop: 1 + 10 + 1 + 2 + 1 + 1 + 10 = 26. The last 10 is the
// size of the appearance array, so resizing that array means changing this number too.
constexpr std::size_t kCharacterEntrySize = 26;

// Offsets of the login request's two scrambled fields: after [C1][length][F1][01].
constexpr std::size_t kAccountOffset = 4;
// 4 + 10 = 14, which holds only while the password directly follows a full-width account field.
constexpr std::size_t kPasswordOffset = kAccountOffset + kNameWidth;

// A reader over the payload of a C1 message (or of its C2 form, one byte further on) with this opcode and
// sub-code; the parsers read their fields through it and check its failure flag once.
std::optional<BinaryReader> messagePayload(std::span<const std::uint8_t> frame, std::uint8_t opcode,
                                           std::optional<std::uint8_t> subCode = std::nullopt)
{
    // Bytes before the payload in the C1 form: head, length, opcode and, when given, the sub-code.
    // It doubles as the minimum frame size, so the subspan below cannot start past the end.
    const std::size_t header = subCode ? 4 : 3;
    const std::optional<std::size_t> shift = messageShift(frame, opcode, subCode, header);
    if (!shift)
    {
        return std::nullopt;
    }
    // With a sub-code the payload starts at byte 4 of a C1 frame and byte 5 of a C2 frame. It may
    // be empty, in which case the caller's first read raises the failure flag.
    return BinaryReader(frame.subspan(header + *shift));
}
} // namespace

OutgoingPacket buildServerListRequest()
{
    return RequestFrame(0xF4, 0x02).packet(false);
}

OutgoingPacket buildServerAddressRequest(std::uint16_t code)
{
    return RequestFrame(0xF4, 0x03).u16le(code).packet(false);
}

OutgoingPacket buildLoginRequest(std::string_view account, std::string_view password, std::uint32_t tick,
                                 std::string_view versionDigits, std::string_view serial)
{
    // The field order and widths here fix the offsets used for scrambling below; inserting or
    // resizing a field before the password means updating those constants.
    OutgoingPacket packet = RequestFrame(0xF1, 0x01)
                                .text(account, kNameWidth)
                                .text(password, kNameWidth)
                                .u32le(tick)
                                .text(versionDigits, kVersionWidth)
                                .text(serial, kSerialWidth)
                                .packet(true);
    const std::span<std::uint8_t> bytes(packet.bytes);
    // The two fields are changed in place in the finished packet, before the caller sends it. Each
    // needs its own call because the three-byte pattern restarts at each field: 10 is not a
    // multiple of 3, so one 20-byte pass would reach the password out of phase.
    descrambleXor3(bytes.subspan(kAccountOffset, kNameWidth));
    descrambleXor3(bytes.subspan(kPasswordOffset, kNameWidth));
    return packet;
}

OutgoingPacket buildLogoutRequest(std::uint8_t type)
{
    return RequestFrame(0xF1, 0x02).byte(type).packet(true);
}

OutgoingPacket buildLanguageRequest(std::int32_t language)
{
    // The cast keeps the bit pattern of a negative language, so -1 goes out as four FF bytes.
    return RequestFrame(0xF1, 0x04).u32le(static_cast<std::uint32_t>(language)).packet(true);
}

// A longer identifier is cut to 35 characters, and a shorter one is accepted too, since substr
// from position 0 cannot throw.
OutgoingPacket buildMachineIdRequest(std::string_view machineId)
{
    // The 35 characters of the identifier always leave the 36th byte as its terminating zero.
    return RequestFrame(0xF1, 0x05).text(machineId.substr(0, kMachineIdWidth - 1), kMachineIdWidth).packet(true);
}

OutgoingPacket buildCharacterListRequest()
{
    return RequestFrame(0xF3, 0x00).packet(false);
}

OutgoingPacket buildCreateCharacterRequest(std::string_view name, int classValue)
{
    // The class lands in the high four bits of its byte: class 2 is sent as 0x20. Values above 15
    // lose their upper bits, so 17 gives 0x110 and goes out as 0x10.
    return RequestFrame(0xF3, 0x01)
        .text(name, kNameWidth)
        .byte(static_cast<std::uint32_t>(classValue) << 4)
        .packet(false);
}

OutgoingPacket buildDeleteCharacterRequest(std::string_view name, std::string_view code)
{
    return RequestFrame(0xF3, 0x02).text(name, kNameWidth).text(code, kNameWidth).packet(false);
}

OutgoingPacket buildSelectCharacterRequest(std::string_view name)
{
    return RequestFrame(0xF3, 0x03).text(name, kNameWidth).packet(false);
}

OutgoingPacket buildMapReadyRequest()
{
    return RequestFrame(0xF3, 0x12).packet(false);
}

OutgoingPacket buildKeepAlive(std::uint32_t tick, std::uint16_t attackSpeed, std::uint16_t magicSpeed)
{
    return RequestFrame(0x0E, 0x00).u32le(tick).u16le(attackSpeed).u16le(magicSpeed).packet(true);
}

bool isHello(std::span<const std::uint8_t> frame)
{
    // Only the head, the opcode and the minimum size are tested; whatever follows the opcode is
    // ignored.
    return messagePayload(frame, 0x00).has_value();
}

std::optional<std::vector<ServerListEntry>> parseServerList(std::span<const std::uint8_t> frame)
{
    std::optional<BinaryReader> in = messagePayload(frame, 0xF4, 0x02);
    if (!in)
    {
        return std::nullopt;
    }
    // An empty payload has no count and gives no value, while a count of zero gives an empty list,
    // so callers can tell the two apart.
    const std::uint8_t count = in->readU8();
    if (in->failed)
    {
        return std::nullopt;
    }
    std::vector<ServerListEntry> list;
    // The announced count is only an upper limit. With a count of 3 and 10 bytes left, two entries
    // are read and the last 2 bytes are ignored.
    for (std::uint32_t i = 0; i < count && in->remaining() >= kServerEntrySize; ++i)
    {
        ServerListEntry entry;
        entry.code = in->readU16();
        entry.load = in->readU8();
        in->skip(1);
        list.push_back(std::move(entry));
    }
    return list;
}

std::optional<std::vector<ServerListEntry>> parseServerNames(std::span<const std::uint8_t> frame)
{
    std::optional<BinaryReader> in = messagePayload(frame, 0xF4, 0x04);
    if (!in)
    {
        return std::nullopt;
    }
    // The two bytes are read in separate statements because the order of two reads inside one
    // expression is not fixed by the language.
    const std::uint8_t high = in->readU8();
    const std::uint8_t low = in->readU8();
    if (in->failed)
    {
        return std::nullopt;
    }
    // The count is big-endian, unlike the entry codes read with readU16: bytes 01 02 mean 258
    // entries.
    const std::uint32_t count = high * 256u + low;
    std::vector<ServerListEntry> names;
    for (std::uint32_t i = 0; i < count && in->remaining() >= kNameEntrySize; ++i)
    {
        ServerListEntry entry;
        entry.code = in->readU16();
        entry.name = in->readString(kServerNameWidth);
        names.push_back(std::move(entry));
    }
    return names;
}

std::optional<ServerAddress> parseServerAddress(std::span<const std::uint8_t> frame)
{
    std::optional<BinaryReader> in = messagePayload(frame, 0xF4, 0x03);
    if (!in)
    {
        return std::nullopt;
    }
    ServerAddress address;
    address.host = in->readString(kHostWidth);
    address.port = in->readU16();
    // One test after both reads is enough; a frame that ends inside the host or the port gives no
    // address at all.
    if (in->failed)
    {
        return std::nullopt;
    }
    return address;
}

std::optional<JoinAnswer> parseJoinAnswer(std::span<const std::uint8_t> frame)
{
    std::optional<BinaryReader> in = messagePayload(frame, 0xF1, 0x00);
    if (!in)
    {
        return std::nullopt;
    }
    JoinAnswer answer;
    answer.result = in->readU8();
    const std::uint8_t high = in->readU8();
    const std::uint8_t low = in->readU8();
    // The top bit of the high byte is dropped before joining: bytes 81 05 give 0x0105, which is
    // 261.
    answer.objectIndex = static_cast<std::uint16_t>((high & 0x7F) << 8 | low);
    answer.version = in->readString(kVersionWidth);
    if (in->failed)
    {
        return std::nullopt;
    }
    return answer;
}

std::optional<std::uint8_t> parseLoginResult(std::span<const std::uint8_t> frame)
{
    std::optional<BinaryReader> in = messagePayload(frame, 0xF1, 0x01);
    if (!in)
    {
        return std::nullopt;
    }
    const std::uint8_t result = in->readU8();
    // The flag separates a real result of 0 from a missing byte, so the value must not be used
    // before this test.
    return in->failed ? std::nullopt : std::optional<std::uint8_t>(result);
}

std::optional<std::vector<CharacterListEntry>> parseCharacterList(std::span<const std::uint8_t> frame)
{
    std::optional<BinaryReader> in = messagePayload(frame, 0xF3, 0x00);
    if (!in)
    {
        return std::nullopt;
    }
    const std::uint8_t count = in->readU8();
    if (in->failed)
    {
        return std::nullopt;
    }
    std::vector<CharacterListEntry> list;
    // The guard covers all 26 bytes of an entry, so none of the reads in the body can run short
    // and the flag needs no test inside the loop.
    for (std::uint32_t i = 0; i < count && in->remaining() >= kCharacterEntrySize; ++i)
    {
        CharacterListEntry entry;
        entry.slot = in->readU8();
        entry.name = in->readString(kNameWidth);
        // This byte sits between the name and the level; without the skip every later field of the
        // entry would be read one byte early.
        in->skip(1);
        entry.level = in->readU16();
        entry.controlCode = in->readU8();
        entry.classCode = decodeClassByte(in->readU8());
        // The length comes from the destination array, so the copy below fills it exactly.
        const std::span<const std::uint8_t> look = in->take(entry.appearance.size());
        std::copy(look.begin(), look.end(), entry.appearance.begin());
        list.push_back(std::move(entry));
    }
    return list;
}

std::optional<CreateAnswer> parseCreateAnswer(std::span<const std::uint8_t> frame)
{
    std::optional<BinaryReader> in = messagePayload(frame, 0xF3, 0x01);
    if (!in)
    {
        return std::nullopt;
    }
    CreateAnswer answer;
    answer.result = in->readU8();
    answer.name = in->readString(kNameWidth);
    answer.slot = in->readU8();
    // All 12 payload bytes (1 + 10 + 1) are required whatever the result is, so an answer carrying
    // only the result byte gives no value.
    if (in->failed)
    {
        return std::nullopt;
    }
    return answer;
}

std::optional<std::uint8_t> parseDeleteAnswer(std::span<const std::uint8_t> frame)
{
    std::optional<BinaryReader> in = messagePayload(frame, 0xF3, 0x02);
    if (!in)
    {
        return std::nullopt;
    }
    const std::uint8_t result = in->readU8();
    return in->failed ? std::nullopt : std::optional<std::uint8_t>(result);
}

std::optional<std::uint16_t> parseNoticeDD(std::span<const std::uint8_t> frame)
{
    std::optional<BinaryReader> in = messagePayload(frame, 0xDD, 0x00);
    if (!in)
    {
        return std::nullopt;
    }
    const std::uint16_t value = in->readU16();
    return in->failed ? std::nullopt : std::optional<std::uint16_t>(value);
}

std::optional<std::uint8_t> parseNoticeDE(std::span<const std::uint8_t> frame)
{
    // No sub-code is passed, so the value is the byte right after the opcode: byte 3 of a C1
    // frame.
    std::optional<BinaryReader> in = messagePayload(frame, 0xDE);
    if (!in)
    {
        return std::nullopt;
    }
    const std::uint8_t value = in->readU8();
    return in->failed ? std::nullopt : std::optional<std::uint8_t>(value);
}

} // namespace zq

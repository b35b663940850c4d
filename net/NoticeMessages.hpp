// Assorted small server notices (object texts, flags, name announcements, the slow-down and close notices,
// the level-up signal, the point notice and the 0x71 ping), gathered into one record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zq
{

/// Record kinds of `ServerNotice`; the numbers are fixed (scenes and tests compare them).
enum class ServerNoticeKind : int
{
    ObjectText = 0,    ///< C1 01: id, text
    Flag0B = 1,        ///< C1 0B: byteB (byte 3 nonzero), byteA
    Object1B = 2,      ///< C1 1B: byteA, id
    SlowDown = 3,      ///< C1 29: byteA, value16 (units of 960 ms)
    Value60 = 4,       ///< C1 60: byteA
    NameAnnounce = 5,  ///< C1 61: text (name), byteA
    NameAnnounce2 = 6, ///< C1 62: text (name), byteA, byteB
    Text63 = 7,        ///< C1 63: byteA, text
    Values64 = 8,      ///< C1 64: byteD, byteE
    ObjectF308 = 9,    ///< C1 F3 08: id, byteA
    ValueF322 = 10,    ///< C1 F3 22: value16
    NamesF323 = 11,    ///< C1 F3 23: text, text2, byteA, byteD, byteE
    ValuesF340 = 12,   ///< C1 F3 40: byteA, byteB, byteC
    Points = 13,       ///< C1 A3: id, byteA, byteB, and number when sent
    LevelUp = 14,      ///< C1 F3 05: no fields; the hero-value steps read the same frame afterwards
    ServerClose = 15,  ///< C1 F1 02: byteA = the close reason
    Ping = 16,         ///< C1 71: answered at once, never an event
};

/// One notice; members a record kind does not name stay 0 or empty. Texts are Windows-1252 bytes as they
/// came.
struct ServerNotice
{
    ServerNotice() = default;
    explicit ServerNotice(ServerNoticeKind noticeKind) : kind(noticeKind) {}

    ServerNoticeKind kind = ServerNoticeKind::ObjectText;
    std::uint16_t id = 0; ///< an object id, top bit masked off
    std::uint8_t byteA = 0;
    std::uint8_t byteB = 0;
    std::uint8_t byteC = 0;
    std::uint16_t value16 = 0;
    std::string text;
    std::string text2;
    std::uint8_t byteD = 0;
    std::uint8_t byteE = 0;
    std::uint32_t number = 0;
    bool hasNumber = false;

    friend bool operator==(const ServerNotice&, const ServerNotice&) = default;
};

/// No value when the frame is none of the notices or is too short for its own. Only C1 frames are notices
/// (C2 frames, C2 F3 included, never are). Never reads past the frame, never throws.
std::optional<ServerNotice> parseServerNotice(std::span<const std::uint8_t> frame);
/// The C1 F3 notices (sub-codes 05, 08, 22, 23, 40).
std::optional<ServerNotice> parseServerNoticeF3(std::span<const std::uint8_t> frame);

} // namespace zq

// Every value the data formats and the protocol leave to us, in one place: readers, writers of the test kit,
// the cipher and the test servers all take them from here. One documented line each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zq::constants
{

// >>data-unscrambling
/// Running unscrambler: table XORed into byte i at position i mod 16.
inline constexpr std::array<std::uint8_t, 16> kRunningTable{0x5A, 0x17, 0xC3, 0x8E, 0x21, 0xF4, 0x6B, 0x90,
                                                            0x3D, 0xE2, 0x47, 0xB9, 0x0C, 0x75, 0xD8, 0xA6};
/// Running unscrambler: value of the running byte before the first byte.
inline constexpr std::uint8_t kRunningStart = 0x5E;
/// Running unscrambler: added to each stored byte to give the next running byte.
inline constexpr std::uint8_t kRunningAdd = 0x3D;
/// Three-byte XOR pattern of the fixed-record tables, restarted at every record.
inline constexpr std::array<std::uint8_t, 3> kXor3Table{0xB2, 0x4F, 0x9C};

// >>checksums
/// Seed, key and mode of the seeded checksum of one table file.
struct ChecksumValues
{
    std::uint32_t seed;
    std::uint32_t key;
    bool mode;
};
/// "Local/item.bmd": checksum over its 512 stored records.
inline constexpr ChecksumValues kItemChecksum{0x3E1A27C5u, 0x0000E2F1u, false};
/// "Local/skill.bmd": checksum over its 64 stored records.
inline constexpr ChecksumValues kSkillChecksum{0x5B7D0A93u, 0x00001F6Du, true};
/// "Local/Filter.bmd": checksum over its 1000 stored word records.
inline constexpr ChecksumValues kFilterChecksum{0x1C4E9B27u, 0x00003AD5u, false};
/// "Local/FilterName.bmd": checksum over its 1000 stored name-word records.
inline constexpr ChecksumValues kFilterNameChecksum{0x7A2F61D8u, 0x0000C48Bu, true};
/// The kill-quest file: checksum over its stored body.
inline constexpr ChecksumValues kKillQuestChecksum{0x2D95C34Eu, 0x000071A9u, false};

// >>client-information
/// "Local/ClientInfo.bmd": plain[i] = stored[i] ^ (i mod 256) ^ kClientInfoTable[i mod 20].
inline constexpr std::array<std::uint8_t, 20> kClientInfoTable{0x3C, 0xA1, 0x58, 0xE7, 0x12, 0x9F, 0x64,
                                                               0xD3, 0x2B, 0x86, 0x4E, 0xF0, 0x71, 0x0D,
                                                               0xC9, 0x35, 0xBA, 0x6F, 0x93, 0x27};

// >>key-files
/// "Enc1.dat"/"Dec2.dat": word j of every stored key array is XORed with word j of this table.
inline constexpr std::array<std::uint32_t, 4> kKeyFileXor{0x3F08A79Bu, 0xE25675A9u, 0x5A1F3C6Du, 0xB4C7D21Eu};

// >>packet-cipher
// (added with the packet transforms)
/// XOR step: the 32-byte table, indexed by a byte's position in the frame modulo 32.
inline constexpr std::array<std::uint8_t, 32> kPacketXorTable = {
    0x49, 0x12, 0x27, 0x69, 0x98, 0xB5, 0x5F, 0xEB, 0xA7, 0xF6, 0x4F, 0xF9, 0x6C, 0x07, 0xF9, 0xFF,
    0x9D, 0x45, 0xC9, 0x24, 0xB7, 0x98, 0xC0, 0xFC, 0x58, 0x04, 0x9B, 0x6D, 0x9E, 0xAC, 0xF0, 0x38};
/// Enciphered block: byte 9 holds the plain count XOR the check byte XOR this size constant.
inline constexpr std::uint8_t kBlockSizeConstant = 0x8F;
/// Enciphered block: byte 10 holds the XOR of the 8 plain bytes XOR this check constant.
inline constexpr std::uint8_t kBlockCheckConstant = 0x5F;
/// Stream key: the serial text is read cyclically with this period (shorter than the 32 key-text bytes).
inline constexpr std::size_t kStreamKeySerialPeriod = 13;
/// Stream key: subtracted from the accumulator's low byte to give k0.
inline constexpr std::uint8_t kStreamKeyLowOffset = 0x1C;
/// Stream key: subtracted from the accumulator's high byte to give k1.
inline constexpr std::uint8_t kStreamKeyHighOffset = 0x6B;
/// Stream key: one mixing step of the 16-bit accumulator with a key-text byte and a serial byte.
constexpr std::uint16_t streamKeyMix(std::uint16_t acc, std::uint8_t keyByte, std::uint8_t serialByte)
{
    return static_cast<std::uint16_t>(((acc << 5) | (acc >> 11)) + (keyByte ^ serialByte) * 0x9D + serialByte);
}

// >>machine-identifier
// (added with the machine identifier)
/// Machine identifier: XORed into the root file system's id.
inline constexpr std::uint32_t kMachineIdVolumeMask = 0x6D2B79F5u;
/// Machine identifier: XORed into the first four bytes of the network node (little-endian).
inline constexpr std::uint32_t kMachineIdNodeLowMask = 0x1B873593u;
/// Machine identifier: XORed into the last two bytes of the network node (little-endian).
inline constexpr std::uint32_t kMachineIdNodeHighMask = 0xCC9E2D51u;
/// Machine identifier: XORed into the processor value (revision << 16 | level).
inline constexpr std::uint32_t kMachineIdProcessorMask = 0x85EBCA6Bu;

// >>flood-limits
/// Characters the world keeps around the hero at once (players, monsters, NPCs). A server may name any of 32768
/// ids; a new one beyond this pushes out the oldest character that was not in view at the last draw (else the
/// oldest of all), so that a flood of arrivals cannot make every frame draw thousands of bodies.
inline constexpr std::size_t kMaxWorldCharacters = 400;
/// The world scene's share of a frame for handling session events, in nanoseconds of the monotonic clock:
/// once spent, the events left wait in order for the next frame (at least one event is handled per frame).
inline constexpr std::uint64_t kWorldEventBudgetNs = 8'000'000;
/// The session stops turning received frames into events while those not yet taken by the scene came from this
/// many bytes (each frame counted with 64 bytes more, as the connection weighs it): what is left waits in the
/// session, then in the connection, whose own limit then holds the server back.
inline constexpr std::uint64_t kSessionUntakenLimit = 256u * 1024u;
/// Character events the world scene keeps while its first map is not loaded yet, to replay once it is, counted as
/// one record per event and one per character or ground item it lists. Only the few frames before the hero's map
/// loads fill the list; what comes past this is dropped, so that a server streaming such events ahead of the map
/// cannot grow it without end (it stays within about 25 MB).
inline constexpr std::size_t kMaxEarlyCharacterRecords = 16384;

// >>the-end
/// How long the game, as it ends, waits for its last requests (the player's keys) to be handed to the server's
/// connection: a server that stopped reading must not hold the end up (a close ends the game within 2 s).
inline constexpr std::uint32_t kLastRequestsWaitMs = 1000;
/// How often a load on the main thread (the start's, a scene's, a map's) looks whether the program was asked to end,
/// at most: each look takes in the system's events. A quit then ends the load within this and one file's read.
inline constexpr std::uint32_t kQuitLookMs = 50;

// >>screenshots
/// Pictures kept per second of the clock: the first under the second's own name, the others with "_2" and up
/// before ".jpg". A picture beyond them is not saved (and the chat says so) rather than replace one.
inline constexpr int kScreenshotsPerSecond = 100;

// >>interface-text
/// A masked field's star is its face's '*' drawn as tall as the face's 'x', but no smaller or larger than these
/// multiples of the '*' it has (for faces whose '*' or 'x' is of an odd size).
inline constexpr float kMaskStarSmallest = 0.25f;
inline constexpr float kMaskStarLargest = 4.0f;
/// The room after a masked field's star, as a share of the star's height (at least one pixel).
inline constexpr float kMaskStarGap = 1.0f / 3.0f;
/// A centred notice's row, in interface units: the screen's 640 less 10 on each side. The halves of a notice too
/// wide for one line stay two rows while each fits it; otherwise its words go on rows of it, cut at blanks.
inline constexpr float kNoticeRowWidth = 620.0f;

/// The least room on each side of a game menu's label inside its button, in interface units: the buttons widen
/// for a label that would not leave it.
inline constexpr float kMenuLabelMargin = 8.0f;

/// The room around a message box prompt's field on the dark box drawn behind it, in interface units: the box
/// shows where the code goes before anything is typed.
inline constexpr float kPromptFieldPadding = 2.0f;

// >>vault
/// The left edge of the vault money dialog's OK button, which stands on the field's row (y 98, 40 x 21 like the
/// prompt's buttons) right of the ten digits the field takes.
inline constexpr float kMoneyOkLeft = 373.0f;
/// The top of the vault buttons' hints, under the buttons (y 390 to 414): above them a hint covered the fee's label.
inline constexpr float kVaultHintTop = 417.0f;

// >>event-timer
/// The least room between an event's name and its time in the event timer's row, in interface units: a longer
/// name is cut short of it.
inline constexpr float kTimerNameGap = 4.0f;

} // namespace zq::constants

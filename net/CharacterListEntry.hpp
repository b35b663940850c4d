// One character of the account's character list.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zq
{

/// Also the record the character scene builds for a character it has just created.
struct CharacterListEntry
{
    std::uint8_t slot = 0;
    std::string name; ///< Windows-1252 bytes, at most 10
    std::uint16_t level = 0;
    std::uint8_t controlCode = 0;
    std::uint8_t classCode = 0;                ///< decoded with `decodeClassByte`
    std::array<std::uint8_t, 10> appearance{}; ///< as received; decodeEquipmentLook turns it into a look

    friend bool operator==(const CharacterListEntry&, const CharacterListEntry&) = default;
};

/// The wire's class byte: the top three bits give the class, bit 4 adds 8.
constexpr std::uint8_t decodeClassByte(std::uint8_t wire)
{
    return static_cast<std::uint8_t>((wire >> 5) + ((wire & 0x10) != 0 ? 8 : 0));
}

} // namespace zq

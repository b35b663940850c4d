// The messages of the login road in both directions: request builders and pure answer parsers.
#pragma once

#include "net/CharacterListEntry.hpp"
#include "net/RequestFrame.hpp"
#include "net/ServerAddress.hpp"
#include "net/ServerListEntry.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

// >>requests
// Connect-server requests go out as built (no XOR step, no cipher); game-server ones take the send path with
// the flag each builder sets. Names, account and codes are 10-byte text fields.

/// [C1][04][F4][02]: asks the connect server for its list.
OutgoingPacket buildServerListRequest();
/// [C1][06][F4][03][code u16]: asks the connect server for a game server's address.
OutgoingPacket buildServerAddressRequest(std::uint16_t code);
/// F1 01, enciphered: [account 10][password 10][tick u32][version 5][serial 16], the account and password
/// fields each scrambled with the three-byte pattern restarted at the field's first byte. The returned bytes
/// hold the password in scrambled form: wipe them once they are no longer needed.
OutgoingPacket buildLoginRequest(std::string_view account, std::string_view password, std::uint32_t tick,
                                 std::string_view versionDigits, std::string_view serial);
/// F1 02, enciphered: [type u8].
OutgoingPacket buildLogoutRequest(std::uint8_t type);
/// F1 04, enciphered: [language u32].
OutgoingPacket buildLanguageRequest(std::int32_t language);
/// F1 05, enciphered: the 35-character machine identifier and one zero byte.
OutgoingPacket buildMachineIdRequest(std::string_view machineId);
/// F3 00: asks for the character list.
OutgoingPacket buildCharacterListRequest();
/// F3 01: [name 10][class value << 4, cut to 8 bits].
OutgoingPacket buildCreateCharacterRequest(std::string_view name, int classValue);
/// F3 02: [name 10][code 10].
OutgoingPacket buildDeleteCharacterRequest(std::string_view name, std::string_view code);
/// F3 03: [name 10].
OutgoingPacket buildSelectCharacterRequest(std::string_view name);
/// F3 12: the world scene has loaded a map.
OutgoingPacket buildMapReadyRequest();
/// 0E 00, enciphered: [tick u32][attack speed u16][magic speed u16].
OutgoingPacket buildKeepAlive(std::uint32_t tick, std::uint16_t attackSpeed, std::uint16_t magicSpeed);

// >>answers
// Each parser takes a whole C1/C2 frame (deciphered when it came as C3/C4) and gives the answer, or nothing
// when the frame is another message or too short for its fields. Texts stay Windows-1252 bytes.

/// The connect server's greeting: any C1/C2 frame whose opcode byte is 0x00.
bool isHello(std::span<const std::uint8_t> frame);
/// F4 02: [count u8], then count entries of [code u16][load u8][1 byte]; names stay empty. Reading stops at
/// the first entry that is not whole.
std::optional<std::vector<ServerListEntry>> parseServerList(std::span<const std::uint8_t> frame);
/// F4 04: [count u16 big-endian], then count entries of [code u16][name 32]; loads stay 0. Reading stops at
/// the first entry that is not whole.
std::optional<std::vector<ServerListEntry>> parseServerNames(std::span<const std::uint8_t> frame);
/// F4 03: [host 16][port u16].
std::optional<ServerAddress> parseServerAddress(std::span<const std::uint8_t> frame);

struct JoinAnswer
{
    std::uint8_t result = 0;       ///< 1 accepted
    std::uint16_t objectIndex = 0; ///< the player's own index, top bit cleared
    std::string version;           ///< the server's five version digits
};
/// F1 00: [result u8][object index u16 big-endian][version 5].
std::optional<JoinAnswer> parseJoinAnswer(std::span<const std::uint8_t> frame);
/// F1 01: [result u8].
std::optional<std::uint8_t> parseLoginResult(std::span<const std::uint8_t> frame);
/// F3 00: [count u8], then count entries of 26 bytes: [slot u8][name 10][1 byte][level u16][control code u8]
/// [class byte][appearance 10]. Reading stops at the first entry that is not whole.
std::optional<std::vector<CharacterListEntry>> parseCharacterList(std::span<const std::uint8_t> frame);

struct CreateAnswer
{
    std::uint8_t result = 0;
    std::string name;
    std::uint8_t slot = 0;
};
/// F3 01: [result u8][name 10][slot u8].
std::optional<CreateAnswer> parseCreateAnswer(std::span<const std::uint8_t> frame);
/// F3 02: [result u8].
std::optional<std::uint8_t> parseDeleteAnswer(std::span<const std::uint8_t> frame);
/// DD 00: [value u16].
std::optional<std::uint16_t> parseNoticeDD(std::span<const std::uint8_t> frame);
/// DE (no sub-code): [value u8].
std::optional<std::uint8_t> parseNoticeDE(std::span<const std::uint8_t> frame);

} // namespace zq

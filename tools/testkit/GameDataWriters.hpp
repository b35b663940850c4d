// Writers of the game-data files (client information, key files, texts, filters, gates, items, skills,
// NPC names), made from the byte layouts so that a reader's mistake is not mirrored.
#pragma once

#include "core/Constants.hpp"
#include "data/ClientInfo.hpp"
#include "data/DataTables.hpp"
#include "data/SimpleModulusKeys.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zq::testkit
{

/// Plain (unscrambled) client information: the header, then each table's records in order in its first
/// slots and every other slot marked empty (-1 key). Texts are converted to Windows-1252.
std::vector<std::uint8_t> clientInfoPlain(const ClientInfo& info);
/// Applies the file's position-dependent scrambling (its own inverse).
std::vector<std::uint8_t> scrambleClientInfo(std::span<const std::uint8_t> plain);
/// The stored "Local/ClientInfo.bmd".
std::vector<std::uint8_t> clientInfoFile(const ClientInfo& info);

/// A key file carrying the arrays named by `present` (kKey* flags), with a correct header.
std::vector<std::uint8_t> keyFile(const SimpleModulusKeys& keys, std::uint8_t present);
/// "Enc1.dat": modulus, encryption key, XOR key.
std::vector<std::uint8_t> encryptionKeyFile(const SimpleModulusKeys& keys);
/// "Dec2.dat": modulus, decryption key, XOR key.
std::vector<std::uint8_t> decryptionKeyFile(const SimpleModulusKeys& keys);

/// The text table: 1000 records of 300 bytes; texts past the given ones are empty.
std::vector<std::uint8_t> textTableFile(const std::vector<std::string>& texts);
/// A word list: 1000 records of 20 bytes and the checksum; words past the given ones are empty records.
std::vector<std::uint8_t> wordListFile(const std::vector<std::string>& words, const constants::ChecksumValues& check);
/// "Gate.bmd": 100 records of 9 bytes; gates past the given ones are zero.
std::vector<std::uint8_t> gatesFile(const std::vector<GateDefinition>& gates);
/// "Local/item.bmd": 512 records of 64 bytes and the checksum; items past the given ones are zero.
std::vector<std::uint8_t> itemsFile(const std::vector<ItemDefinition>& items);
/// "Local/skill.bmd": 64 records of 40 bytes and the checksum; skills past the given ones are zero.
std::vector<std::uint8_t> skillsFile(const std::vector<SkillDefinition>& skills);
/// "Local/NPCName(kor).txt": one line per name (type, a filler token, the quoted name), then "end".
std::string npcNamesText(const std::vector<NpcName>& names);

} // namespace zq::testkit

// Writers of the game-data files, made from the byte layouts.
#include "tools/testkit/GameDataWriters.hpp"

#include "core/Text.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/DataScrambler.hpp"

#include <stdexcept>

namespace zq::testkit
{

namespace
{

// One fixed table of the client information: the given records first, empty slots (a -1 key of
// `keyBytes` width, the rest zero) after them.
template <typename Record, typename Write>
void table(ByteWriter& out, const std::vector<Record>& records, std::size_t count, std::size_t size,
           std::size_t keyBytes, Write write)
{
    // A table has exactly count slots, because the tables after it sit at fixed offsets.
    if (records.size() > count)
    {
        throw std::invalid_argument("too many records for a client-information table");
    }
    for (const auto& record : records)
    {
        const std::size_t start = out.size();
        write(out, record);
        // Measures what the callback wrote, so a wrong field list fails at its own record instead
        // of shifting everything after it.
        if (out.size() - start != size)
        {
            throw std::logic_error("client-information record of the wrong size");
        }
    }
    // Each empty slot still takes the full size: with a 4-byte key and size 104, four 0xFF bytes
    // and 100 zeros.
    for (std::size_t i = records.size(); i < count; ++i)
    {
        for (std::size_t k = 0; k < keyBytes; ++k)
        {
            out.u8(0xFF);
        }
        out.zeros(size - keyBytes);
    }
}

// Converts before cutting, so width counts code-page bytes and not UTF-8 bytes. Returns the writer
// so that number fields can be chained after the text.
ByteWriter& text(ByteWriter& out, const std::string& utf8, std::size_t width)
{
    return out.text(utf8ToCodePage(utf8), width);
}

// Moves the bytes out, so the writer is not to be used for the same record afterwards.
std::vector<std::uint8_t> record(ByteWriter& out)
{
    return out.take();
}

} // namespace

// Writes a head of 784 bytes and then nine tables, each padded to its full slot count, so every
// offset is the same whatever info holds. The order of the calls is the file layout: moving one
// moves all fields behind it.
std::vector<std::uint8_t> clientInfoPlain(const ClientInfo& info)
{
    ByteWriter out;
    text(out, info.keyText, 32).zeros(33);
    // The zero byte after the 32-byte host ends the text even when the host fills its field.
    text(out, info.connectHost, 32).zeros(1).u16(info.connectPort);
    text(out, info.serial, 17);
    text(out, info.version, 8).u8(info.spareFlag ? 1 : 0);
    text(out, info.windowTitle, 128);
    text(out, info.screenshotFolder, 256);
    // The 264 zeros bring the head to 776 bytes, so the 32-bit time limit starts on a multiple of
    // 4.
    out.u8(info.hideResets ? 1 : 0).u8(info.hideGrandResets ? 1 : 0).zeros(264);
    out.u32(info.reconnectTimeLimitMs).u8(info.npcNameFlags).u8(info.teleportWindowEnabled ? 1 : 0);
    // The last zero completes the 784 bytes, and the first table starts on a multiple of 4 too.
    out.u8(info.anyCharactersInNames ? 1 : 0).zeros(1);

    table(out, info.maps, 32, 104, 4,
          [](ByteWriter& w, const MapInfo& m)
          {
              // Adds up to the 104 bytes given above: 4 + 3 + 32 + 64 and one zero that ends the
              // second text.
              w.u32(m.mapNumber).u8(m.swimming ? 1 : 0).u8(m.secondFlag ? 1 : 0).u8(m.mapViewMode);
              text(w, m.name, 32);
              text(w, m.secondText, 64).zeros(1);
          });
    table(out, info.itemGlows, 512, 16, 4,
          [](ByteWriter& w, const CustomItemGlow& g) { w.u32(g.itemType).u32(g.red).u32(g.green).u32(g.blue); });
    // The key of this table is the 16-bit type, so an empty slot starts with two 0xFF bytes, not
    // four.
    table(out, info.customItems, 512, 36, 2,
          [](ByteWriter& w, const CustomItem& c)
          {
              w.u16(static_cast<std::uint16_t>(c.type)).u8(c.optionId);
              text(w, c.modelName, 32).zeros(1);
          });
    table(out, info.customBows, 32, 12, 4,
          [](ByteWriter& w, const CustomBow& b)
          { w.u32(b.index).u32(b.isBow ? 0u : (b.isCrossbow ? 1u : 2u)).u32(b.extraValue); });
    // One number stands for two flags: 0 for a bow, 1 for a crossbow, 2 for neither. If both flags
    // are set, the bow wins.
    table(out, info.customWings, 7, 28, 4,
          [](ByteWriter& w, const CustomWing& c)
          {
              // The leading 0 takes the place of the key and keeps a filled slot apart from an
              // empty one, which starts with -1. The type comes second.
              w.u32(0).u32(c.type).u32(c.defencePerLevel).u32(c.value1Base).u32(c.value1PerLevel);
              w.u32(c.value2Base).u32(c.value2PerLevel);
          });
    table(out, info.optionRules, 4000, 18, 2,
          [](ByteWriter& w, const ItemOptionRule& r)
          {
              // Nine 16-bit fields make the 18 bytes. The braced list needs a single element type,
              // hence the cast of excellentMask. Narrowing keeps the low 16 bits, so -1 is stored
              // as FF FF.
              for (const int value : {r.kind, r.optionId, r.value, r.minType, r.maxType, r.minBit7Flag, r.minBit2Flag,
                                      r.minOptionLevel, static_cast<int>(r.excellentMask)})
              {
                  w.u16(static_cast<std::uint16_t>(value));
              }
          });
    table(out, info.customCharacters, 256, 268, 4,
          [](ByteWriter& w, const CustomCharacter& c)
          {
              // As with the wings, a leading 0 marks the slot as filled. The record is 4 + 2 + 2 +
              // 4 + 128 + 128 = 268 bytes.
              w.u32(0).u16(static_cast<std::uint16_t>(c.type)).u8(c.firstFlag ? 1 : 0).u8(c.secondFlag ? 1 : 0);
              w.f32(c.scale);
              text(w, c.folder, 128);
              text(w, c.modelName, 128);
          });
    table(out, info.itemViews, 512, 28, 2,
          [](ByteWriter& w, const ItemViewOverride& v)
          {
              // The 2 zeros after the 16-bit type put the six floats on a multiple of 4: 2 + 2 +
              // 24 = 28 bytes.
              w.u16(static_cast<std::uint16_t>(v.itemType)).zeros(2).f32(v.offset.x).f32(v.offset.y);
              w.f32(v.angles.x).f32(v.angles.y).f32(v.angles.z).f32(v.scale);
          });
    // The 12-byte record leaves 6 bytes for day and night together; another size makes table
    // throw.
    table(out, info.skyColours, 32, 12, 4,
          [](ByteWriter& w, const MapSkyColour& s) { w.u32(s.mapNumber).bytes(s.day).bytes(s.night).zeros(2); });
    // The record checks cannot see a wrong head or slot count; this total does, before a shifted
    // file gets out.
    if (out.size() != kClientInfoSize)
    {
        throw std::logic_error("client-information layout does not add up");
    }
    return out.take();
}

// The mask depends only on the position, so applying this function to its own result gives the
// plain bytes back.
std::vector<std::uint8_t> scrambleClientInfo(std::span<const std::uint8_t> plain)
{
    std::vector<std::uint8_t> stored(plain.begin(), plain.end());
    for (std::size_t i = 0; i < stored.size(); ++i)
    {
        // Byte 300 is XORed with 300 & 0xFF = 44 and with table entry 300 % 20 = 0.
        stored[i] = static_cast<std::uint8_t>(stored[i] ^ (i & 0xFF) ^ constants::kClientInfoTable[i % 20]);
    }
    return stored;
}

std::vector<std::uint8_t> clientInfoFile(const ClientInfo& info)
{
    return scrambleClientInfo(clientInfoPlain(info));
}

// Bit a of present selects arrays[a], so the order of this list fixes both the meaning of the bits
// and the order in the file.
std::vector<std::uint8_t> keyFile(const SimpleModulusKeys& keys, std::uint8_t present)
{
    const std::array<const std::array<std::uint32_t, 4>*, 4> arrays{&keys.modulus, &keys.encryptionKey,
                                                                    &keys.decryptionKey, &keys.xorKey};
    ByteWriter out;
    std::uint32_t count = 0;
    for (std::size_t a = 0; a < 4; ++a)
    {
        count += (present >> a) & 1u;
    }
    // The size field counts the whole file: 2 bytes of mark, 4 of size and 16 for each array
    // present. Three arrays give 6 + 48 = 54.
    out.u16(0x1112).u32(6 + 16 * count);
    for (std::size_t a = 0; a < 4; ++a)
    {
        if ((present >> a) & 1u)
        {
            for (std::size_t j = 0; j < 4; ++j)
            {
                // The mask word depends on the place within the array, so it starts over with each
                // array.
                out.u32((*arrays[a])[j] ^ constants::kKeyFileXor[j]);
            }
        }
    }
    return out.take();
}

std::vector<std::uint8_t> encryptionKeyFile(const SimpleModulusKeys& keys)
{
    return keyFile(keys, kKeyModulus | kKeyEncryption | kKeyXor);
}

std::vector<std::uint8_t> decryptionKeyFile(const SimpleModulusKeys& keys)
{
    return keyFile(keys, kKeyModulus | kKeyDecryption | kKeyXor);
}

// Gives 1000 * 300 = 300000 bytes however many texts come in: missing ones become empty records,
// which are scrambled too, and texts past the thousandth are not written. No checksum follows.
std::vector<std::uint8_t> textTableFile(const std::vector<std::string>& texts)
{
    std::vector<std::vector<std::uint8_t>> records;
    for (std::size_t i = 0; i < 1000; ++i)
    {
        ByteWriter out;
        text(out, i < texts.size() ? texts[i] : std::string(), 300);
        records.push_back(record(out));
    }
    return fixedRecordFile(records, 300, nullptr);
}

// Works like textTableFile with 20-byte records, but the 4-byte checksum follows, so the file has
// 20004 bytes. The caller picks the checksum values.
std::vector<std::uint8_t> wordListFile(const std::vector<std::string>& words, const constants::ChecksumValues& check)
{
    std::vector<std::vector<std::uint8_t>> records;
    for (std::size_t i = 0; i < 1000; ++i)
    {
        ByteWriter out;
        text(out, i < words.size() ? words[i] : std::string(), 20);
        records.push_back(record(out));
    }
    return fixedRecordFile(records, 20, &check);
}

std::vector<std::uint8_t> gatesFile(const std::vector<GateDefinition>& gates)
{
    std::vector<std::vector<std::uint8_t>> records;
    for (std::size_t i = 0; i < 100; ++i)
    {
        const GateDefinition g = i < gates.size() ? gates[i] : GateDefinition{};
        // The braces refuse narrowing, so widening one of these nine fields beyond a byte stops
        // the build instead of cutting values. Missing gates are written with the defaults of
        // GateDefinition.
        records.push_back({g.kind, g.map, g.x1, g.y1, g.x2, g.y2, g.target, g.spareByte, g.minLevel});
    }
    return fixedRecordFile(records, 9, nullptr);
}

std::vector<std::uint8_t> itemsFile(const std::vector<ItemDefinition>& items)
{
    std::vector<std::vector<std::uint8_t>> records;
    for (std::size_t i = 0; i < 512; ++i)
    {
        // Slots without an item get a default ItemDefinition, so an item's index in the list is
        // its slot in the file.
        const ItemDefinition item = i < items.size() ? items[i] : ItemDefinition{};
        ByteWriter out;
        text(out, item.name, 30).u8(item.flag ? 1 : 0).u8(item.dropLevel).u8(item.width).u8(item.height);
        out.bytes(item.stats).u8(item.durability).u8(item.magicDurability).u8(item.spareByte);
        out.u16(item.strengthRequirement).u16(item.dexterityRequirement).u8(item.energyRequirement);
        out.u8(item.levelRequirement).u8(item.value).zeros(1).u32(item.money);
        out.bytes(item.classRequirements).bytes(item.extraBytes);
        records.push_back(record(out));
    }
    // Throws if the fields above do not add up to 64 bytes. The file has 512 * 64 + 4 = 32772
    // bytes.
    return fixedRecordFile(records, 64, &constants::kItemChecksum);
}

std::vector<std::uint8_t> skillsFile(const std::vector<SkillDefinition>& skills)
{
    std::vector<std::vector<std::uint8_t>> records;
    for (std::size_t i = 0; i < 64; ++i)
    {
        const SkillDefinition skill = i < skills.size() ? skills[i] : SkillDefinition{};
        ByteWriter out;
        text(out, skill.name, 32).u8(skill.spareByte1).u8(skill.damage).u16(skill.manaCost).u16(skill.agCost);
        out.u8(skill.range).u8(skill.spareByte2);
        records.push_back(record(out));
    }
    // The fields add up to 32 + 2 + 4 + 2 = 40 bytes, and the file to 64 * 40 + 4 = 2564.
    return fixedRecordFile(records, 40, &constants::kSkillChecksum);
}

// Makes a text table with one line per name: the type, a kind that is always 1, and the quoted
// name, parted by tabs. Names are converted to the code page, so the result is to be written as
// bytes and not treated as UTF-8. An empty list still gives the heading and the "end" line.
std::string npcNamesText(const std::vector<NpcName>& names)
{
    std::string text = "// type  kind  name\r\n";
    for (const auto& entry : names)
    {
        text += std::to_string(entry.type) + "\t1\t\"" + utf8ToCodePage(entry.name) + "\"\r\n";
    }
    return text + "end\r\n";
}

} // namespace zq::testkit

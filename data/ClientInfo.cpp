// "Local/ClientInfo.bmd": unscrambling, the header fields and the nine custom tables.
#include "data/ClientInfo.hpp"

#include "app/core/BinaryReader.hpp"
#include "app/core/Constants.hpp"
#include "app/core/Text.hpp"

#include <vector>

namespace zq
{

namespace
{

std::string readText(BinaryReader& reader, std::size_t width)
{
    return codePageToUtf8(reader.readString(width));
}

// Reads `count` records of `size` bytes from `offset`, each with its own reader; `read` gives no value for
// an empty slot.
template <typename Record, typename Read>
std::vector<Record> readTable(std::span<const std::uint8_t> plain, std::size_t offset, std::size_t count,
                              std::size_t size, Read read)
{
    std::vector<Record> records;
    for (std::size_t i = 0; i < count; ++i)
    {
        BinaryReader reader(plain.subspan(offset + i * size, size));
        std::optional<Record> record = read(reader);
        if (record)
        {
            records.push_back(std::move(*record));
        }
    }
    return records;
}

constexpr std::uint32_t kEmpty32 = 0xFFFFFFFFu;
constexpr std::uint16_t kEmpty16 = 0xFFFFu;

int signExtend(std::uint16_t value)
{
    return static_cast<std::int16_t>(value);
}

} // namespace

std::string ClientInfo::versionDigits() const
{
    std::string digits;
    for (const std::size_t position : {0u, 2u, 3u, 5u, 6u})
    {
        digits.push_back(position < version.size() ? version[position] : '0');
    }
    return digits;
}

std::string ClientInfo::displayVersion() const
{
    const std::size_t point = version.rfind('.');
    if (point == std::string::npos || point < 1)
    {
        return version;
    }
    int number = 0;
    for (std::size_t i = point + 1; i < version.size() && version[i] >= '0' && version[i] <= '9'; ++i)
    {
        number = number * 10 + (version[i] - '0');
        if (number > 26)
        {
            return version;
        }
    }
    if (number < 1)
    {
        return version;
    }
    return version.substr(0, point) + static_cast<char>('a' + number - 1);
}

std::optional<ClientInfo> parseClientInfo(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != kClientInfoSize)
    {
        return std::nullopt;
    }
    std::vector<std::uint8_t> plain(bytes.begin(), bytes.end());
    for (std::size_t i = 0; i < plain.size(); ++i)
    {
        plain[i] ^= static_cast<std::uint8_t>((i % 256) ^ constants::kClientInfoTable[i % 20]);
    }
    const std::span<const std::uint8_t> view(plain);

    ClientInfo info;
    BinaryReader header(view.first(784));
    info.keyText = header.readString(32);
    header.seek(65);
    info.connectHost = readText(header, 32);
    header.seek(98);
    info.connectPort = header.readU16();
    info.serial = header.readString(17);
    info.version = readText(header, 8);
    info.spareFlag = header.readU8() == 1;
    info.windowTitle = readText(header, 128);
    info.screenshotFolder = readText(header, 256);
    info.hideResets = header.readU8() != 0;
    info.hideGrandResets = header.readU8() != 0;
    header.seek(776);
    info.reconnectTimeLimitMs = header.readU32();
    info.npcNameFlags = header.readU8();
    info.teleportWindowEnabled = header.readU8() != 0;
    info.anyCharactersInNames = header.readU8() != 0;

    info.maps = readTable<MapInfo>(view, 784, 32, 104,
                                   [](BinaryReader& r) -> std::optional<MapInfo>
                                   {
                                       MapInfo map;
                                       map.mapNumber = r.readU32();
                                       if (map.mapNumber == kEmpty32)
                                       {
                                           return std::nullopt;
                                       }
                                       map.swimming = r.readU8() != 0;
                                       map.secondFlag = r.readU8() != 0;
                                       map.mapViewMode = r.readU8();
                                       map.hasMapView = map.mapViewMode != 0;
                                       map.name = readText(r, 32);
                                       map.secondText = readText(r, 64);
                                       return map;
                                   });
    info.itemGlows = readTable<CustomItemGlow>(view, 4112, 512, 16,
                                               [](BinaryReader& r) -> std::optional<CustomItemGlow>
                                               {
                                                   CustomItemGlow glow;
                                                   glow.itemType = r.readU32();
                                                   if (glow.itemType == kEmpty32)
                                                   {
                                                       return std::nullopt;
                                                   }
                                                   glow.red = r.readU32();
                                                   glow.green = r.readU32();
                                                   glow.blue = r.readU32();
                                                   return glow;
                                               });
    info.customItems = readTable<CustomItem>(view, 12304, 512, 36,
                                             [](BinaryReader& r) -> std::optional<CustomItem>
                                             {
                                                 const std::uint16_t key = r.readU16();
                                                 if (key == kEmpty16)
                                                 {
                                                     return std::nullopt;
                                                 }
                                                 CustomItem item;
                                                 item.type = signExtend(key);
                                                 item.optionId = r.readU8();
                                                 item.modelName = readText(r, 32);
                                                 return item;
                                             });
    info.customBows = readTable<CustomBow>(view, 30736, 32, 12,
                                           [](BinaryReader& r) -> std::optional<CustomBow>
                                           {
                                               CustomBow bow;
                                               bow.index = r.readU32();
                                               if (bow.index == kEmpty32)
                                               {
                                                   return std::nullopt;
                                               }
                                               const std::uint32_t mode = r.readU32();
                                               bow.isBow = mode == 0;
                                               bow.isCrossbow = mode == 1;
                                               bow.extraValue = r.readU32();
                                               return bow;
                                           });
    info.customWings = readTable<CustomWing>(view, 31120, 7, 28,
                                             [](BinaryReader& r) -> std::optional<CustomWing>
                                             {
                                                 if (r.readU32() == kEmpty32)
                                                 {
                                                     return std::nullopt;
                                                 }
                                                 CustomWing wing;
                                                 wing.type = r.readU32();
                                                 wing.defencePerLevel = r.readU32();
                                                 wing.value1Base = r.readU32();
                                                 wing.value1PerLevel = r.readU32();
                                                 wing.value2Base = r.readU32();
                                                 wing.value2PerLevel = r.readU32();
                                                 return wing;
                                             });
    info.optionRules = readTable<ItemOptionRule>(view, 31316, 4000, 18,
                                                 [](BinaryReader& r) -> std::optional<ItemOptionRule>
                                                 {
                                                     const std::uint16_t key = r.readU16();
                                                     if (key == kEmpty16)
                                                     {
                                                         return std::nullopt;
                                                     }
                                                     ItemOptionRule rule;
                                                     rule.kind = signExtend(key);
                                                     rule.optionId = signExtend(r.readU16());
                                                     rule.value = signExtend(r.readU16());
                                                     rule.minType = signExtend(r.readU16());
                                                     rule.maxType = signExtend(r.readU16());
                                                     rule.minBit7Flag = signExtend(r.readU16());
                                                     rule.minBit2Flag = signExtend(r.readU16());
                                                     rule.minOptionLevel = signExtend(r.readU16());
                                                     rule.excellentMask = static_cast<std::int16_t>(r.readU16());
                                                     return rule;
                                                 });
    info.customCharacters = readTable<CustomCharacter>(view, 103316, 256, 268,
                                                       [](BinaryReader& r) -> std::optional<CustomCharacter>
                                                       {
                                                           if (r.readU32() == kEmpty32)
                                                           {
                                                               return std::nullopt;
                                                           }
                                                           CustomCharacter character;
                                                           character.type = signExtend(r.readU16());
                                                           character.firstFlag = r.readU8() == 1;
                                                           character.secondFlag = r.readU8() != 0;
                                                           character.scale = r.readF32();
                                                           character.folder = readText(r, 128);
                                                           character.modelName = readText(r, 128);
                                                           return character;
                                                       });
    info.itemViews = readTable<ItemViewOverride>(view, 171924, 512, 28,
                                                 [](BinaryReader& r) -> std::optional<ItemViewOverride>
                                                 {
                                                     const std::uint16_t key = r.readU16();
                                                     if (key == kEmpty16)
                                                     {
                                                         return std::nullopt;
                                                     }
                                                     ItemViewOverride entry;
                                                     entry.itemType = signExtend(key);
                                                     r.skip(2);
                                                     entry.offset.x = r.readF32();
                                                     entry.offset.y = r.readF32();
                                                     entry.angles.x = r.readF32();
                                                     entry.angles.y = r.readF32();
                                                     entry.angles.z = r.readF32();
                                                     entry.scale = r.readF32();
                                                     return entry;
                                                 });
    info.skyColours = readTable<MapSkyColour>(view, 186260, 32, 12,
                                              [](BinaryReader& r) -> std::optional<MapSkyColour>
                                              {
                                                  MapSkyColour sky;
                                                  sky.mapNumber = r.readU32();
                                                  if (sky.mapNumber == kEmpty32)
                                                  {
                                                      return std::nullopt;
                                                  }
                                                  for (auto& c : sky.day)
                                                  {
                                                      c = r.readU8();
                                                  }
                                                  for (auto& c : sky.night)
                                                  {
                                                      c = r.readU8();
                                                  }
                                                  return sky;
                                              });
    return info;
}

} // namespace zq

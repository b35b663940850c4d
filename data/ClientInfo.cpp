// "Local/ClientInfo.bmd": unscrambling, the header fields and the nine custom tables.
#include "data/ClientInfo.hpp"

#include "core/BinaryReader.hpp"
#include "core/Constants.hpp"
#include "core/Text.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zq
{

namespace
{

// Reads a field of fixed width and converts it from the code page to UTF-8, so the result may be
// longer in bytes than the field.
std::string readText(BinaryReader& reader, std::size_t width)
{
    return codePageToUtf8(reader.readStringView(width));
}

// The unscrambling key repeats every 1280 bytes (the least common multiple of 256 and the table's 20). Laid out
// once with room for the largest piece unscrambled at once (the header), so that a piece at any offset XORs
// against one unbroken run of the key.
constexpr std::size_t kKeyPeriod = 1280;
// The header ends where the first table starts. Its last field is read at byte 782, within these
// 784 bytes.
constexpr std::size_t kHeaderSize = 784;
// A table record must fit as well; the largest, a custom character, has 268 bytes.
constexpr std::size_t kMaxPiece = kHeaderSize;

// Computed at compile time. Byte i combines the low eight bits of i with the table entry at i
// modulo 20, so byte 300 uses 44 and entry 0.
constexpr std::array<std::uint8_t, kKeyPeriod + kMaxPiece> kKey = []
{
    std::array<std::uint8_t, kKeyPeriod + kMaxPiece> key{};
    for (std::size_t i = 0; i < key.size(); ++i)
    {
        key[i] = static_cast<std::uint8_t>((i % 256) ^ constants::kClientInfoTable[i % 20]);
    }
    return key;
}();

// The plain bytes of the file's `size` bytes at `offset` (at most kMaxPiece), written to `plain`.
void unscramble(std::span<const std::uint8_t> stored, std::size_t offset, std::size_t size, std::uint8_t* plain)
{
    // Nothing is checked here: the caller must make sure that offset plus size lies within the
    // stored bytes.
    const std::uint8_t* in = stored.data() + offset;
    // Reducing the offset gives the place in the key. The option rules start at 31316, which is
    // 596 modulo 1280. The largest start, 1279, plus 784 bytes ends at 2063, inside the 2064 bytes
    // laid out.
    const std::uint8_t* key = kKey.data() + offset % kKeyPeriod;
    std::size_t i = 0;
    for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t))
    {
        std::uint64_t word = 0;
        std::uint64_t mask = 0;
        // Copied instead of read through a pointer, since records start at offsets that need not
        // be aligned to eight bytes. XOR works on each byte separately, so the byte order of the
        // machine does not matter.
        std::memcpy(&word, in + i, sizeof word);
        std::memcpy(&mask, key + i, sizeof mask);
        word ^= mask;
        std::memcpy(plain + i, &word, sizeof word);
    }
    // Takes the bytes left over from the eight-byte steps: an 18-byte record leaves two, a
    // 268-byte one four.
    for (; i < size; ++i)
    {
        plain[i] = in[i] ^ key[i];
    }
}

// True when the key of the record at `offset` (its first KeyWidth bytes, 2 or 4) is all ones: an empty
// slot. One test for the whole key: this runs for every slot of the tables.
template <std::size_t KeyWidth> bool emptySlot(std::span<const std::uint8_t> stored, std::size_t offset)
{
    static_assert(KeyWidth == 2 || KeyWidth == 4);
    using Key = std::conditional_t<KeyWidth == 4, std::uint32_t, std::uint16_t>;
    Key key = 0;
    Key mask = 0;
    std::memcpy(&key, stored.data() + offset, KeyWidth);
    std::memcpy(&mask, kKey.data() + offset % kKeyPeriod, KeyWidth);
    // Both casts are needed for the 16-bit key. The operators widen it to int, so an empty slot
    // would give 65535 on the left and -1 on the right, and the two would not compare equal.
    return static_cast<Key>(key ^ mask) == static_cast<Key>(~Key{0});
}

// Reads the `count` records of `Size` bytes from `offset`, each unscrambled and read by its own reader, and
// skips empty slots, of which only the key is unscrambled. The slots in use are counted first, so that the
// records are stored in one allocation of the size they need.
template <typename Record, std::size_t Size, std::size_t KeyWidth, typename Read>
std::vector<Record> readTable(std::span<const std::uint8_t> stored, std::size_t offset, std::size_t count, Read read)
{
    // A larger record could run past the end of the key that was laid out.
    static_assert(Size <= kMaxPiece);
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        used += emptySlot<KeyWidth>(stored, offset + i * Size) ? 0 : 1;
    }
    std::vector<Record> records;
    // With room for the counted slots, push_back does not have to move the records already read.
    records.reserve(used);
    // Left uninitialised because unscramble fills the whole array before it is read. It is reused
    // from record to record, so a reader must copy out what it wants to keep.
    std::array<std::uint8_t, Size> plain;
    // Also stops once the counted records are read, which spares testing the empty slots after the
    // last one in use.
    for (std::size_t i = 0; i < count && records.size() < used; ++i)
    {
        if (!emptySlot<KeyWidth>(stored, offset + i * Size))
        {
            unscramble(stored, offset + i * Size, Size, plain.data());
            BinaryReader reader(plain);
            records.push_back(read(reader));
        }
    }
    return records;
}

// Reads the 16 bits as a signed number: 65535 becomes -1 and 32768 becomes -32768, while 0 to
// 32767 stay as they are.
int signExtend(std::uint16_t value)
{
    return static_cast<std::int16_t>(value);
}

} // namespace

std::string ClientInfo::versionDigits() const
{
    std::string digits;
    // The places of the digits in a version such as 1.23.45, which gives 12345. A place beyond the
    // end of the text counts as '0', so "1.02" gives 10200.
    for (const std::size_t position : {0u, 2u, 3u, 5u, 6u})
    {
        digits.push_back(position < version.size() ? version[position] : '0');
    }
    return digits;
}

// Turns the number after the last point into a letter, 1 to 26 becoming a to z: "1.02.11" is shown
// as "1.02k". A version that does not fit this pattern is returned unchanged.
std::string ClientInfo::displayVersion() const
{
    const std::size_t point = version.rfind('.');
    // A point in first place would leave nothing in front of the letter, so it is treated like a
    // missing one.
    if (point == std::string::npos || point < 1)
    {
        return version;
    }
    int number = 0;
    for (std::size_t i = point + 1; i < version.size() && version[i] >= '0' && version[i] <= '9'; ++i)
    {
        number = number * 10 + (version[i] - '0');
        // Tested after each digit, so a long row of digits ends here before the number can
        // overflow.
        if (number > 26)
        {
            return version;
        }
    }
    // Covers a last part of zero as well as one that does not start with a digit.
    if (number < 1)
    {
        return version;
    }
    return version.substr(0, point) + static_cast<char>('a' + number - 1);
}

// Returns the first problem found, or an empty text when there is none. The messages start with a
// verb, so that the name of the file can be put in front.
std::string clientInfoProblem(const ClientInfo& info)
{
    if (info.connectHost.empty())
    {
        return "is damaged: it names no connect-server host";
    }
    const auto controlOrSpace = [](char c)
    {
        // char may be signed, and then the bytes of non-ASCII characters would be negative and
        // pass for control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    };
    if (std::ranges::any_of(info.connectHost, controlOrSpace))
    {
        return "is damaged: its connect-server host holds characters no host name has";
    }
    if (info.connectPort == 0)
    {
        return "is damaged: it names no connect-server port";
    }
    // The login sends these five and the game server compares them with its own: anything else is refused as
    // an outdated client, which would send the player after an update that cannot help. A version may well be
    // written so on purpose ("1.2.3"): the message names the value and the form it must have rather than call the
    // file damaged. The whole text is checked, points included: the five digits alone would pass a short version
    // ("1.02"), whose missing places they fill with '0'.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::string_view version = info.version;
    // The length is tested first, which makes the accesses to places 1 and 4 valid and means that
    // versionDigits has no missing place to fill.
    const bool usual = version.size() == 7 && version[1] == '.' && version[4] == '.' &&
                       std::ranges::all_of(info.versionDigits(), digit);
    if (!usual)
    {
        std::string shown = info.version;
        const auto unprintable = [](char c)
        {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F;
        };
        // Keeps control characters out of the message; the value itself stays unchanged because
        // shown is a copy. Spaces remain, unlike in the host test.
        std::ranges::replace_if(shown, unprintable, '?');
        return "names the client version \"" + shown +
               "\", which is not of the form 1.23.45 (a digit, a point, two digits, a point, two digits) that the "
               "login sends";
    }
    return {};
}

// Reads the header field by field, then the nine tables at their fixed offsets. It checks the size
// of the file but not the meaning of the values, which is the task of clientInfoProblem.
std::optional<ClientInfo> parseClientInfo(std::span<const std::uint8_t> bytes)
{
    // The offsets below are not checked again by emptySlot or unscramble, so this exact test is
    // what keeps their reads inside the file. The last table ends at byte 186644.
    if (bytes.size() != kClientInfoSize)
    {
        return std::nullopt;
    }
    // Each piece is unscrambled where it is read; the tables' empty slots are never unscrambled whole.
    std::array<std::uint8_t, kHeaderSize> plainHeader;
    unscramble(bytes, 0, kHeaderSize, plainHeader.data());

    ClientInfo info;
    BinaryReader header(plainHeader);
    info.keyText = readText(header, 32);
    // The text before ends at byte 32, so the position is set explicitly; the same goes for the
    // jumps to 98 and 776.
    header.seek(65);
    info.connectHost = readText(header, 32);
    header.seek(98);
    info.connectPort = header.readU16();
    info.serial = readText(header, 17);
    info.version = readText(header, 8);
    // Set by the value 1 alone, while the other header flags take any value but 0.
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

    // The numbers after the type are the record size and the key width, then come the offset and
    // the slot count. The tables follow each other without gaps: 784 + 32 * 104 = 4112, where the
    // next one starts. A changed size or count would break that chain.
    info.maps = readTable<MapInfo, 104, 4>(bytes, 784, 32,
                                           [](BinaryReader& r)
                                           {
                                               MapInfo map;
                                               map.mapNumber = r.readU32();
                                               map.swimming = r.readU8() != 0;
                                               map.secondFlag = r.readU8() != 0;
                                               map.mapViewMode = r.readU8();
                                               map.hasMapView = map.mapViewMode != 0;
                                               map.name = readText(r, 32);
                                               map.secondText = readText(r, 64);
                                               return map;
                                           });
    info.itemGlows = readTable<CustomItemGlow, 16, 4>(bytes, 4112, 512,
                                                      [](BinaryReader& r)
                                                      {
                                                          CustomItemGlow glow;
                                                          glow.itemType = r.readU32();
                                                          glow.red = r.readU32();
                                                          glow.green = r.readU32();
                                                          glow.blue = r.readU32();
                                                          return glow;
                                                      });
    // The key is the 16-bit type, so a slot counts as empty when that field is 65535, whatever the
    // bytes after it hold.
    info.customItems = readTable<CustomItem, 36, 2>(bytes, 12304, 512,
                                                    [](BinaryReader& r)
                                                    {
                                                        CustomItem item;
                                                        item.type = signExtend(r.readU16());
                                                        item.optionId = r.readU8();
                                                        item.modelName = readText(r, 32);
                                                        return item;
                                                    });
    info.customBows = readTable<CustomBow, 12, 4>(bytes, 30736, 32,
                                                  [](BinaryReader& r)
                                                  {
                                                      CustomBow bow;
                                                      bow.index = r.readU32();
                                                      const std::uint32_t mode = r.readU32();
                                                      // A mode other than 0 or 1 leaves both flags false.
                                                      bow.isBow = mode == 0;
                                                      bow.isCrossbow = mode == 1;
                                                      bow.extraValue = r.readU32();
                                                      return bow;
                                                  });
    info.customWings = readTable<CustomWing, 28, 4>(bytes, 31120, 7,
                                                    [](BinaryReader& r)
                                                    {
                                                        // The first four bytes decide whether the slot is in
                                                        // use and are not kept; the wing's type is the
                                                        // number after them.
                                                        r.skip(4);
                                                        CustomWing wing;
                                                        wing.type = r.readU32();
                                                        wing.defencePerLevel = r.readU32();
                                                        wing.value1Base = r.readU32();
                                                        wing.value1PerLevel = r.readU32();
                                                        wing.value2Base = r.readU32();
                                                        wing.value2PerLevel = r.readU32();
                                                        return wing;
                                                    });
    // Nine 16-bit fields make up the 18 bytes. They are read signed, so a stored 65535 arrives as
    // -1, except in kind, where it marks the slot as empty.
    info.optionRules = readTable<ItemOptionRule, 18, 2>(bytes, 31316, 4000,
                                                        [](BinaryReader& r)
                                                        {
                                                            ItemOptionRule rule;
                                                            rule.kind = signExtend(r.readU16());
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
    info.customCharacters = readTable<CustomCharacter, 268, 4>(bytes, 103316, 256,
                                                               [](BinaryReader& r)
                                                               {
                                                                   // As with the wings, the leading number serves as
                                                                   // the slot's key and is dropped.
                                                                   r.skip(4);
                                                                   CustomCharacter character;
                                                                   character.type = signExtend(r.readU16());
                                                                   // Must be exactly 1 to count as set; characterModel
                                                                   // turns it round to decide whether the character is
                                                                   // an NPC.
                                                                   character.firstFlag = r.readU8() == 1;
                                                                   character.secondFlag = r.readU8() != 0;
                                                                   character.scale = r.readF32();
                                                                   character.folder = readText(r, 128);
                                                                   character.modelName = readText(r, 128);
                                                                   return character;
                                                               });
    info.itemViews = readTable<ItemViewOverride, 28, 2>(bytes, 171924, 512,
                                                        [](BinaryReader& r)
                                                        {
                                                            ItemViewOverride entry;
                                                            entry.itemType = signExtend(r.readU16());
                                                            // The type takes two bytes and the floats start at
                                                            // byte 4, so the two bytes between them are passed
                                                            // over.
                                                            r.skip(2);
                                                            entry.offset.x = r.readF32();
                                                            entry.offset.y = r.readF32();
                                                            entry.angles.x = r.readF32();
                                                            entry.angles.y = r.readF32();
                                                            entry.angles.z = r.readF32();
                                                            entry.scale = r.readF32();
                                                            return entry;
                                                        });
    info.skyColours = readTable<MapSkyColour, 12, 4>(bytes, 186260, 32,
                                                     [](BinaryReader& r)
                                                     {
                                                         MapSkyColour sky;
                                                         sky.mapNumber = r.readU32();
                                                         // The day bytes are stored before the night bytes,
                                                         // so these two loops must keep their order.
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

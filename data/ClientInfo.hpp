// "Local/ClientInfo.bmd": connect-server address, version and serial, presentation switches and the
// server operator's custom tables.
#pragma once

#include "core/Math.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq
{

/// Exact size of the client-information file.
inline constexpr std::size_t kClientInfoSize = 186644;

/// One map's switches and names (104-byte record).
struct MapInfo
{
    std::uint32_t mapNumber = 0;  // 0 (key)
    bool swimming = false;        // 4
    bool secondFlag = false;      // 5
    std::uint8_t mapViewMode = 0; // 6: 1 or 2 build a map image for that mode
    bool hasMapView = false;      // 6: byte != 0
    std::string name;             // 7, 32 bytes
    std::string secondText;       // 39, 64 bytes

    friend bool operator==(const MapInfo&, const MapInfo&) = default;
};

/// Glow colour of an item's model (16-byte record), each component 0-255.
struct CustomItemGlow
{
    std::uint32_t itemType = 0; // 0 (key)
    std::uint32_t red = 0;      // 4
    std::uint32_t green = 0;    // 8
    std::uint32_t blue = 0;     // 12

    friend bool operator==(const CustomItemGlow&, const CustomItemGlow&) = default;
};

/// An item with its own model and an extra option (36-byte record).
struct CustomItem
{
    int type = 0;              // 0, i16 (key)
    std::uint8_t optionId = 0; // 2
    std::string modelName;     // 3, 32 bytes: model file name without extension

    friend bool operator==(const CustomItem&, const CustomItem&) = default;
};

/// Bow or crossbow kind of an item of group 4 (12-byte record).
struct CustomBow
{
    std::uint32_t index = 0;      // 0 (key): index inside group 4
    bool isBow = false;           // 4: mode == 0
    bool isCrossbow = false;      // 4: mode == 1
    std::uint32_t extraValue = 0; // 8

    friend bool operator==(const CustomBow&, const CustomBow&) = default;
};

/// Values of a custom wing (28-byte record; the marker at 0 only tells an empty slot).
struct CustomWing
{
    std::uint32_t type = 0;            // 4: item type
    std::uint32_t defencePerLevel = 0; // 8
    std::uint32_t value1Base = 0;      // 12
    std::uint32_t value1PerLevel = 0;  // 16
    std::uint32_t value2Base = 0;      // 20
    std::uint32_t value2PerLevel = 0;  // 24

    friend bool operator==(const CustomWing&, const CustomWing&) = default;
};

/// A rule that adds an option to matching items (18-byte record of nine i16); -1 in a condition means any.
struct ItemOptionRule
{
    int kind = 0;                   // 0 (key)
    int optionId = 0;               // 2
    int value = 0;                  // 4
    int minType = 0;                // 6
    int maxType = 0;                // 8
    int minBit7Flag = 0;            // 10
    int minBit2Flag = 0;            // 12
    int minOptionLevel = 0;         // 14
    std::int16_t excellentMask = 0; // 16

    friend bool operator==(const ItemOptionRule&, const ItemOptionRule&) = default;
};

/// Extra character model (268-byte record; the marker at 0 only tells an empty slot).
struct CustomCharacter
{
    int type = 0;            // 4, i16: character type
    bool firstFlag = false;  // 6: byte == 1
    bool secondFlag = false; // 7: byte != 0
    float scale = 0.0f;      // 8
    std::string folder;      // 12, 128 bytes
    std::string modelName;   // 140, 128 bytes: model file name without extension

    friend bool operator==(const CustomCharacter&, const CustomCharacter&) = default;
};

/// Display parameters that replace an item's computed ones (28-byte record).
struct ItemViewOverride
{
    int itemType = 0;   // 0, i16 (key); 2 bytes unread at 2
    Vec2 offset;        // 4, 8: screen offset
    Vec3 angles;        // 12, 16, 20: rotation in degrees
    float scale = 0.0f; // 24

    friend bool operator==(const ItemViewOverride&, const ItemViewOverride&) = default;
};

/// Day and night sky colour of a map (12-byte record).
struct MapSkyColour
{
    std::uint32_t mapNumber = 0;         // 0 (key)
    std::array<std::uint8_t, 3> day{};   // 4: red, green, blue
    std::array<std::uint8_t, 3> night{}; // 7: red, green, blue; 2 bytes unread at 10

    friend bool operator==(const MapSkyColour&, const MapSkyColour&) = default;
};

/// The decoded client information. Texts are UTF-8 (stored as Windows-1252); the stream key is derived from the
/// UTF-8 bytes of `keyText` and `serial`, as a server derives it from the same texts.
struct ClientInfo
{
    std::string keyText;                    // 0, 32 bytes: first text of the stream key
    std::string connectHost;                // 65, 32 bytes
    std::uint16_t connectPort = 0;          // 98
    std::string serial;                     // 100, 17 bytes: second text of the key; its first 16 bytes go in the login
    std::string version;                    // 117, 8 bytes: "d.dd.dd"
    bool spareFlag = false;                 // 125: byte == 1
    std::string windowTitle;                // 126, 128 bytes
    std::string screenshotFolder;           // 254, 256 bytes
    bool hideResets = false;                // 510
    bool hideGrandResets = false;           // 511
    std::uint32_t reconnectTimeLimitMs = 0; // 776: 0 switches reconnecting off
    std::uint8_t npcNameFlags = 0;          // 780
    bool teleportWindowEnabled = false;     // 781
    bool anyCharactersInNames = false;      // 782

    std::vector<MapInfo> maps;                     // 784: 32 x 104
    std::vector<CustomItemGlow> itemGlows;         // 4112: 512 x 16
    std::vector<CustomItem> customItems;           // 12304: 512 x 36
    std::vector<CustomBow> customBows;             // 30736: 32 x 12
    std::vector<CustomWing> customWings;           // 31120: 7 x 28
    std::vector<ItemOptionRule> optionRules;       // 31316: 4000 x 18
    std::vector<CustomCharacter> customCharacters; // 103316: 256 x 268
    std::vector<ItemViewOverride> itemViews;       // 171924: 512 x 28
    std::vector<MapSkyColour> skyColours;          // 186260: 32 x 12

    /// The five version digits the login sends: positions 0, 2, 3, 5 and 6 of `version`, '0' past its end.
    std::string versionDigits() const;
    /// The version as shown at login: a last part n of 1-26 becomes the letter 'a' + n - 1 in place of the
    /// point and the number ("1.02.05" shows as "1.02e"); otherwise the version unchanged.
    std::string displayVersion() const;

    friend bool operator==(const ClientInfo&, const ClientInfo&) = default;
};

/// Decodes the file; empty unless it is exactly kClientInfoSize bytes long.
std::optional<ClientInfo> parseClientInfo(std::span<const std::uint8_t> bytes);

/// Why the login road cannot work with the values it takes from the file, in words that follow the file's name;
/// empty when it can: a connect-server host that is empty or holds a control character or a space, or port 0
/// ("is damaged: ..."), or a version not of the form 1.23.45 ("names the client version ..."). The file has no
/// checksum, so damage that leaves a value usable is not seen here.
std::string clientInfoProblem(const ClientInfo& info);

} // namespace zq

// The party panel: up to five members with map, position and life, the leave and remove buttons, the
// compact list at the edge of the 3D view while the panel is closed, and the small life bars over the heads
// of members in the world.
#pragma once

#include "graphics/UiCanvas.hpp"
#include "ui/WindowFrame.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace zq
{

class Audio;
class GameData;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

struct PartyMember
{
    std::string name; ///< Windows-1252 bytes as received
    std::uint8_t number = 0;
    std::uint8_t map = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint32_t life = 0;
    std::uint32_t maxLife = 0;
    std::int32_t lifeTenths = 0; ///< 0..10, from the life-level message
    /// Low 16 bits: the member's character key in the world; the next byte 1 when it was found in view.
    std::int32_t worldLink = 0;
    std::uint8_t marked = 0; ///< tints a found member green in the compact list
};

/// A plain member of the world scene. Main thread only.
class PartyWindow
{
public:
    static constexpr int kMaxMembers = 5;

    struct KickRequest
    {
        std::int32_t member = 0;
        bool requested = false;
    };

    using MapName = std::function<std::string(std::int32_t)>;

    explicit PartyWindow(TextureCache& textures);

    /// Takes name, number, map, position and life of the first five; the other fields keep their values.
    void setMembers(std::span<const PartyMember> list);
    /// Byte b sets member b / 16 to min(b % 16, 10) tenths; bytes from 80 up are ignored.
    void setLifeLevels(std::span<const std::uint8_t> levels);
    /// Index outside 0..4 is ignored.
    void linkMember(std::int32_t index, std::int32_t link, bool marked);

    /// True when the mouse is over the open panel; false at once when closed.
    bool handleMouse(UiMouse& mouse, std::string_view heroName, KickRequest& kick, bool& closeRequest,
                     Audio& audio) const;
    /// True when the mouse is over the compact list that the closed window shows at the view's right edge: the
    /// list has no buttons, but a click on it is not a walk.
    bool overCompactList(const UiMouse& mouse, float viewRight) const;
    void prepare(UiCanvas& canvas, const GameData& data, const UiMouse& mouse, std::string_view heroName,
                 float viewRight, const MapName& mapName) const;
    /// A life bar for a member in the world, snapped to whole screen pixels near (x, y).
    static void drawHpBar(UiCanvas& canvas, const Texture* texture, float x, float y, std::int32_t tenths,
                          const UiMouse& mouse);
    /// Where drawHpBar draws the bar (with its shadow) for the point (x, y), in interface units.
    static UiRect hpBarRect(const UiCanvas& canvas, float x, float y);

    bool isLeader(std::string_view heroName) const;
    /// The hero may act on the row: he leads, or it is his own.
    bool mayKick(int index, std::string_view heroName) const;

    WindowFrame frame;
    const Texture* edgeTexture = nullptr;
    std::array<PartyMember, kMaxMembers> members{};
    std::int32_t memberCount = 0;
    bool open = false;

private:
    void prepareOpen(UiCanvas& canvas, const GameData& data, const UiMouse& mouse, std::string_view heroName,
                     const MapName& mapName) const;
    void prepareCompact(UiCanvas& canvas, const UiMouse& mouse, float viewRight) const;
};

} // namespace zq

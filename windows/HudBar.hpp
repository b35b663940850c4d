// The strip along the bottom of the interface: life and mana orbs, the experience bar, the AG gauge, the hero's
// position and the four menu buttons, with the two side pieces above the bar's ends.
#pragma once

#include "core/Math.hpp"

#include <array>
#include <cstdint>

namespace zq
{

class Audio;
class GameData;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// What the world scene hands the bar every frame.
struct HudValues
{
    std::uint32_t life = 0;
    std::uint32_t maxLife = 0;
    std::uint32_t mana = 0;
    std::uint32_t maxMana = 0;
    std::uint32_t ag = 0;
    std::uint32_t maxAg = 0;
    std::uint32_t experience = 0;
    std::uint32_t nextExperience = 0;
    std::uint32_t level = 0;
    std::uint32_t experienceScale = 0;
    std::int32_t heroX = 0;
    std::int32_t heroY = 0;
    bool lifeTinted = false; ///< the life orb uses the green art
    /// The open chat line stands over the experience bar: neither the bar nor its number is drawn.
    bool chatLineOpen = false;
};

/// A plain member of the world scene, which sets the flags every frame and opens or closes the window of the
/// button `click` returns. Main thread only.
class HudBar
{
public:
    static constexpr int kTextureCount = 13;

    /// Loads the pictures without mipmaps; every flag false.
    explicit HudBar(TextureCache& textures);

    /// Button 1 party, 2 character, 3 inventory, 4 guild shown pressed.
    void setButtonLit(int id, bool lit);
    /// The id of the button the frame's click hit (and takes), or 0.
    int click(UiMouse& mouse, Audio& audio);
    /// The side pieces and the bar itself.
    void prepareFrame(UiCanvas& canvas);
    /// Experience, orbs, pressed buttons, hints, position, the numbers and the AG gauge.
    void prepareValues(UiCanvas& canvas, const GameData& data, const HudValues& values, Vec2 mouse);

    std::array<const Texture*, kTextureCount> textures{};
    std::array<bool, 5> lit{};
    bool largeMapShown = false;
    bool sideWindowOpen = false;
};

} // namespace zq

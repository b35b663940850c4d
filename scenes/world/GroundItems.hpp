// The items and money lying on the ground: the store keyed by the server's item id, the rules of how a dropped
// item is shown (view type and resting pose), and the fall, spin and sparkle of each tick.
#pragma once

#include "core/Math.hpp"
#include "net/ItemMessages.hpp"
#include "world/CharacterMovement.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace zq
{

/// The item type of money; its value is the amount.
inline constexpr int kMoneyType = 463;

constexpr bool isMoney(int type)
{
    return type == kMoneyType;
}

/// How an item rests on the ground: rotation in degrees (x, y, z) and scale.
struct DisplayPose
{
    Vec3 angles{0.0f, 0.0f, -45.0f};
    float scale = 0.8f;

    friend bool operator==(const DisplayPose&, const DisplayPose&) = default;
};

/// The resting pose of a view type.
DisplayPose groundDisplayPose(int viewType);

/// The model an item of the type shows on the ground: the type itself, or a display type of 1000..1011 for
/// the few boxes, tickets and the like whose level picks their look. `levelByte` is item byte 1.
int groundViewType(int type, std::uint8_t levelByte);

/// Items of view types below 1000 in groups 0 to 5 (weapons) rest higher, lying on their side.
bool restsHigh(int viewType);

/// One item on the ground.
struct GroundItem
{
    std::uint16_t id = 0;
    int type = 0;            ///< byte 0 with bit 7 of byte 3 as bit 8
    int viewType = 0;        ///< the type, or a display type 1000..1011
    std::uint32_t value = 0; ///< money: the amount; else item byte 1 (level, skill, luck and option bits)
    std::uint8_t durability = 0;
    std::uint8_t optionByte = 0; ///< item byte 3 (excellent bits)
    Vec3 position;
    Vec3 previousPosition;
    Vec3 rotation; ///< degrees
    Vec3 previousRotation;
    Vec3 drawnPosition; ///< where the last frame drew it: labels, hover and the Space pick-up measure from here
    float speed = 0.0f; ///< upward, world units per tick
    float scale = 0.8f;
    float highlight = 0.3f;
    bool notHovered = true;
    float drawFactor = 1.0f;
    float glowStart = -1.0f; ///< the clock of its first drawing, -1 before
    std::int32_t tickCounter = 1;
    bool visible = false;         ///< set by the frame's view test
    std::array<float, 4> pulse{}; ///< item 465's pulse of the last frame: size, phase, scale, second size

    /// The level 0..15 of an item (0 for money).
    int level() const { return isMoney(type) ? 0 : static_cast<int>((value >> 3) & 15); }
};

/// A point where a tick lets an item sparkle, with the item's rotation.
struct SparklePoint
{
    Vec3 position;
    Vec3 rotation;
};

/// The ground items in ascending id order. Main thread only.
class GroundItems
{
public:
    static constexpr float kRestHeight = 30.0f;      ///< above the ground
    static constexpr float kWeaponRestExtra = 40.0f; ///< more for weapons (restsHigh)
    static constexpr float kGravity = 6.0f;          ///< speed lost per tick
    static constexpr std::int32_t kSparkleTicks = 48;
    static constexpr float kPickBox = 30.0f; ///< half the side of the box the picking ray must meet

    /// Adds the item of an appear record, or replaces the item with its id. Gives the sound of a fresh drop,
    /// none for an item that was already lying there.
    std::optional<std::string_view> addFromRecord(const GroundItemEntry& record, Ground ground);
    GroundItem* find(std::uint16_t id);
    const GroundItem* find(std::uint16_t id) const;
    /// An unknown id does nothing.
    void erase(std::uint16_t id) { mItems.erase(id); }
    void clear() { mItems.clear(); }
    /// Throws the item up from the ground again (a pick-up without room in the bag).
    void bounce(std::uint16_t id, float groundHeight);
    /// One 0.04 s step: fall, spin in the air, rest on the ground, and every 48th tick a sparkle point.
    void tick(Ground ground, std::mt19937& engine, std::vector<SparklePoint>& sparkles);
    /// The first visible item (in id order) whose box of +-30 units around its drawn position the ray meets.
    std::optional<std::uint16_t> pickByRay(Vec3 origin, Vec3 direction) const;

    std::size_t size() const { return mItems.size(); }
    bool empty() const { return mItems.empty(); }
    auto begin() { return mItems.begin(); }
    auto end() { return mItems.end(); }
    auto begin() const { return mItems.begin(); }
    auto end() const { return mItems.end(); }

private:
    std::map<std::uint16_t, GroundItem> mItems;
};

/// Whether the ray (origin, direction) meets the box [low, high]; a direction component within 0.000001 of 0
/// asks for the origin to lie between the box's faces on that axis. Only points ahead of the origin count.
bool rayHitsBox(Vec3 origin, Vec3 direction, Vec3 low, Vec3 high);

} // namespace zq

// The pure rules of an item's look: glow grade, glow colours and tints, the per-mesh glow record, and the
// pulse and sparkle values that ground items and held items share.
#pragma once

#include "core/Math.hpp"
#include "data/EquipmentLook.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace zq
{

struct ClientInfo;
struct ModelDrawOptions;

/// An item as drawn: type (group x 32 + index), level and excellent bits (only the low six count).
using ItemRef = EquipmentLook::Part;

/// Per-mesh glow of an item; copied into the draw options with applyItemGlow.
struct ItemGlow
{
    std::int32_t glowMesh = -1; ///< -1 none, -2 every mesh, n the mesh numbered n
    float brightness = 1.0f;
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    std::int32_t hiddenMesh = -1;

    friend bool operator==(const ItemGlow&, const ItemGlow&) = default;
};

/// The pulse of item 465.
struct PulseParams
{
    float size = 0.0f;
    float phase = 0.0f;
    float scale = 0.0f;
    float secondSize = 0.0f;
};

/// One sparkle sprite of a ground item.
struct ItemSparkle
{
    std::int32_t bone = -1; ///< -1: the item's origin
    float size = 0.0f;
    Vec3 colour;
};

struct SparkleParams
{
    std::array<ItemSparkle, 2> sparkles{};
    std::int32_t count = 0;
};

/// The grade of the level tiers; grades of 12 and more exist (the drawing treats them as 11).
std::int32_t itemGlowGrade(std::int32_t type, std::int32_t level, const ClientInfo* info);
/// Colour of the additive level layers at strength s; the client information's glow table wins and
/// ignores the strength. `info` may be null.
Vec3 itemLevelGlowColour(std::int32_t type, float strength, const ClientInfo* info);
/// Colour of the second-chrome layer of grade 11.
Vec3 itemGlowTint(std::int32_t type, float strength, Vec3 colour);
/// sin(timeMs x 0.004) x 0.15 + 0.6.
float itemPulse(float timeMs);
/// Only item 465 pulses.
std::optional<PulseParams> itemPulseParams(std::int32_t type, float timeMs);
/// 1 for items 10, 70, 96 and 1009; 2 for item 166; -1 otherwise.
std::int32_t itemGlowHiddenMesh(std::int32_t type);
SparkleParams itemSparkleParams(std::int32_t type, float timeMs);
/// The glow record with separate clocks for the slow light waves and the per-frame values.
ItemGlow itemGlowColourAt(std::int32_t type, float lightTimeMs, float frameTimeMs);
/// itemGlowColourAt with both clocks at timeMs.
ItemGlow itemGlowColour(std::int32_t type, float timeMs);

/// Writes the glow record into draw options: glowMesh -> highlightMesh, brightness -> highlightBrightness,
/// offsets -> uvScroll, hiddenMesh -> excludedMesh.
void applyItemGlow(ModelDrawOptions& options, const ItemGlow& glow);

/// Whether the client information lists the type as a custom wing. `info` may be null. Defined with the item
/// decoder (data/ItemStats.cpp).
bool isCustomWing(std::int32_t type, const ClientInfo* info);

/// The 40 ms tick of a clock as an unsigned 32-bit count (wrapping); 0 for clocks that are not finite.
std::uint32_t glowTick(float timeMs);
/// The integer mixer of the per-frame glow hashes.
std::uint32_t glowMix(std::uint32_t x);

} // namespace zq

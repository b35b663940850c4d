// Skulls that circle above a character under a timed condition from the server, shedding small sparks.
#pragma once

#include "core/Math.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace zq
{

class Texture;
class TextureCache;
struct Sprite;

/// Which state flag a marker shows (StatusMarker::kind): each circles its own way, at its own height, with sparks of
/// its own colour, and the server removes each with its own bit.
enum class StatusMarkerKind : std::uint8_t
{
    Skull = 0, ///< grey sparks, circling one way, 200 units up
    Flame = 1, ///< cyan sparks, circling the other way, 250 units up
};

struct StatusMarker
{
    std::uint16_t key = 0; ///< the character's key
    StatusMarkerKind kind = StatusMarkerKind::Skull;
    float heading = 0.0f; ///< degrees: the direction the sparks fly
    std::int32_t timer = 0;
};

struct MarkerSpark
{
    Vec3 position;
    Vec3 previousPosition;
    Vec3 velocity;
    Vec3 colour;
    Vec3 previousColour;
    float rotation = 0.0f; ///< degrees
    std::int32_t life = 0; ///< steps left
};

/// Where a marked character stands, as the scene sees it at the blend factor it chose, and its model scale.
struct MarkerAnchor
{
    Vec3 position;
    float heightFactor = 1.0f;
};

/// Nothing when the character is absent or dying.
using MarkerAnchorLookup = std::function<std::optional<MarkerAnchor>(std::uint16_t key)>;

/// Owned by the world scene for its whole life and emptied on each map change; main thread only.
class StatusMarkers
{
public:
    static constexpr std::int32_t kLifetime = 1000; ///< steps after the last set

    /// Takes the skull and spark textures from the cache, which owns them.
    explicit StatusMarkers(TextureCache& textures);

    /// Replaces the marker of that key and kind, restarting its timer.
    void set(std::uint16_t key, StatusMarkerKind kind, float heading);
    /// Bit 0x40 removes the key's skull markers, bit 0x80 its flame markers.
    void removeByFlags(std::uint16_t key, std::uint32_t flags);
    void clear();
    /// One 0.04 s step; time is the scene clock, the same one draw receives.
    void tick(const MarkerAnchorLookup& anchor, float time, std::mt19937& engine);
    void draw(const MarkerAnchorLookup& anchor, float time, float alpha, std::vector<Sprite>& sprites) const;

    const Texture* skull = nullptr;
    const Texture* flame = nullptr;
    std::vector<StatusMarker> markers;
    std::vector<MarkerSpark> sparks;
};

/// The three skull points of a marker around a centre for a height factor, a phase and the scene clock.
std::array<Vec3, 3> markerPoints(const StatusMarker& marker, Vec3 centre, float heightFactor, float phase, float time);

} // namespace zq

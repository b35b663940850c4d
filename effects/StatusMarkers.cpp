// Status markers: skulls set and removed per character, circling above it each tick with their sparks.
#include "effects/StatusMarkers.hpp"

#include "graphics/Sprite.hpp"
#include "graphics/TextureCache.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Keeps timed markers per character and the sparks they shed. tick asks the lookup where each
// character stands, starts a spark at each of the marker's three points, counts the marker down
// and then moves all sparks; draw turns both lists into sprites between two ticks. Both get the
// points from markerPoints, so they need the same clock for sparks to start on the skulls. Sparks
// live apart from their marker and fly on after it is removed, unless clear drops them too.
constexpr std::uint32_t kSkullRemoveFlag = 0x40;
constexpr std::uint32_t kFlameRemoveFlag = 0x80;
constexpr float kSparkFade = 0.05f;
constexpr std::int32_t kSparkLife = 4;

Vec3 sparkColour(StatusMarkerKind kind)
{
    return kind == StatusMarkerKind::Flame ? Vec3{0.1f, 1.0f, 1.0f} : Vec3{0.65f, 0.65f, 0.65f};
}

} // namespace

StatusMarkers::StatusMarkers(TextureCache& textures)
    : skull(textures.get("Skill/Skull.jpg", true)), flame(textures.get("Effect/Flame01.jpg", true))
{
}

void StatusMarkers::set(std::uint16_t key, StatusMarkerKind kind, float heading)
{
    // Erasing first keeps at most one marker per key and kind; a skull and a flame marker may
    // share a key.
    std::erase_if(markers, [&](const StatusMarker& m) { return m.key == key && m.kind == kind; });
    markers.push_back(StatusMarker{key, kind, heading, kLifetime});
}

void StatusMarkers::removeByFlags(std::uint16_t key, std::uint32_t flags)
{
    const bool skulls = (flags & kSkullRemoveFlag) != 0;
    const bool flames = (flags & kFlameRemoveFlag) != 0;
    // Flags with both bits remove both kinds, flags with neither remove nothing.
    std::erase_if(markers,
                  [&](const StatusMarker& m)
                  {
                      return m.key == key && ((m.kind == StatusMarkerKind::Skull && skulls) ||
                                              (m.kind == StatusMarkerKind::Flame && flames));
                  });
}

void StatusMarkers::clear()
{
    markers.clear();
    sparks.clear();
}

void StatusMarkers::tick(const MarkerAnchorLookup& anchor, float time, std::mt19937& engine)
{
    for (StatusMarker& marker : markers)
    {
        // Calling an empty std::function would throw, so a missing lookup counts as an absent
        // character.
        const std::optional<MarkerAnchor> at = anchor ? anchor(marker.key) : std::nullopt;
        if (!at)
        {
            // Only marks the marker; erasing here would break the running loop. It goes after the
            // loop and does not return with the character unless set again.
            marker.timer = 0;
            continue;
        }
        const Matrix3x4 turn = rotationFromAngles(Vec3{0.0f, 0.0f, marker.heading});
        const Vec3 colour = sparkColour(marker.kind);
        for (const Vec3& point :
             markerPoints(marker, at->position, at->heightFactor, static_cast<float>(marker.timer), time))
        {
            // The low two bits give 0 to 3, so the speed is 0.6 to 1.05 units per step.
            const float speed = static_cast<float>((engine() & 3u) + 4u) * 0.15f;
            MarkerSpark spark;
            spark.position = spark.previousPosition = point;
            spark.velocity = rotate(turn, Vec3{0.0f, speed, 0.0f});
            spark.colour = spark.previousColour = colour;
            // The loop below already ages a new spark in this tick, so life 4 leaves three ticks
            // after which it can be drawn; the fourth removes it.
            spark.life = kSparkLife;
            sparks.push_back(spark);
        }
        marker.timer -= 1;
    }
    std::erase_if(markers, [](const StatusMarker& m) { return m.timer < 1; });

    for (MarkerSpark& spark : sparks)
    {
        spark.life -= 1;
        // Saved before the move, so draw can blend from the old place and colour to the new.
        // Rotation has no saved value and jumps at each tick.
        spark.previousPosition = spark.position;
        spark.previousColour = spark.colour;
        spark.position = spark.position + spark.velocity;
        spark.colour = spark.colour - Vec3{kSparkFade, kSparkFade, kSparkFade};
        spark.rotation = static_cast<float>(engine() % 360u);
    }
    std::erase_if(sparks, [](const MarkerSpark& s) { return s.life < 1; });
}

void StatusMarkers::draw(const MarkerAnchorLookup& anchor, float time, float alpha, std::vector<Sprite>& sprites) const
{
    if (skull != nullptr && anchor)
    {
        const float skullSize = textureSpriteSize(*skull, 1.0f);
        for (const StatusMarker& marker : markers)
        {
            const std::optional<MarkerAnchor> at = anchor(marker.key);
            if (!at)
            {
                continue;
            }
            // tick has already lowered the timer, so 1 is added back. After a tick at 1000 the
            // timer is 999, and the phase runs from 1000 at alpha 0 to 999 at alpha 1, where the
            // next tick starts its sparks.
            const float phase = static_cast<float>(marker.timer) + 1.0f - alpha;
            for (const Vec3& point : markerPoints(marker, at->position, at->heightFactor, phase, time))
            {
                sprites.push_back(makeSprite(skull, point, skullSize));
            }
        }
    }
    if (flame != nullptr)
    {
        const float sparkSize = textureSpriteSize(*flame, 0.4f);
        for (const MarkerSpark& spark : sparks)
        {
            sprites.push_back(makeSprite(flame, lerp(spark.previousPosition, spark.position, alpha), sparkSize,
                                         lerp(spark.previousColour, spark.colour, alpha), spark.rotation));
        }
    }
}

std::array<Vec3, 3> markerPoints(const StatusMarker& marker, Vec3 centre, float heightFactor, float phase, float time)
{
    const float height = marker.kind == StatusMarkerKind::Flame ? 250.0f : 200.0f;
    std::array<Vec3, 3> points{};
    for (int i = 0; i < 3; ++i)
    {
        const auto fi = static_cast<float>(i);
        // The points stand a third of a turn apart (2.0943952 radians) and move 0.17 radians per
        // step, a full circle in about 37 steps.
        float angle = fi * 2.0943952f + 0.17f * phase;
        if (marker.kind == StatusMarkerKind::Flame)
        {
            angle = -angle;
        }
        // The radius swings between 30 and 70, with a different offset for each point so that they
        // do not pulse together.
        const float radius = 50.0f + 20.0f * std::sin(15.37f * fi + 0.0031f * time);
        points[static_cast<std::size_t>(i)] = Vec3{
            centre.x + radius * std::sin(angle), centre.y + radius * std::cos(angle), centre.z + height * heightFactor};
    }
    return points;
}

} // namespace zq

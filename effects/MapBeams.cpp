// Map beams: adding bolts, sky bolts, creature trails and spirit chains, their step, and their ribbons' quads.
#include "effects/MapBeams.hpp"

#include "effects/JointChains.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "world/CharacterMovement.hpp"
#include "world/RandomDraw.hpp"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdint>

namespace zq
{

namespace
{

// Grows, moves and draws ribbons of cross-sections held in a plain list. The add functions go
// through addMapBeam, which gives a beam its slot and first section. tickMapBeams then advances
// it: bolts are rebuilt whole by regrowBolt, while trails and chains gain one section a tick at a
// place taken from their owner. Both ways end in pushSection, which adds at the front and trims
// the back. drawMapBeams changes no beam; it blends the state the last tick left in added, dropped
// and previousColour, so a tick must have run for that state to mean anything.
constexpr int kBeamSlots = 500;

Vec3 lerp3(Vec3 from, Vec3 to, float t)
{
    return from + (to - from) * t;
}

// Inserts at the front, so index 0 is the newest section, and removes one from the back once the
// limit is passed. added counts the pushes of the current tick, because drawMapBeams needs to know
// how far each section moved along the list.
void pushSection(MapBeam& beam, const Matrix3x4& rotation)
{
    beam.sections.insert(beam.sections.begin(), makeTailQuadRotated(beam.head, rotation, beam.width));
    beam.added += 1;
    if (static_cast<int>(beam.sections.size()) > beam.maxSections)
    {
        // Only trails and chains are blended between ticks, so only they keep what falls off the
        // end. A bolt rebuilt in one tick would otherwise collect dozens of sections here for
        // nothing.
        if (beam.type == MapBeamType::CreatureTrail || beam.type == MapBeamType::SpiritChain)
        {
            beam.dropped.push_back(beam.sections.back());
        }
        beam.sections.pop_back();
    }
}

// Rebuilds a bolt from its start towards a target; the type decides target, turn limit and jitter per section.
void regrowBolt(MapBeam& beam, std::mt19937& engine)
{
    // Only the head goes back to the start. The angles carry over from the tick before, so the new
    // path begins from the old heading and bends towards the target.
    beam.head = beam.start;
    Vec3 target{};
    if (beam.type == MapBeamType::SkyBolt)
    {
        // One target serves the whole rebuild: x is moved by -100 to 99 and y by -50 to 49 around
        // the aim, so the lower end of the bolt jumps about from tick to tick.
        const int dx = randomBelow(engine, 200);
        const int dy = randomBelow(engine, 100);
        target =
            Vec3{beam.aim.x + static_cast<float>(dx) - 100.0f, beam.aim.y + static_cast<float>(dy) - 50.0f, beam.aim.z};
    }
    // Pushing maxSections sections in one go displaces every older one, so nothing of the previous
    // shape remains after the loop.
    for (int n = 0; n < beam.maxSections; ++n)
    {
        float step = 0.0f;
        if (beam.type == MapBeamType::ObjectBolt)
        {
            const int dx = randomBelow(engine, 200);
            const int dy = randomBelow(engine, 200);
            // The target is drawn anew for each section, 2050 to 2249 away in x and y and 10000
            // below the start, which adds wander on top of the jitter.
            beam.aim = beam.start + Vec3{2050.0f + static_cast<float>(dx), 2050.0f + static_cast<float>(dy), -10000.0f};
            target = beam.aim;
            step = 50.0f + static_cast<float>(randomBelow(engine, 100));
        }
        else
        {
            step = 60.0f + static_cast<float>(randomBelow(engine, 80));
        }
        beam.angles.z = turnTowards(beam.angles.z, facingAngle(beam.head.x, beam.head.y, target.x, target.y), step);
        const float h = std::hypot(beam.head.x - target.x, beam.head.y - target.y);
        // Pitch is found with the same heading function, in the plane of height and horizontal
        // distance: the head lies at distance h and the target at 0. Taking it from 360 reverses
        // the sense of the turn.
        beam.angles.x = turnTowards(beam.angles.x, 360.0f - facingAngle(beam.head.z, h, target.z, 0.0f), step);
        if (beam.type == MapBeamType::ObjectBolt)
        {
            beam.jitter.x = 20.0f + static_cast<float>(randomBelow(engine, 100));
            beam.jitter.z = 20.0f + static_cast<float>(randomBelow(engine, 100));
        }
        else
        {
            // The jitter shrinks as the ribbon widens: a width of 50 gives -14 to just under 14
            // degrees, a width of 10 gives five times that. The width must not be zero, since it
            // is the divisor.
            beam.jitter.x = static_cast<float>(randomBelow(engine, 1400) - 700) / beam.width;
            beam.jitter.z = static_cast<float>(randomBelow(engine, 1400) - 700) / beam.width;
        }
        // Jitter goes into this section's rotation but not into beam.angles, so it bends the path
        // here without building up in the steering.
        const Matrix3x4 rotation = rotationFromAngles(beam.angles + beam.jitter);
        pushSection(beam, rotation);
        beam.head = beam.head + rotate(rotation, Vec3{0.0f, -beam.speed, 0.0f});
    }
}

// Alpha is fixed at 255, so a beam fades by its colour going dark. The blue value of a sky bolt is
// a segment count and has to be turned into a brightness before it gets here.
std::uint32_t beamColour(Vec3 c)
{
    return packColour(colourByte(c.x), colourByte(c.y), colourByte(c.z), 255);
}

} // namespace

MapBeamTextures::MapBeamTextures(TextureCache& cache)
    : thunder(cache.get("Effect/JointThunder01.jpg", true)), laser(cache.get("Effect/JointLaser01.jpg", true)),
      spirit(cache.get("Effect/JointSpirit01.jpg", true))
{
}

MapBeam* addMapBeam(MapBeamList& list, MapBeamType type, Vec3 position, Vec3 angles, float width)
{
    // Slots come from scanning the list, not from a counter, so the number of an erased beam is
    // free again at once. The lowest free one is taken: with 0, 1 and 3 in use the new beam gets
    // 2. Chains feed the slot to hashDirection, which makes two chains wander differently.
    std::bitset<kBeamSlots> used;
    for (const MapBeam& beam : list)
    {
        if (beam.slot >= 0 && beam.slot < kBeamSlots)
        {
            used.set(static_cast<std::size_t>(beam.slot));
        }
    }
    if (used.all())
    {
        return nullptr;
    }
    std::size_t free = 0;
    while (used.test(free))
    {
        ++free;
    }
    MapBeam& beam = list.emplace_back();
    beam.type = type;
    beam.slot = static_cast<int>(free);
    beam.width = width;
    beam.head = position;
    beam.angles = angles;
    // The first section does not count in added. A beam holding just this one is not drawn, as a
    // segment needs two.
    beam.sections.push_back(makeTailQuad(position, angles, width));
    return &beam;
}

MapBeam* addObjectBolt(MapBeamList& list, Vec3 position, Vec3 angles, float width, std::mt19937& engine)
{
    MapBeam* beam = addMapBeam(list, MapBeamType::ObjectBolt, position, angles, width);
    if (beam == nullptr)
    {
        return nullptr;
    }
    beam->maxSections = 50;
    // 6 to 25 ticks. The bolt stays at its single section, and so unseen, until 4 is reached; it
    // is then rebuilt in each of its last five ticks, at lifetimes 4 down to 0.
    beam->lifetime = 6 + randomBelow(engine, 20);
    beam->speed = 15.0f + static_cast<float>(randomBelow(engine, 10));
    const float grey = 0.1f + static_cast<float>(randomBelow(engine, 10)) * 0.06666667f;
    beam->colour = beam->previousColour = Vec3{grey, grey, grey};
    beam->start = position;
    return beam;
}

MapBeam* addSkyBolt(MapBeamList& list, Vec3 from, Vec3 to, float width, std::mt19937& engine)
{
    MapBeam* beam = addMapBeam(list, MapBeamType::SkyBolt, from, Vec3{}, width);
    if (beam == nullptr)
    {
        return nullptr;
    }
    beam->aim = to;
    beam->maxSections = 50;
    beam->lifetime = 20;
    beam->speed = 80.0f + static_cast<float>(randomBelow(engine, 20));
    // The 50 in blue is the count of lit segments, not a colour. It exceeds the 49 segments that
    // 50 sections form, so the bolt starts fully lit.
    beam->colour = beam->previousColour = Vec3{1.0f, 1.0f, 50.0f};
    beam->start = from;
    return beam;
}

MapBeam* addCreatureTrail(MapBeamList& list, int owner, Vec3 position)
{
    MapBeam* beam = addMapBeam(list, MapBeamType::CreatureTrail, position, Vec3{}, 30.0f);
    if (beam == nullptr)
    {
        return nullptr;
    }
    beam->colour = beam->previousColour = Vec3{0.3f, 0.15f, 0.1f};
    beam->owner = owner;
    // A count this long leaves the owner to end the trail: tickMapBeams drops it once the owner
    // lookup returns none.
    beam->lifetime = 999999999;
    beam->maxSections = 20;
    return beam;
}

MapBeam* addSpiritChain(MapBeamList& list, int owner, Vec3 position)
{
    MapBeam* beam = addMapBeam(list, MapBeamType::SpiritChain, position, Vec3{}, 25.0f);
    if (beam == nullptr)
    {
        return nullptr;
    }
    beam->aim = position;
    beam->colour = beam->previousColour = Vec3{0.2f, 0.2f, 0.2f};
    beam->owner = owner;
    beam->lifetime = 999999;
    beam->maxSections = 30;
    return beam;
}

void tickMapBeams(MapBeamList& list, const BeamOwnerPosition& ownerPosition, int tickCounter, std::mt19937& engine)
{
    for (MapBeam& beam : list)
    {
        const Matrix3x4 rotation = rotationFromAngles(beam.angles);
        // added and dropped describe one tick only. Left uncleared, they would make drawMapBeams
        // blend from sections further back than the ribbon really moved.
        beam.added = 0;
        beam.previousColour = beam.colour;
        beam.dropped.clear();
        beam.head = beam.head + rotate(rotation, Vec3{0.0f, -beam.speed, 0.0f});
        if (beam.type == MapBeamType::ObjectBolt)
        {
            if (beam.lifetime <= 4)
            {
                regrowBolt(beam, engine);
            }
        }
        else if (beam.type == MapBeamType::SkyBolt)
        {
            // Starting at 20, the bolt is rebuilt at lifetimes 20 to 16. From 15 on, each tick
            // takes 10.12 lit segments away: 50, 39.88, 29.76, and below zero after the fifth, so
            // it is dark before it expires.
            if (beam.lifetime > 15)
            {
                regrowBolt(beam, engine);
            }
            else
            {
                beam.colour.z -= 10.12f;
            }
            // The section is added at the head, which a rebuild has just left at the far end.
            // Between 15 and 11 there is no rebuild, and the bolt creeps on by one section a tick.
            if (beam.lifetime > 10)
            {
                pushSection(beam, rotation);
            }
        }
        else if (beam.type == MapBeamType::CreatureTrail || beam.type == MapBeamType::SpiritChain)
        {
            const std::optional<Vec3> owner = ownerPosition(beam.owner);
            if (!owner)
            {
                // The continue skips the decrement, but -1 is already below zero, so the erase
                // after the loop removes the beam in this same tick, without a fade.
                beam.lifetime = -1;
                continue;
            }
            if (beam.type == MapBeamType::CreatureTrail)
            {
                beam.head = *owner;
            }
            else
            {
                beam.aim = *owner + Vec3{0.0f, 0.0f, 10.0f};
                float w = 0.0f;
                // The head circles a point 10 above the owner, up to 70 away sideways and 140 in
                // height. w lies in -1 to 1, so blue moves between 0.2 and 0.6 along with it.
                const Vec3 d = hashDirection(beam.slot, tickCounter, &w);
                beam.colour = Vec3{0.2f, 0.2f, 0.2f * w + 0.4f};
                beam.head = beam.aim + Vec3{70.0f * d.x, 70.0f * d.y, 140.0f * d.z};
            }
            pushSection(beam, rotation);
        }
        beam.lifetime -= 1;
    }
    std::erase_if(list, [](const MapBeam& beam) { return beam.lifetime < 0; });
}

void drawMapBeams(const MapBeamList& list, SpriteBatch& batch, const MapBeamTextures& textures, float timeMs,
                  float alpha)
{
    std::vector<TailQuad> points;
    for (const MapBeam& beam : list)
    {
        const int n = static_cast<int>(beam.sections.size());
        if (n < 2)
        {
            continue;
        }
        const int segments = n - 1;
        points = beam.sections;
        if ((beam.type == MapBeamType::CreatureTrail || beam.type == MapBeamType::SpiritChain) && beam.added > 0)
        {
            const int droppedCount = static_cast<int>(beam.dropped.size());
            for (int k = 0; k < n; ++k)
            {
                // After added pushes, the section now at k stands where the one at k + added stood
                // before the tick. With one push, section 0 starts from section 1 and the last
                // starts from the section just dropped.
                const int older = k + beam.added;
                const TailQuad* from = nullptr;
                if (older < n)
                {
                    from = &beam.sections[static_cast<std::size_t>(older)];
                }
                else if (older - n < droppedCount)
                {
                    // dropped is filled oldest first, so its last entry is the neighbour of the
                    // current end and the index runs backwards from there.
                    from = &beam.dropped[static_cast<std::size_t>(droppedCount - 1 - (older - n))];
                }
                else if (droppedCount == 0)
                {
                    // While the ribbon is still growing nothing has been dropped, so its end stays
                    // put instead of sliding.
                    from = &beam.sections.back();
                }
                else
                {
                    from = &beam.dropped.front();
                }
                for (std::size_t p = 0; p < 4; ++p)
                {
                    // Reads from beam.sections, never from points, since points already holds
                    // blended values for the lower indices.
                    points[static_cast<std::size_t>(k)].points[p] =
                        lerp3(from->points[p], beam.sections[static_cast<std::size_t>(k)].points[p], alpha);
                }
            }
        }

        Vec3 colour = lerp3(beam.previousColour, beam.colour, alpha);
        const Texture* texture = textures.thunder;
        if (beam.type == MapBeamType::CreatureTrail)
        {
            texture = textures.laser;
        }
        else if (beam.type == MapBeamType::SpiritChain)
        {
            texture = textures.spirit;
            // Brightness is full down to 20 remaining ticks, then falls by 0.05 a tick. A chain
            // that loses its owner is erased before this can show.
            colour = colour * (static_cast<float>(std::min(beam.lifetime, 20)) * 0.05f);
        }
        // The divisor follows the longest length the beam may reach, not its present one, so it
        // stays the same while a trail grows. The floor of 1 keeps it from being zero.
        const float div = static_cast<float>(std::max(beam.maxSections - 1, 1));
        const float scroll = ribbonScroll(timeMs);
        const RibbonUv uv = beam.type == MapBeamType::ObjectBolt || beam.type == MapBeamType::SkyBolt
                                ? RibbonUv::Scrolling
                                : RibbonUv::Stretched;
        const float lit = colour.z;
        const float litWhole = std::floor(lit);

        for (int i = 0; i < segments; ++i)
        {
            Vec3 segmentColour = colour;
            if (beam.type == MapBeamType::SkyBolt)
            {
                const float fi = static_cast<float>(i);
                // Segments count from the newest end. With 39.88 lit, segments 0 to 38 get 0.7,
                // segment 39 gets the remaining 0.88 and the others are black, so the bolt goes
                // dark from its starting end.
                const float level = fi < litWhole ? 0.7f : (fi == litWhole ? lit - fi : 0.0f);
                segmentColour = Vec3{level, level, level};
            }
            const std::uint32_t packed = beamColour(segmentColour);
            const auto [u1a, u1b, u2a, u2b] = ribbonSegmentUv(uv, static_cast<float>(segments - i),
                                                              static_cast<float>(segments - i - 1), div, scroll);
            const TailQuad& near = points[static_cast<std::size_t>(i)];
            const TailQuad& far = points[static_cast<std::size_t>(i + 1)];

            // Each segment becomes two quads, one along corners 2 and 3 and one along corners 0
            // and 1, so a ribbon of 50 sections costs 98 quads of the batch.
            SpriteQuad quad;
            quad.texture = texture;
            quad.samplerKind = 1;
            quad.blend = 2;
            quad.vertices = {
                spriteVertex(near.points[2], u1a, 1.0f, packed), spriteVertex(near.points[3], u1a, 0.0f, packed),
                spriteVertex(far.points[3], u1b, 0.0f, packed), spriteVertex(far.points[2], u1b, 1.0f, packed)};
            batch.add(quad);
            quad.vertices = {
                spriteVertex(near.points[0], u2a, 0.0f, packed), spriteVertex(near.points[1], u2a, 1.0f, packed),
                spriteVertex(far.points[1], u2b, 1.0f, packed), spriteVertex(far.points[0], u2b, 0.0f, packed)};
            batch.add(quad);
        }
    }
}

float turnTowards(float current, float target, float maxStep)
{
    // maxStep must not be negative, or the clamp bounds would be the wrong way round. From 350
    // towards 10 with a limit of 15, the result is 365, brought back to 5.
    const float d = std::clamp(wrapDegrees(target - current), -maxStep, maxStep);
    float result = std::fmod(current + d, 360.0f);
    // fmod keeps the sign of its input: 5 turned back by 15 gives -10, which becomes 350.
    if (result < 0.0f)
    {
        result += 360.0f;
    }
    return result;
}

Vec3 hashDirection(int a, int b, float* w)
{
    // The sum is made in 64 bits so that a large a cannot overflow. Odd and even a run through b
    // in opposite directions, and one step of b shifts the angles by at most about 0.056 radians,
    // which keeps the motion smooth.
    const std::int64_t v = 53731LL * a + (a % 2 != 0 ? b : -static_cast<std::int64_t>(b));
    const double dv = static_cast<double>(v);
    const double p = 0.024 * (dv + 55555.0);
    const double q = 0.05565 * (dv + 11111.0);
    const double r = 0.03065 * dv;
    const float wave = static_cast<float>(std::sin(q));
    const float t = static_cast<float>(std::sin(r) * std::sin(p));
    if (w != nullptr)
    {
        *w = wave;
    }
    return Vec3{static_cast<float>(t * std::cos(q) - wave * std::cos(p)),
                static_cast<float>(t * wave + std::cos(q) * std::cos(p)),
                static_cast<float>(std::sin(p) * std::cos(r))};
}

} // namespace zq

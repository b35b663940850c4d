// Ambient life per map: spawns and steps of flyers, ground creatures and motes, and their drawing.
#include "world/AmbientCreatures.hpp"

#include "core/DataFolder.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "world/AmbientEffects.hpp"
#include "world/CharacterTypes.hpp"
#include "world/RandomDraw.hpp"
#include "world/World.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zq
{

namespace
{

// Keeps small scenery life going around the focus point: flying creatures, ground or water
// creatures, and drifting leaves or rain. Loading a map chooses models, kinds and textures; each
// tick then refills free slots near the focus and moves the occupied ones, while animation
// advances separately and drawing blends between the previous and current tick. The slots are
// fixed arrays in which an active flag marks use, so nothing is allocated per creature. Each step
// must save the previous values before changing the current ones, or the blend jumps. Random
// numbers come from the caller's engine, so adding or reordering a draw changes everything that
// follows it.
constexpr std::array<const char*, 4> kSounds{"Sound/aBird1.wav", "Sound/aBird2.wav", "Sound/aBat.wav",
                                             "Sound/aMouse.wav"};

// A creature this far from the focus gives up its slot. Spawns lie within 512 units on each axis,
// at most about 724 across the ground, so a new one starts well inside.
constexpr float kForgetDistance = 1500.0f;
constexpr float kHearingDistance = 600.0f;
constexpr std::int32_t kSeaFishEdgeRow = 128; // focus rows from here on hold the deep fish

std::uint32_t nextDraw(std::mt19937& engine)
{
    return static_cast<std::uint32_t>(engine());
}

// The mask must be a power of two less one to give an even range. A mask of 15 gives 0 to 15, so
// the common "minus 8" yields -8 to 7.
float drawMasked(std::mt19937& engine, std::uint32_t mask)
{
    return static_cast<float>(nextDraw(engine) & mask);
}

float drawBelow(std::mt19937& engine, int n)
{
    return static_cast<float>(randomBelow(engine, n));
}

// True once in n calls on average. Each call uses up a draw, so its place in a condition decides
// whether the engine advances.
bool chance(std::mt19937& engine, int n)
{
    return randomBelow(engine, n) == 0;
}

float distance(Vec3 a, Vec3 b)
{
    return length(a - b);
}

// A row is 100 world units deep, so the deep part starts at a focus y of 12800.
bool deepSea(const AmbientTickInput& input)
{
    return static_cast<std::int32_t>(input.focus.y / 100.0f) >= kSeaFishEdgeRow;
}

bool isFish(AmbientKind kind)
{
    return kind == AmbientKind::ShallowFish || kind == AmbientKind::SeaFish;
}

// Moves alpha by 0.05 a tick, so a full fade takes 20 ticks; the min and max stop it at the target
// instead of swinging around it. Brightness is then held at or below alpha, so a glow cannot
// outshine a creature that is still fading in.
void fadeAndCap(AmbientCreature& c)
{
    if (c.alpha < c.targetAlpha)
    {
        c.alpha = std::min(c.alpha + 0.05f, c.targetAlpha);
    }
    else if (c.alpha > c.targetAlpha)
    {
        c.alpha = std::max(c.alpha - 0.05f, c.targetAlpha);
    }
    c.alpha = std::clamp(c.alpha, 0.0f, 1.0f);
    c.brightness = std::min(c.brightness, c.alpha);
}

void playAction(AmbientCreature& c, std::int32_t action)
{
    // An action already running is left alone, since starting it again every tick would hold it at
    // its beginning.
    if (c.action != action)
    {
        c.action = action;
        if (c.model != nullptr)
        {
            c.animation.play(c.model->skeleton, action, false);
        }
    }
}

/// The slot's defaults of a fresh spawn; the action of its previous life is kept.
void spawnDefaults(AmbientCreature& c)
{
    // Copied out first because the assignment below wipes the whole slot.
    const std::int32_t action = c.action;
    AnimationState animation = c.animation;
    c = AmbientCreature{};
    c.action = action;
    c.animation = animation;
    c.active = true;
}

// Heading 0 leads along positive x. The turn is about the vertical axis, so the upward part passes
// through unchanged.
Vec3 stepAlong(float heading, float forward, float up)
{
    return rotate(rotationFromAngles({0.0f, 0.0f, heading}), Vec3{forward, 0.0f, up});
}

} // namespace

// Gives whole degrees from 0 to 359, counted from positive x towards positive y. From (0, 0) to
// (-1, 1) the arctangent is about 45, which becomes 315, and the half turn for a target on the
// left makes it about 135.
std::int32_t headingDegrees(float x0, float y0, float x1, float y1)
{
    // Equal x values skip the division, which would be by zero, and count as angle 0.
    const float ratioAngle = x1 == x0 ? 0.0f : std::atan((y0 - y1) / (x1 - x0));
    const auto f = static_cast<std::int32_t>(57.29578f * ratioAngle);
    std::int32_t heading = (360 - f) % 360;
    // The arctangent covers only the right half of the circle, so a target to the left needs
    // another half turn.
    if (x0 > x1)
    {
        heading += 180;
    }
    if (heading < 0)
    {
        heading += 360;
    }
    return heading % 360;
}

// Turns a towards b by at most step degrees, the shorter way round. From 350 to 10 with step 15
// the difference is 20, the turn is 15, and 365 wraps to 5. A negative step counts as 0.
std::int32_t turnTowardsDegrees(std::int32_t a, std::int32_t b, std::int32_t step)
{
    if (a == b)
    {
        return a;
    }
    // The difference the shorter way round, in -180..180.
    std::int32_t difference = ((b - a) % 360 + 360) % 360;
    // A difference of 270 becomes -90. Exactly 180 stays positive, so opposite headings turn
    // upwards.
    if (difference > 180)
    {
        difference -= 360;
    }
    const std::int32_t amount = std::min(std::abs(difference), std::max(step, 0));
    const std::int32_t turned = difference < 0 ? a - amount : a + amount;
    return (turned % 360 + 360) % 360;
}

// Lets each active neighbour within 400 units vote with a direction of length one: away from it
// when nearer than 80, otherwise along its course and towards its target. The heading turns
// towards the mean vote by at most turnStep. Neighbours are read in place, so those earlier in the
// array have already moved this tick.
void AmbientCreature::steerWithFlock(std::span<const AmbientCreature> group)
{
    float sumX = 0.0f;
    float sumY = 0.0f;
    int added = 0;
    for (const AmbientCreature& other : group)
    {
        // The group contains the creature itself, which is told apart by address, so the span must
        // be over the real slots and not a copy.
        if (&other == this || !other.active)
        {
            continue;
        }
        const float dx = position.x - other.position.x;
        const float dy = position.y - other.position.y;
        // Measured on the ground plane; a difference in height does not count.
        const float apart = std::sqrt(dx * dx + dy * dy);
        if (apart >= 400.0f)
        {
            continue;
        }
        float vx = dx;
        float vy = dy;
        if (apart >= 80.0f)
        {
            // Follow where the other is going, and head for that point too.
            vx = (other.target.x - other.position.x) + (other.target.x - position.x);
            vy = (other.target.y - other.position.y) + (other.target.y - position.y);
        }
        const float norm = std::sqrt(vx * vx + vy * vy);
        // Two creatures on the same spot give no direction, and dividing by the zero length would
        // spoil the heading.
        if (norm == 0.0f)
        {
            continue;
        }
        sumX += vx / norm;
        sumY += vy / norm;
        ++added;
    }
    // With no neighbour in range the heading stays as it was.
    if (added == 0)
    {
        return;
    }
    const float meanX = sumX / static_cast<float>(added);
    const float meanY = sumY / static_cast<float>(added);
    // The mean is just a direction, so a point that far from the creature is enough to get its
    // angle.
    const std::int32_t wanted = headingDegrees(position.x, position.y, position.x + meanX, position.y + meanY);
    heading = static_cast<float>(
        turnTowardsDegrees(static_cast<std::int32_t>(heading), wanted, static_cast<std::int32_t>(turnStep)));
}

// The order matters, as the ticks pick by index: 0 and 1 for birds, 2 for bats, 3 for rats. The
// names handed out during a tick are views of these literals, which stay valid for the whole run.
const std::array<const char*, 4>& AmbientCreatures::sounds()
{
    return kSounds;
}

AmbientCreatures::AmbientCreatures(const DataFolder& data, ModelLibrary& models, TextureCache& textures)
    : mData(data), mModels(models), mTextures(textures)
{
    // The flare does not depend on the map, so it is fetched once here and load leaves it alone.
    mFlare = mTextures.get("Effect/flare01.jpg", true);
    clearSlots();
}

void AmbientCreatures::clearSlots()
{
    flyers.fill(AmbientCreature{});
    walkers.fill(AmbientCreature{});
    motes.fill(AmbientMote{});
}

// Clears what the last map left before choosing anew, so a map with no entry below has no
// creatures. The flyers' suppression is not touched here; only reset changes it.
void AmbientCreatures::load(std::int32_t mapNumber, std::int32_t worldFolder)
{
    clearSlots();
    // Must be set before the allowedOnTile call further down, which reads it.
    mMap = mapNumber;
    mFlyerModel = nullptr;
    mWalkerModel = nullptr;
    mFlyerKind = AmbientKind::Bird;
    mWalkerKind = AmbientKind::Bird;
    mLeaf = nullptr;
    mBigLeaf = nullptr;
    mRain = nullptr;
    mFish.fill(nullptr);
    mTile = 0;

    switch (mapNumber)
    {
    case 0:
        mFlyerModel = mModels.load("Object1/Bird01.bmd", "Object1/");
        mFlyerKind = AmbientKind::Bird;
        mWalkerModel = mModels.load("Object1/Fish01.bmd", "Object1/");
        mWalkerKind = AmbientKind::ShallowFish;
        break;
    case 1:
        mFlyerModel = mModels.load("Object2/Bat01.bmd", "Object2/");
        mFlyerKind = AmbientKind::Bat;
        mWalkerModel = mModels.load("Object2/Rat01.bmd", "Object2/");
        mWalkerKind = AmbientKind::Rat;
        break;
    case 3:
        mFlyerModel = mModels.load("Object1/Butterfly01.bmd", "Object1/");
        mFlyerKind = AmbientKind::Butterfly;
        break;
    case 4:
        mFlyerModel = mModels.load("Object2/Bat01.bmd", "Object2/");
        mFlyerKind = AmbientKind::Bat;
        break;
    case 6:
        mWalkerModel = mModels.load("Object7/Bug01.bmd", "Object7/");
        mWalkerKind = AmbientKind::Bug;
        break;
    case 7:
        for (std::size_t i = 0; i < kFishModels; ++i)
        {
            char path[32];
            // File numbers start at 2, so index 0 is Fish02 and index 7 is Fish09.
            std::snprintf(path, sizeof path, "Object8/Fish%02d.bmd", static_cast<int>(i + 2));
            mFish[i] = mModels.load(path, "Object8/");
        }
        // These two mainly switch the flyer and walker ticks on, which need a model that is not
        // null. The spawn functions choose the real fish: 0 or 1 for flyers, 2 to 5 for walkers,
        // and 6 or 7 for walkers in the deep part.
        mFlyerModel = mFish[0];
        mWalkerModel = mFish[2];
        mFlyerKind = AmbientKind::SeaFish;
        mWalkerKind = AmbientKind::SeaFish;
        break;
    default:
        break;
    }

    // Textures are decided for the map as a whole, with tile 0. If it is refused they stay null
    // and draw skips the motes.
    if (allowedOnTile(0))
    {
        const std::string folder = "World" + std::to_string(worldFolder) + "/";
        // The check looks for the stored OZJ file, while the texture is requested under its jpg
        // name; without that file the tga is used.
        mLeaf = mTextures.get(folder + (mData.contains(folder + "leaf01.OZJ") ? "leaf01.jpg" : "leaf01.tga"), true);
        if (mapNumber == 2)
        {
            mBigLeaf = mTextures.get(folder + "leaf02.jpg", true);
        }
        if (mapNumber == 9 || mapNumber == 10)
        {
            // Both rain maps share the texture in the World1 folder, whatever their own folder is.
            mRain = mTextures.get("World1/rain01.tga", true);
        }
    }
}

// Frees the flyers at once and, if asked, keeps new ones from appearing until the next call.
// Walkers and motes go on as before.
void AmbientCreatures::reset(bool suppress)
{
    mFlyersSuppressed = suppress;
    for (AmbientCreature& flyer : flyers)
    {
        flyer.active = false;
    }
}

bool AmbientCreatures::allowedOnTile(std::int32_t tile) const
{
    return ambientAllowed(mMap, tile);
}

void AmbientCreatures::tick(const World& world, const AmbientTickInput& input, std::mt19937& engine,
                            std::vector<std::string_view>& sounds)
{
    // Kept for drawMotes, which has no tick input of its own.
    mTile = input.tile;
    if (allowedOnTile(mTile))
    {
        tickMotes(world, input, engine);
    }
    else
    {
        for (AmbientMote& mote : motes)
        {
            // A mote that is not stepped needs equal previous and current values; otherwise every
            // frame would replay its last movement.
            mote.previousPosition = mote.position;
            mote.previousRotation = mote.rotation;
        }
    }
    if (mFlyerModel != nullptr && !mFlyersSuppressed)
    {
        tickFlyers(world, input, engine, sounds);
    }
    if (mWalkerModel != nullptr)
    {
        tickWalkers(world, input, engine, sounds);
    }
}

// False ends the flyers' tick for all slots. True does not promise a creature, so the caller still
// checks the active flag.
bool AmbientCreatures::spawnFlyer(AmbientCreature& c, const World& world, const AmbientTickInput& input,
                                  std::mt19937& engine)
{
    if (mMap == 7)
    {
        if (deepSea(input))
        {
            c = AmbientCreature{};
            return false;
        }
        // Over other ground than attribute 0 or 2 the slot stays free and is tried again next
        // tick.
        if (input.attribute != 0 && input.attribute != 2)
        {
            return true;
        }
    }
    spawnDefaults(c);
    c.kind = mFlyerKind;
    c.model = mFlyerModel;
    if (c.kind == AmbientKind::Butterfly)
    {
        c.speedFactor = 0.3f;
        // Unlit creatures take just a tenth of the ground light in drawCreature, so the added tint
        // provides nearly all of their colour.
        c.lit = false;
        c.addedTint = {1.0f, 1.0f, 1.0f};
    }
    else if (c.kind == AmbientKind::SeaFish)
    {
        c.model = chance(engine, 2) ? mFish[0] : mFish[1];
        c.turnStep = 15.0f;
        // One in ten is slower: the values 90 to 99 out of 100 give 0.25.
        c.speedFactor = randomBelow(engine, 100) >= 90 ? 0.25f : 0.3f;
        c.lit = false;
        c.addedTint = {1.0f, 1.0f, 1.0f};
    }
    c.scale = 0.8f;
    // From 0 to 3.13, almost half a sine wave, so that creatures spawned together do not move in
    // step.
    c.phase = drawBelow(engine, 314) * 0.01f;
    c.position.x = input.focus.x + drawMasked(engine, 1023) - 512.0f;
    c.position.y = input.focus.y + drawMasked(engine, 1023) - 512.0f;
    // Between 150 and 349 units above the ground.
    c.position.z = world.heightAt(c.position.x, c.position.y) + drawBelow(engine, 200) + 150.0f;
    c.previousPosition = c.position;
    // spawnDefaults kept the action of the slot's former life, such as a landed bird's 1. Action
    // and animation are set back together, because playAction trusts the stored action.
    c.action = 0;
    if (c.model != nullptr)
    {
        c.animation.reset(0);
    }
    c.animationSpeed = 25.0f;
    return true;
}

// For each slot: spawn if free, save the previous values, apply the kind's own rules, then steer,
// move, perhaps sound, and fade. A slot freed on the way is refilled in a later tick.
void AmbientCreatures::tickFlyers(const World& world, const AmbientTickInput& input, std::mt19937& engine,
                                  std::vector<std::string_view>& sounds)
{
    for (AmbientCreature& c : flyers)
    {
        if (!c.active)
        {
            if (!spawnFlyer(c, world, input, engine))
            {
                return;
            }
            if (!c.active)
            {
                continue;
            }
        }
        c.previousPosition = c.position;
        c.previousHeading = c.heading;
        c.previousAlpha = c.alpha;
        const float ground = world.heightAt(c.position.x, c.position.y);

        switch (c.kind)
        {
        case AmbientKind::Bat:
            // Height is set afresh from the ground each tick, swinging between 200 and 350 units
            // above it; one dip takes about 16 ticks.
            c.position.z = ground - 150.0f * std::abs(std::sin(c.phase)) + 350.0f;
            c.phase += 0.2f;
            break;
        case AmbientKind::Butterfly:
            if (chance(engine, 32))
            {
                c.heading = drawBelow(engine, 360);
                c.verticalSpeed = drawBelow(engine, 15) - 7.0f;
            }
            c.verticalSpeed += (drawBelow(engine, 15) - 7.0f) * 0.2f;
            // Near the lower or upper limit the climb is damped and nudged back. Repeated, 0.8 v +
            // 1 settles at 5 upwards and its counterpart at 5 downwards, so the butterfly returns
            // without a jolt.
            if (c.position.z < ground + 50.0f)
            {
                c.verticalSpeed = 0.8f * c.verticalSpeed + 1.0f;
            }
            if (c.position.z > ground + 300.0f)
            {
                c.verticalSpeed = 0.8f * c.verticalSpeed - 1.0f;
            }
            c.position.z += (drawBelow(engine, 15) - 7.0f) * 0.3f;
            // Gives 0.64 to 0.95, drawn anew each tick, which makes the flare in draw flicker.
            c.glowIntensity = static_cast<float>((nextDraw(engine) & 31u) | 64u) * 0.01f;
            break;
        case AmbientKind::Bird:
            switch (c.state)
            {
            case BirdState::Flying:
            {
                const float away = distance(c.position, input.focus);
                const auto clock = static_cast<std::int64_t>(input.clockMs);
                // Landing can begin in the first 2048 ms of every 8192, and just in a ring of 200
                // to 400 units from the focus: near enough to be seen, not underfoot.
                if (clock % 8192 < 2048 && away >= 200.0f && away <= 400.0f)
                {
                    c.state = BirdState::Landing;
                }
                c.speedFactor = 1.0f;
                c.position.z += drawMasked(engine, 15) - 8.0f;
                // These limits are absolute heights, not heights over the ground. Between them the
                // vertical speed is left alone, so a bird that took off keeps climbing until it
                // passes 600.
                if (c.position.z < 200.0f)
                {
                    c.verticalSpeed = 10.0f;
                }
                else if (c.position.z > 600.0f)
                {
                    c.verticalSpeed = -10.0f;
                }
                break;
            }
            case BirdState::Landing:
                c.verticalSpeed = -20.0f;
                // The sinking bird is put exactly on the ground once it falls below it, since the
                // last step of 20 units may overshoot.
                if (ground > c.position.z)
                {
                    c.position.z = ground;
                    c.state = BirdState::Landed;
                    c.speedFactor = (drawMasked(engine, 3) + 6.0f) * 0.05f;
                    playAction(c, 1);
                }
                break;
            case BirdState::Landed:
                // A landed bird is startled by a base action of 13 or more; otherwise it leaves
                // with a chance of 1 in 256 per tick.
                if (input.baseAction >= 13 || chance(engine, 256))
                {
                    c.state = BirdState::TakingOff;
                    c.speedFactor = 1.1f;
                    c.verticalSpeed = 20.0f;
                    playAction(c, 0);
                }
                break;
            case BirdState::TakingOff:
                // From 1.1 down to 1.0 takes about 20 ticks, after which normal flight takes over.
                c.speedFactor -= 0.005f;
                c.position.z += drawMasked(engine, 15) - 8.0f;
                if (c.speedFactor <= 1.0f)
                {
                    c.state = BirdState::Flying;
                }
                break;
            }
            break;
        case AmbientKind::ShallowFish:
        case AmbientKind::Rat:
        case AmbientKind::Bug:
        case AmbientKind::SeaFish:
            break;
        }

        // A landed bird skips steering, moving and the checks that free a slot, so it stays until
        // it has taken off again.
        if (!(c.kind == AmbientKind::Bird && c.state == BirdState::Landed))
        {
            // Butterflies follow the flock in about one tick of four, which leaves room for their
            // own random headings.
            if (c.kind != AmbientKind::Butterfly || chance(engine, 4))
            {
                c.steerWithFlock(flyers);
            }
            float speed = 25.0f * c.speedFactor;
            if (c.kind == AmbientKind::SeaFish)
            {
                // The phase runs from 0 to 10 in about 100 ticks. In the first half the fish swims
                // slowly and turns sharply, in the second it swims faster and turns gently.
                if (c.phase < 5.0f)
                {
                    speed = (drawMasked(engine, 15) + 8.0f) * c.speedFactor;
                    c.turnStep = 15.0f;
                }
                else
                {
                    speed = static_cast<float>((nextDraw(engine) & 31u) | 32u) * c.speedFactor;
                    c.turnStep = 5.0f;
                }
                c.phase += 0.1f;
                if (c.phase >= 10.0f)
                {
                    c.phase = 0.0f;
                }
            }
            const Vec3 step = stepAlong(c.heading, speed, c.verticalSpeed);
            c.position = c.position + step;
            // Three steps ahead of the new position. The others read it in steerWithFlock to
            // follow this creature's course.
            c.target = {c.position.x + 3.0f * step.x, c.position.y + 3.0f * step.y};
            // Random departures limit a flyer's life even close to the focus; the distance check
            // removes those left behind.
            if (chance(engine, 512) || distance(c.position, input.focus) >= kForgetDistance)
            {
                c.active = false;
                continue;
            }
        }

        if (distance(c.position, input.focus) < kHearingDistance)
        {
            if (c.kind == AmbientKind::Bird)
            {
                // Two separate draws, so a bird can make both calls in the same tick.
                if (chance(engine, 512))
                {
                    sounds.emplace_back(kSounds[0]);
                }
                if (chance(engine, 512))
                {
                    sounds.emplace_back(kSounds[1]);
                }
            }
            else if (c.kind == AmbientKind::Bat && chance(engine, 256))
            {
                sounds.emplace_back(kSounds[2]);
            }
        }
        fadeAndCap(c);
    }
}

// Tries one random place per call. If the ground there does not suit the kind, the slot stays free
// and the next tick tries another.
void AmbientCreatures::spawnWalker(AmbientCreature& c, const World& world, const AmbientTickInput& input,
                                   std::mt19937& engine)
{
    Vec3 place;
    place.x = input.focus.x + drawMasked(engine, 1023) - 512.0f;
    place.y = input.focus.y + drawMasked(engine, 1023) - 512.0f;
    place.z = input.focus.z;
    const std::uint8_t attribute = world.attributeAt(place.x, place.y);
    bool suits = false;
    switch (mWalkerKind)
    {
    case AmbientKind::ShallowFish:
        suits = world.tileAt(place.x, place.y) == 5;
        break;
    case AmbientKind::SeaFish:
        suits = attribute == 0 || attribute == 2;
        break;
    case AmbientKind::Bird:
    case AmbientKind::Bat:
    case AmbientKind::Butterfly:
    case AmbientKind::Rat:
    case AmbientKind::Bug:
        suits = attribute < 8;
        break;
    }
    if (!suits)
    {
        return;
    }
    spawnDefaults(c);
    c.kind = mWalkerKind;
    c.model = mWalkerModel;
    c.position = place;
    c.moveTimer = static_cast<std::int32_t>(nextDraw(engine) & 127u);
    // Combining 0 to 3 with 4 gives 4 to 7, so a scale of 0.4 to 0.7.
    c.scale = static_cast<float>((nextDraw(engine) & 3u) | 4u) * 0.1f;
    // Smaller ones are quicker: scale 0.4 gives 1.5, scale 0.6 gives 1. The animation speed below
    // follows, so legs and fins keep pace with the movement.
    c.speedFactor = 0.6f / c.scale;
    c.turnStep = 13.0f;
    if (c.kind == AmbientKind::ShallowFish)
    {
        // A target of 0.2 or 0.3 leaves the fish faint, as if seen through water.
        c.targetAlpha = static_cast<float>((nextDraw(engine) & 1u) | 2u) * 0.1f;
    }
    else if (c.kind == AmbientKind::SeaFish)
    {
        c.scale = static_cast<float>((nextDraw(engine) & 1u) | 8u) * 0.1f;
        if (!deepSea(input))
        {
            c.model = mFish[2 + (nextDraw(engine) & 3u)];
            c.speedFactor = 1.0f / c.scale;
            c.turnStep = chance(engine, 2) ? 3.0f : 2.0f;
        }
        else
        {
            c.model = chance(engine, 2) ? mFish[6] : mFish[7];
            // A mesh index of 0 or more switches on the pulsing brightness in tickWalkers.
            c.glowMesh = 0;
            c.brightness = 1.0f;
            c.castsShadow = false;
            c.speedFactor = 0.5f / c.scale;
            c.turnStep = chance(engine, 2) ? 2.0f : 1.0f;
        }
        c.phase = drawMasked(engine, 31) * 0.1f;
        // Chosen once, 50 to 199 units above the bottom; on this map the ticks do not set the
        // height again.
        c.position.z = world.heightAt(c.position.x, c.position.y) + drawBelow(engine, 150) + 50.0f;
    }
    c.previousPosition = c.position;
    if (c.model != nullptr)
    {
        c.animation.reset(c.action);
    }
    c.animationSpeed = c.speedFactor * 12.5f;
}

void AmbientCreatures::tickWalkers(const World& world, const AmbientTickInput& input, std::mt19937& engine,
                                   std::vector<std::string_view>& sounds)
{
    // Outside map 7 just the first three slots are used, and the span keeps both the loop and the
    // flock steering within them.
    const std::size_t count = mMap == 7 ? kWalkerSlots : 3;
    const std::span<AmbientCreature> group(walkers.data(), count);
    for (AmbientCreature& c : group)
    {
        if (!c.active)
        {
            spawnWalker(c, world, input, engine);
            if (!c.active)
            {
                continue;
            }
        }
        c.previousPosition = c.position;
        c.previousHeading = c.heading;
        c.previousAlpha = c.alpha;
        c.previousBrightness = c.brightness;
        if (c.glowMesh >= 0)
        {
            // Swings between 0.1 and 0.9 in about 63 ticks; fadeAndCap then limits it to the
            // current alpha.
            c.brightness = 0.4f * std::sin(c.phase) + 0.5f;
            c.phase += 0.1f;
        }

        // Fish swim without pause. The others move while their timer runs and rest afterwards.
        const bool moving = isFish(c.kind) || c.moveTimer > 0;
        if (moving)
        {
            playAction(c, c.kind == AmbientKind::Bug ? 1 : 0);
            c.steerWithFlock(group);
            const float forward = (drawMasked(engine, 3) + 6.0f) * c.speedFactor;
            const Vec3 step = stepAlong(c.heading, forward, 0.0f);
            c.position = c.position + step;
            // Everywhere else the creature follows the ground, while the fish of map 7 keep the
            // height they spawned at.
            if (mMap != 7)
            {
                c.position.z = world.heightAt(c.position.x, c.position.y);
            }
            c.target = {c.position.x + 3.0f * step.x, c.position.y + 3.0f * step.y};
        }

        // Read after the move, so the tests below judge the place the creature has just reached.
        const std::uint8_t attribute = world.attributeAt(c.position.x, c.position.y);
        bool blocked = false;
        if (c.kind == AmbientKind::ShallowFish && world.tileAt(c.position.x, c.position.y) != 5)
        {
            blocked = true;
        }
        if (c.kind == AmbientKind::Rat && attribute > 7)
        {
            blocked = true;
        }
        if (mMap == 7 && (attribute > 7 || attribute == 1))
        {
            blocked = true;
        }
        if (blocked)
        {
            // Turns right round so that the next step leads back. Every blocked tick raises the
            // count and every free one lowers it: two blocked ticks in a row reach 2 and free the
            // slot, while blocked, free, blocked stays at 1.
            c.heading = std::fmod(c.heading + 180.0f, 360.0f);
            ++c.blockCount;
        }
        else if (c.blockCount > 0)
        {
            --c.blockCount;
        }
        const float away = distance(c.position, input.focus);
        if (c.blockCount > 1 || away >= kForgetDistance)
        {
            c.active = false;
            continue;
        }
        if (c.kind == AmbientKind::Rat && away < kHearingDistance && chance(engine, 256))
        {
            sounds.emplace_back(kSounds[3]);
        }
        if (!moving)
        {
            playAction(c, 0);
        }
        // Goes on below zero while the creature rests. From then on each tick has a chance of 1 in
        // 64 to start another walk of up to 127 ticks.
        --c.moveTimer;
        // Bugs walk only once.
        if (c.moveTimer < 1 && c.kind != AmbientKind::Bug && chance(engine, 64))
        {
            c.moveTimer = static_cast<std::int32_t>(nextDraw(engine) & 127u);
        }
        fadeAndCap(c);
    }
}

// Fills a slot for the current map: rain on 9 and 10, falling leaves on 2, loosely drifting ones
// elsewhere. The flags and the colour are set again because the slot may hold a spent mote, faded
// by tickMotes.
void AmbientCreatures::spawnMote(AmbientMote& m, const AmbientTickInput& input, std::mt19937& engine)
{
    m.active = true;
    m.big = false;
    m.rain = false;
    m.colour = {1.0f, 1.0f, 1.0f};
    m.position.x = input.focus.x + drawBelow(engine, 1600) - 800.0f;
    m.position.y = input.focus.y + drawBelow(engine, 1400) - 500.0f;
    float tilt = 0.0f;
    float speed = 0.0f;
    switch (mMap)
    {
    case 9:
    {
        m.rain = true;
        m.position.z = input.focus.z + drawBelow(engine, 200) + 300.0f;
        // A slow wind, in whole degrees from -20 to 20, with a period of about 12.6 seconds.
        const auto w2 =
            static_cast<float>(static_cast<std::int32_t>(20.0f * std::sin(0.0005f * input.clockMs + 50.0f)));
        // Half the drops lean with the wind, the other half by a steady 20 to 39 degrees, so the
        // rain does not fall in one sheet.
        tilt = chance(engine, 2) ? -w2 - drawBelow(engine, 20) - 30.0f : -drawBelow(engine, 20) - 20.0f;
        speed = 30.0f + static_cast<float>(static_cast<std::int32_t>(10.0f * std::sin(0.001f * input.clockMs))) +
                drawBelow(engine, 40);
        break;
    }
    case 10:
        m.rain = true;
        m.position.z = input.focus.z + drawBelow(engine, 200) + 200.0f;
        tilt = -30.0f;
        speed = drawBelow(engine, 24) + 20.0f;
        break;
    case 2:
        m.position.z = input.focus.z + drawBelow(engine, 200) + 200.0f;
        m.size = 5.0f;
        if (chance(engine, 10))
        {
            m.big = true;
            m.size = 10.0f;
        }
        tilt = -30.0f;
        speed = drawMasked(engine, 15) + 8.0f;
        break;
    default:
        m.position.z = input.focus.z + drawBelow(engine, 300) + 50.0f;
        m.spawnPoint = m.position;
        m.velocity.x = -0.1f * (drawMasked(engine, 63) + 64.0f);
        if (m.position.y < input.eye.y + 400.0f)
        {
            // Motes nearer than 400 units past the eye in y drift the other way: -6.4 becomes 9.6.
            m.velocity.x = 3.2f - m.velocity.x;
        }
        m.velocity.y = (drawMasked(engine, 31) - 16.0f) * 0.1f;
        m.velocity.z = (drawMasked(engine, 31) - 16.0f) * 0.1f;
        m.spin.x = (drawMasked(engine, 15) - 8.0f) * 0.1f;
        m.spin.y = (drawMasked(engine, 63) - 32.0f) * 0.1f;
        m.spin.z = (drawMasked(engine, 15) - 8.0f) * 0.1f;
        break;
    }
    if (mMap == 9 || mMap == 10 || mMap == 2)
    {
        m.rotation = {tilt, 0.0f, 0.0f};
        // Straight down, turned by the same rotation the quad is drawn with, so a raindrop flies
        // along its own length.
        m.velocity = rotate(rotationFromAngles(m.rotation), Vec3{0.0f, 0.0f, -speed});
    }
    m.previousPosition = m.position;
    m.previousRotation = m.rotation;
}

void AmbientCreatures::tickMotes(const World& world, const AmbientTickInput& input, std::mt19937& engine)
{
    // Map 9 uses every slot, the other maps 80.
    const std::size_t count = mMap == 9 ? kMoteSlots : 80;
    for (std::size_t i = 0; i < count; ++i)
    {
        AmbientMote& m = motes[i];
        if (!m.active)
        {
            // The rain level limits refills alone, two slots per level: at 10 the first 20 slots
            // are refilled, and drops already falling finish their way.
            if (mMap == 10 && static_cast<std::int64_t>(i) >= 2 * static_cast<std::int64_t>(input.rainLevel))
            {
                continue;
            }
            spawnMote(m, input, engine);
        }
        m.previousPosition = m.position;
        m.previousRotation = m.rotation;
        bool leafRule = mMap == 2 || mMap == 3 || mMap == 7;
        if (mMap == 9)
        {
            m.position = m.position + m.velocity;
            const float ground = world.heightAt(m.position.x, m.position.y);
            if (m.position.z < ground)
            {
                m.active = false;
                m.position.z = ground + 10.0f;
                if (input.ambientEffects != nullptr)
                {
                    // One drop in four leaves the Rain effect, the others the scattered one,
                    // placed 10 units above the ground.
                    const AmbientEffectType type =
                        chance(engine, 4) ? AmbientEffectType::Rain : AmbientEffectType::RainScattered;
                    input.ambientEffects->spawn(type, m.position, m.rotation, m.colour, 0, 1.0f, engine, -1);
                }
            }
            // The leaf step below runs as well, so a drop still above the ground moves a second
            // time in this tick.
            leafRule = true;
        }
        else if (mMap == 10)
        {
            m.position = m.position + m.velocity;
            const float ground = world.heightAt(m.position.x, m.position.y);
            if (m.position.z < ground)
            {
                m.position.z = ground + 10.0f;
                m.active = false;
            }
        }
        else if (mMap == 0)
        {
            m.velocity.x += (drawMasked(engine, 15) - 8.0f) * 0.1f;
            m.velocity.y += (drawMasked(engine, 15) - 8.0f) * 0.1f;
            m.velocity.z += (drawMasked(engine, 15) - 8.0f) * 0.1f;
            m.position = m.position + m.velocity;
            m.spin.x += (drawMasked(engine, 7) - 4.0f) * 0.02f;
            m.spin.y += (drawMasked(engine, 15) - 8.0f) * 0.02f;
            m.spin.z += (drawMasked(engine, 7) - 4.0f) * 0.02f;
            m.rotation = m.rotation + m.spin;
            const Vec3 drift = m.position - m.spawnPoint;
            // Compares squared lengths, which saves the root: the mote ends about 447 units from
            // where it appeared.
            if (dot(drift, drift) >= 200000.0f)
            {
                m.active = false;
            }
        }
        if (leafRule)
        {
            const float ground = world.heightAt(m.position.x, m.position.y);
            // Above the ground the mote is jostled a little each tick; once down it lies still and
            // darkens for about 20 ticks before its slot is freed.
            if (m.position.z > ground)
            {
                m.velocity.x += (drawMasked(engine, 15) - 8.0f) * 0.1f;
                m.velocity.y += (drawMasked(engine, 15) - 8.0f) * 0.1f;
                m.velocity.z += (drawMasked(engine, 15) - 8.0f) * 0.1f;
                m.position = m.position + m.velocity;
            }
            else
            {
                m.position.z = ground;
                m.colour = m.colour - Vec3{0.05f, 0.05f, 0.05f};
                // One channel is enough, as all three start at 1 and fall by the same amount.
                if (m.colour.x <= 0.0f)
                {
                    m.active = false;
                }
            }
        }
    }
}

// Takes the elapsed time and not a tick, so it can run per frame; positions are left alone.
void AmbientCreatures::animate(float dt)
{
    const auto advance = [dt](AmbientCreature& c)
    {
        if (c.active && c.model != nullptr)
        {
            c.animation.advance(c.model->skeleton, dt, c.animationSpeed);
        }
    };
    std::for_each(flyers.begin(), flyers.end(), advance);
    std::for_each(walkers.begin(), walkers.end(), advance);
}

void AmbientCreatures::draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float positionAlpha,
                            float animationBlend, float clockMs, bool smoothKeys, bool shadows,
                            const VisibilityTest& visible, std::vector<Matrix3x4>& pose, std::vector<Sprite>& sprites,
                            SpriteBatch& batch) const
{
    for (const AmbientCreature& c : flyers)
    {
        // An empty visibility test means everything is drawn.
        if (!c.active || (visible && !visible(c.position)))
        {
            continue;
        }
        drawCreature(renderer, body, world, c, positionAlpha, animationBlend, clockMs, smoothKeys, shadows, pose);
        if (c.kind == AmbientKind::Butterfly && mFlare != nullptr)
        {
            // Uses the same blended position as the body, so the flare stays on the butterfly
            // between ticks.
            sprites.push_back(textureSprite(mFlare, lerp(c.previousPosition, c.position, positionAlpha), 1.0f,
                                            Vec3{0.2f, 0.4f, 0.4f} * c.glowIntensity));
        }
    }
    for (const AmbientCreature& c : walkers)
    {
        if (c.active && (!visible || visible(c.position)))
        {
            drawCreature(renderer, body, world, c, positionAlpha, animationBlend, clockMs, smoothKeys, shadows, pose);
        }
    }
    if (mLeaf != nullptr || mRain != nullptr)
    {
        drawMotes(positionAlpha, sprites, batch);
    }
}

// Map 2 adds its leaves as sprites to the caller's list; on other maps each mote becomes a turned
// quad in the batch.
void AmbientCreatures::drawMotes(float positionAlpha, std::vector<Sprite>& sprites, SpriteBatch& batch) const
{
    const bool billboards = mMap == 2;
    // On map 2 the leaves vanish on a tile that allows no ambience. Elsewhere they stay in view,
    // held still by tick.
    const bool billboardsShown = billboards && allowedOnTile(mTile);
    const bool clampedTexture = mMap != 7 && mMap != 10;
    for (const AmbientMote& m : motes)
    {
        if (!m.active)
        {
            continue;
        }
        const Texture* texture = m.rain ? mRain : mLeaf;
        if (texture == nullptr)
        {
            continue;
        }
        const Vec3 position = lerp(m.previousPosition, m.position, positionAlpha);
        if (billboards)
        {
            if (!billboardsShown)
            {
                continue;
            }
            // The large leaf falls back to the small texture when its own did not load.
            sprites.push_back(makeSprite(m.big && mBigLeaf != nullptr ? mBigLeaf : mLeaf, position, m.size, m.colour));
            continue;
        }
        const Vec3 rotation = lerp(m.previousRotation, m.rotation, positionAlpha);
        const Matrix3x4 turn = rotationFromAngles(rotation);
        const float o = m.rain ? 1.0f : 3.0f;
        const float l = m.rain ? 20.0f : 3.0f;
        // An upright strip set diagonally across x and y: 40 units tall and narrow for rain, 6
        // units tall for a leaf.
        const Vec3 corners[4] = {{-o, -o, -l}, {o, o, -l}, {o, o, l}, {-o, -o, l}};
        const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        SpriteQuad quad;
        quad.texture = texture;
        quad.blend = 1;
        quad.samplerKind = clampedTexture ? 1 : 2;
        quad.alphaTest = clampedTexture;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const Vec3 p = position + rotate(turn, corners[k]);
            quad.vertices[k] = SpriteVertex{p.x, p.y, p.z, uvs[k][0], uvs[k][1], 0xFFFFFFFFu};
        }
        batch.add(quad);
    }
}

void AmbientCreatures::drawCreature(ModelRenderer& renderer, BodyRenderer& body, const World& world,
                                    const AmbientCreature& c, float positionAlpha, float animationBlend, float clockMs,
                                    bool smoothKeys, bool shadows, std::vector<Matrix3x4>& pose) const
{
    const float alpha = c.previousAlpha + (c.alpha - c.previousAlpha) * positionAlpha;
    // Nothing is drawn for a creature that is almost invisible, which spares the pose as well.
    if (alpha < 0.01f || c.model == nullptr)
    {
        return;
    }
    const Vec3 position = lerp(c.previousPosition, c.position, positionAlpha);
    // The difference is wrapped so that a turn from 350 to 10 blends through 360 over 20 degrees
    // and does not spin back through 340.
    const float heading = c.previousHeading + wrapAngle(c.heading - c.previousHeading) * positionAlpha;

    const Skeleton& skeleton = c.model->skeleton;
    // The caller's buffer is reused from creature to creature and holds at least one matrix, even
    // for a model without bones.
    pose.resize(std::max<std::size_t>(skeleton.boneCount(), 1));
    PoseOptions options;
    // The models face a quarter turn away from the axis that heading 0 moves along.
    options.angles = {0.0f, 0.0f, heading + 90.0f};
    options.smooth = smoothKeys;
    skeleton.evaluate(c.animation.frameAt(skeleton, animationBlend), options, pose);

    const Vec3 light = world.lightAt(position.x, position.y);
    const Vec3 tint = c.addedTint + (c.lit ? light : light * 0.1f);
    ModelDraw instance;
    instance.model = c.model;
    // The bones go to the renderer before the draw, which refers to them by this base.
    instance.paletteBase = renderer.addBonePalette(pose);
    instance.scale = c.scale;
    instance.position = position;
    instance.colour = {tint.x, tint.y, tint.z};
    ModelDrawOptions pass;
    pass.flags = DrawTextured;
    pass.alpha = alpha;
    pass.highlightMesh = c.glowMesh;
    pass.highlightBrightness = c.previousBrightness + (c.brightness - c.previousBrightness) * positionAlpha;
    body.draw(instance, pass, clockMs);

    if (shadows && c.castsShadow)
    {
        // Reuses the instance and pose of the body, with the ground height under the blended
        // position.
        body.drawLiftedShadow(instance, pose, world.heightAt(position.x, position.y));
    }
}

} // namespace zq

// Particle spawn rules, the per-type step and the sprites of a frame.
#include "world/Particles.hpp"

#include "graphics/Sprite.hpp"
#include "graphics/Texture.hpp"
#include "world/ParticleHelpers.hpp"
#include "world/ParticleTextures.hpp"
#include "world/RandomDraw.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace zq
{

namespace
{

// Creates, moves and draws short-lived sprites. spawn fills the common fields, lets the rule of
// the type change them, then copies the result into the previous values. tick saves the current
// state as the previous one, moves each particle by its turned velocity, runs the step of its type
// and finally removes what has run out, while draw blends the two states by alpha. Spawn rules
// draw random numbers from the caller's engine, steps from the container's own. The count here
// relies on SwellingFire being the last type.
constexpr std::int32_t kParticleTypeCount = static_cast<std::int32_t>(ParticleType::SwellingFire) + 1;

using particlehelpers::f;

Vec3 turned(const Vec3& angles, Vec3 v)
{
    return rotate(rotationFromAngles(angles), v);
}

using particlehelpers::grey;

using UvRect = std::array<float, 4>;

// Four cells side by side (fire and the dino flame).
UvRect stripCell(std::int32_t frame)
{
    // Frames past either end stick to the end cell. Frame 2 gives u from 0.5 to 0.75 over the full
    // height.
    const float c = f(std::clamp(frame, 0, 3));
    return {c / 4.0f, 0.0f, c / 4.0f + 0.25f, 1.0f};
}

// A 2 x 2 sheet (blood).
UvRect quarterCell(std::int32_t frame)
{
    // Cells run row by row: frame 3 is column 1 of row 1, so its rectangle starts at 0.5, 0.5.
    const int c = std::clamp(frame, 0, 3);
    const float u = f(c % 2) / 2.0f;
    const float v = f(c / 2) / 2.0f;
    return {u, v, u + 0.5f, v + 0.5f};
}

// A 4 x 4 sheet inset by half a percent so that neighbouring cells do not bleed in (explosion).
UvRect explosionCell(std::int32_t frame)
{
    // Frame 6 is column 2 of row 1, so its rectangle starts at 0.505, 0.255 and is 0.24 wide and
    // high.
    const int c = std::clamp(frame, 0, 15);
    const float u = f(c % 4) / 4.0f + 0.005f;
    const float v = f(c / 4) / 4.0f + 0.005f;
    return {u, v, u + 0.24f, v + 0.24f};
}

// Nine cells on the quarter grid of the drop sheet.
UvRect dropCell(std::int32_t frame)
{
    // Wraps instead of clamping, because a bubble's frame goes up on every tick and runs past 8.
    // The added 9 keeps a negative frame in range: -1 becomes 8.
    const int c = ((frame % 9) + 9) % 9;
    const float u = f(c % 3) / 4.0f + 0.005f;
    const float v = f(c / 3) / 4.0f + 0.005f;
    return {u, v, u + 0.24f, v + 0.24f};
}

// Types with an animated sheet pick a cell by frame. The others ignore the frame here, which is
// what lets a petal use that field as a flag.
UvRect cellOf(ParticleType type, std::int32_t frame)
{
    switch (type)
    {
    case ParticleType::Fire:
    case ParticleType::OtherFire:
    case ParticleType::FlameBurst:
        return stripCell(frame);
    case ParticleType::Blood:
        return quarterCell(frame);
    case ParticleType::Explosion:
        return explosionCell(frame);
    case ParticleType::Bubble:
        return dropCell(frame);
    // One picture on the whole sheet.
    case ParticleType::Smoke:
    case ParticleType::Spark:
    case ParticleType::Shine:
    case ParticleType::BrightSpark:
    case ParticleType::Thunder:
    case ParticleType::Flame:
    case ParticleType::Ring:
    case ParticleType::Lightning:
    case ParticleType::GroundSmoke:
    case ParticleType::Flare:
    case ParticleType::Petal:
    case ParticleType::SwellingFire:
        break;
    }
    return {0.0f, 0.0f, 1.0f, 1.0f};
}

// Types whose change of cell is spread over two sprites in draw. Blood has cells too but is left
// out, so it switches from one to the next at once.
bool crossFades(ParticleType type)
{
    return type == ParticleType::Fire || type == ParticleType::Explosion || type == ParticleType::OtherFire ||
           type == ParticleType::Bubble || type == ParticleType::FlameBurst;
}

using particlehelpers::nominal;

// Shared by fire and other fire. A subtype the switch does not list keeps the scale given by the
// caller.
void spawnFire(Particle& p, std::mt19937& engine)
{
    p.lifetime = 24;
    p.velocity.y = -0.1f * f(32 + randomBelow(engine, 16));
    switch (p.subtype)
    {
    case 0:
    case 5:
        p.scale = 0.01f * f(128 + randomBelow(engine, 64));
        break;
    case 7:
        // Replaces the speed set above with one around zero: a draw of 0 gives 1.6 and a draw of
        // 31 gives -1.5. The earlier draw is still spent, so dropping it would shift the numbers
        // that follow.
        p.velocity.y = -0.1f * f(randomBelow(engine, 32) - 16);
        p.scale = 0.008f * f(128 + randomBelow(engine, 64));
        break;
    case 1:
        p.scale = 0.01f * f(10 + randomBelow(engine, 4));
        break;
    default:
        break;
    }
    // Seen only for subtypes 5, 7 and 8; draw takes the sprite rotation of the other fires from
    // angles.x.
    p.rotation = f(randomBelow(engine, 360));
}

void spawnSmoke(Particle& p, float time, std::mt19937& engine)
{
    switch (p.subtype)
    {
    case 12:
        // The same colour that stepSmoke rebuilds from the remaining life with a factor of life /
        // 20, so the fade starts without a jump.
        p.light = {0.8f, 0.8f, 1.0f};
        p.lifetime = 20;
        p.scale = 1.25f;
        p.rotation = f(randomBelow(engine, 360));
        break;
    case 1:
    case 3:
    case 11:
        p.lifetime = p.subtype == 3 ? 10 : 50;
        if (p.subtype != 11)
        {
            p.scale = 0.01f * f(80 + randomBelow(engine, 32));
        }
        // Kept because the step of subtype 11 computes each tick's light from the spawn colour,
        // not from the light already dimmed.
        p.baseLight = p.light;
        if (p.subtype != 3)
        {
            p.position.x += f(randomBelow(engine, 64) - 32);
            p.position.y += f(randomBelow(engine, 64) - 32);
            p.position.z += f(32 + randomBelow(engine, 64));
        }
        p.angles = {f(randomBelow(engine, 90) - 45), 0.0f, f(randomBelow(engine, 360))};
        // tick turns this local speed by the random angles, so each puff leaves in its own
        // direction. The step then keeps 0.4 of it per tick: a speed of 40 moves 40, 16, 6.4 and
        // so on, about 67 units in all.
        p.velocity.y = -f(40 + randomBelow(engine, 8));
        break;
    case 2:
        p.lifetime = 50;
        p.scale = 0.01f * f(64 + randomBelow(engine, 64));
        p.rotation = f(randomBelow(engine, 360));
        // A draw of 0 gives a rise of 6. The step takes off 0.1 a tick, so after 50 ticks the puff
        // is still climbing, at about 1.
        p.rise = 0.1f * f(60 + randomBelow(engine, 32));
        break;
    default:
        p.lifetime = p.subtype == 13 ? 20 : 16;
        p.scale = 0.01f * f(48 + randomBelow(engine, 32));
        p.angles.x = f(randomBelow(engine, 360));
        // fmod of the truncated clock: no overflow whatever the clock's size.
        p.rotation = std::fmod(std::trunc(time), 360.0f);
        if (p.subtype == 13)
        {
            p.scale *= 1.05f;
            p.rise = 7.0f;
        }
        break;
    }
}

void spawnSpark(Particle& p, std::mt19937& engine)
{
    p.scale = 0.1f * f(4 + randomBelow(engine, 4));
    if (p.subtype == 0 || p.subtype == 2 || p.subtype == 3)
    {
        p.lifetime = 24 + randomBelow(engine, 16);
        p.angles.z = f(randomBelow(engine, 360));
        // The step adds rise to the height and then lowers it by 2. A rise of 10 climbs 10, 8, 6,
        // 4 and 2, or 30 units, before the spark falls.
        p.rise = f(6 + randomBelow(engine, 16));
        p.velocity = turned(p.angles, {0.0f, 0.1f * f(20 + randomBelow(engine, 20)), 0.0f});
        if (p.subtype == 2)
        {
            p.scale *= 2.0f;
            p.velocity = p.velocity * 3.0f;
        }
    }
    else
    {
        // These sparks get no speed or rise of their own, so with the defaults they just drop as
        // the step pulls rise below zero.
        p.lifetime = 8 + randomBelow(engine, 8);
    }
}

void spawnFlame(Particle& p, const Vec3& givenAngles, float time, std::mt19937& engine)
{
    if (p.subtype >= 1 && p.subtype <= 3)
    {
        p.lifetime = p.subtype == 1 ? 15 : 10;
        p.scale += 0.01f * f(32 + randomBelow(engine, 32));
        // The clock drives a slow pulse shared by all flames spawned at the same moment. The
        // factor k2 below runs from 0.4 to 1.0 with it.
        const float k = std::sin(0.002f * time);
        if (p.subtype == 1)
        {
            p.velocity.y = 0.15f * f(4 + randomBelow(engine, 4));
            return;
        }
        const float k2 = 0.3f * k + 0.7f;
        if (p.subtype == 2)
        {
            // For this subtype the red channel carries a length. With red 100 and a draw of 50, d
            // is 50: the flame starts 50 along the turned y axis and gets a speed of 50 / 15,
            // about 3.3. Red must be read here, because the light is overwritten with a real
            // colour below.
            const float red = p.light.x;
            const float d = 0.01f * f(randomBelow(engine, 80)) * red;
            p.position = p.position + turned(givenAngles, {0.0f, d, 0.0f});
            p.velocity.y = (red - d) / 15.0f;
        }
        p.light = {k2, 0.5f * k2, 0.5f * k2};
        return;
    }
    // Subtype 0 and any subtype above 3 or below 0 end up here. A draw of 0 gives a speed of 19.2
    // along the local z axis.
    p.lifetime = 20;
    p.velocity.z = 0.15f * f(128 + randomBelow(engine, 128));
    p.scale = 0.01f * f(64 + randomBelow(engine, 64));
}

// Runs after spawn has filled the common fields, so a rule may read the caller's light and scale
// as input. Whatever it leaves alone keeps the caller's value, or the default life of 2.
void spawnByType(Particle& p, const Vec3& givenAngles, float time, std::mt19937& engine, const Vec3& target)
{
    switch (p.type)
    {
    case ParticleType::Fire:
    case ParticleType::OtherFire:
        spawnFire(p, engine);
        break;
    case ParticleType::Smoke:
        spawnSmoke(p, time, engine);
        break;
    case ParticleType::Spark:
        spawnSpark(p, engine);
        break;
    case ParticleType::Shine:
        p.angles.x = 45.0f;
        p.lifetime = 18;
        break;
    case ParticleType::Blood:
        p.lifetime = 12;
        p.scale = 0.05f * f(8 + randomBelow(engine, 4));
        p.angles.x = f(randomBelow(engine, 360));
        {
            const float back = -f(8 + randomBelow(engine, 16));
            // Turned by the caller's angles, because angles.x of the particle has just been
            // replaced by a random one.
            p.velocity = turned(givenAngles, {0.0f, back, f(randomBelow(engine, 6) - 3)});
        }
        p.light = {0.1f, 0.0f, 0.0f};
        break;
    case ParticleType::Explosion:
    case ParticleType::Ring:
        p.lifetime = 20;
        break;
    case ParticleType::BrightSpark:
        if (p.subtype == 1)
        {
            p.angles.x = f(randomBelow(engine, 360));
            p.angles.y = f(randomBelow(engine, 360));
            p.angles.z = f(randomBelow(engine, 360));
            p.velocity = turned(p.angles, {0.0f, -50.0f, 0.0f});
            p.lifetime = 2;
        }
        else if (p.subtype == 2)
        {
            p.lifetime = 15;
            p.angles = {};
            // A tenth of the way per tick, with the angles cleared so that tick does not turn it
            // off the line. It reaches the target on the tenth tick and flies on past it until its
            // 15 ticks are over.
            p.velocity = (target - p.position) * 0.1f;
        }
        else
        {
            p.lifetime = p.subtype == 3 ? 5 : 2;
        }
        break;
    case ParticleType::Thunder:
        // Varies the caller's scale: a draw of 0 gives 0.6 of it and a draw of 4 leaves it as it
        // is.
        p.scale *= 0.1f * f(6 + randomBelow(engine, 8));
        p.rotation = f(randomBelow(engine, 360));
        p.lifetime = 2;
        break;
    case ParticleType::Flame:
        spawnFlame(p, givenAngles, time, engine);
        break;
    case ParticleType::Lightning:
        if (p.subtype == 0)
        {
            p.scale = 0.15f;
        }
        else if (p.subtype == 1)
        {
            // No step changes the scale of this subtype, so it stays zero and draw skips it. What
            // remains is the dynamic light it adds on each tick.
            p.scale = 0.0f;
            p.lifetime = 10;
        }
        else if (p.subtype == 2)
        {
            p.scale = 1.0f;
            p.lifetime = 20;
        }
        p.light = p.light + grey(0.5f);
        break;
    case ParticleType::GroundSmoke:
        p.lifetime = 32;
        p.scale = 0.01f * f(32 + randomBelow(engine, 32));
        p.position.x += f(randomBelow(engine, 16) - 8);
        p.position.y += f(randomBelow(engine, 16) - 8);
        if (p.subtype == 0)
        {
            p.velocity = turned(givenAngles, {0.0f, 3.0f, 0.0f});
        }
        else
        {
            p.angles.z = f(randomBelow(engine, 360));
            p.velocity = turned(p.angles, {0.0f, 15.0f, 0.0f});
        }
        // Drawn after the velocity has been worked out. Set earlier, it would tilt the speed of
        // the subtypes that turn it by the particle's own angles.
        p.angles.x = f(randomBelow(engine, 360));
        break;
    case ParticleType::Flare:
        p.lifetime = 60;
        p.rise = 1.0f + 0.04f * f(randomBelow(engine, 100));
        // Shifts the starting angle on the circle, so flares spawned together do not move as one.
        p.phase = f(randomBelow(engine, 300) - 150);
        p.angles = {};
        p.scale += 0.01f * f(randomBelow(engine, 6));
        p.origin = p.position;
        p.rotation = f(randomBelow(engine, 360));
        break;
    case ParticleType::Petal:
        p.light = grey(1.0f);
        p.lifetime = 15 + randomBelow(engine, 10);
        p.scale = 0.03f * f(4 + randomBelow(engine, 8));
        p.velocity.x = 0.1f * f(randomBelow(engine, 32) - 16);
        p.velocity.y = 0.1f * f(randomBelow(engine, 32) - 16);
        // Starts downward for draws of 0 to 31, from -3.2 to -0.1. The step then adds a change
        // centred near zero on each tick.
        p.velocity.z = 0.1f * f(randomBelow(engine, 32) - 32);
        break;
    case ParticleType::Bubble:
        p.light = grey(1.0f);
        p.lifetime = 30 + randomBelow(engine, 10);
        p.scale = 0.03f * f(4 + randomBelow(engine, 6));
        break;
    case ParticleType::FlameBurst:
        p.lifetime = 12;
        break;
    case ParticleType::SwellingFire:
        p.lifetime = 12;
        p.velocity.y = -0.3f * f(32 + randomBelow(engine, 8));
        p.scale = 0.8f;
        p.rotation = f(randomBelow(engine, 360));
        break;
    }
}

// Lifts and animates both kinds of fire; the subtype decides between shrinking and growing. Those
// not listed grow faster each tick, as the growth itself is the rising value.
void stepFire(Particle& p)
{
    p.rise += 0.004f;
    switch (p.subtype)
    {
    case 0:
    case 7:
        p.scale -= 0.04f;
        break;
    case 5:
        p.rotation += 5.0f;
        p.scale -= 0.04f;
        break;
    case 8:
        p.rotation += 5.0f;
        p.scale *= 0.95f;
        break;
    case 10:
        p.scale *= 0.95f;
        break;
    default:
        p.scale += p.rise;
        p.velocity = p.velocity * 0.98f;
        break;
    }
    // Rise gains 0.004 a tick, so the lift is 0.04 units on the first tick and about 12 in all
    // over 24 ticks.
    p.position.z += 10.0f * p.rise;
    // Six ticks per cell: with 23 ticks left the frame is 0, with 17 it is 1, with 11 it is 2 and
    // with 5 it is 3.
    p.frame = (23 - p.lifetime) / 6;
}

// Light is computed anew from the remaining life on every tick, so apart from subtype 11 the
// colour given at spawn lasts only until the first step.
void stepSmoke(Particle& p)
{
    const float life = f(p.lifetime);
    switch (p.subtype)
    {
    case 12:
    {
        const float k = life / 20.0f;
        p.light = {0.8f * k, 0.8f * k, k};
        p.scale += 0.025f;
        break;
    }
    case 1:
    {
        const float k = 0.02f * life;
        p.light = {0.5f * k, k, 0.8f * k};
        p.velocity = p.velocity * 0.4f;
        p.scale += 0.05f;
        break;
    }
    case 3:
    {
        const float k = 0.125f * life;
        p.light = {0.8f * k, 0.8f * k, k};
        p.velocity = p.velocity * 0.4f;
        p.scale += 0.1f;
        break;
    }
    case 11:
        // Linear fade of the saved colour: 0.98 of it with 49 ticks left and half of it with 25.
        // Multiplying the current light instead would darken it much faster.
        p.light = p.baseLight * (0.02f * life);
        p.position.z -= 1.0f;
        p.velocity = p.velocity * 0.4f;
        p.scale += 0.05f;
        break;
    case 2:
        p.light = grey(0.02f * life);
        p.rise -= 0.1f;
        p.position.z += p.rise;
        // Sideways drift tied to the climb, one unit for every five of height.
        p.position.x -= 0.2f * p.rise;
        p.scale -= 0.01f;
        break;
    case 13:
        p.light = grey(0.1f * life);
        p.rise += 0.2f;
        p.position.z += p.rise;
        p.scale += 0.055f;
        break;
    case 4:
    {
        const float k = 0.125f * life;
        p.light = {0.471f * k, 0.395f * k, 0.314f * k};
        p.rise += 0.2f;
        p.position.z += p.rise;
        p.scale += 0.05f;
        break;
    }
    default:
        // Starts above full brightness, 1.875 with 15 ticks left, and falls below 1 once fewer
        // than 8 remain.
        p.light = grey(0.125f * life);
        p.rise += 0.2f;
        p.position.z += p.rise;
        p.scale += 0.05f;
        break;
    }
}

void stepFlare(Particle& p, const Particles::OwnerAction& ownerAction)
{
    if (p.subtype == 0)
    {
        // Life drops by one a tick, so the angle moves back by 0.1 radian and the flare circles
        // its origin at a distance of 40. Its 60 ticks make a little less than one full turn.
        const float t = 0.1f * (f(p.lifetime) + p.phase);
        p.position.x = p.origin.x + 40.0f * std::sin(t);
        p.position.y = p.origin.y - 40.0f * std::cos(t);
        p.position.z += p.rise;
        p.scale -= 0.002f;
    }
    if (p.lifetime <= 20)
    {
        // Divides by about 1.1 on each of the last 20 ticks, which leaves roughly 0.15 of the
        // light at the end.
        p.light = p.light * 0.9090909f;
    }
    // An empty function must not be called, hence the test of ownerAction itself. A flare without
    // an owner, or whose owner reports no action, goes on circling.
    if (p.subtype == 0 && p.owner != Particles::kNoOwner && ownerAction)
    {
        const std::optional<std::int32_t> action = ownerAction(p.owner);
        if (action && ((*action >= 13 && *action <= 33) || (*action >= 56 && *action <= 60)))
        {
            // Subtype 1 stops both the circling and these questions about the owner. Cutting the
            // life to 20 starts the fade on the next tick, and min keeps a flare that is already
            // nearer its end from living longer.
            p.subtype = 1;
            p.lifetime = std::min(p.lifetime, 20);
            p.velocity = {};
        }
    }
}

} // namespace

Particle* Particles::spawn(ParticleType type, const Vec3& position, const Vec3& angles, const Vec3& light,
                           std::int32_t subtype, float scale, float time, std::mt19937& engine, const Vec3& target)
{
    // A number past the types (a cast one) spawns nothing, as a full container does.
    const auto number = static_cast<std::int32_t>(type);
    if (mParticles.size() >= kCapacity || number < 0 || number >= kParticleTypeCount)
    {
        return nullptr;
    }
    // The whole room at the first spawn, so that a busier moment later never grows the list in a frame.
    mParticles.reserve(kCapacity);
    Particle p;
    p.type = type;
    p.subtype = subtype;
    p.position = position;
    p.angles = angles;
    p.light = light;
    p.scale = scale;
    // The life of particles whose rule sets none, such as lightning of subtype 0.
    p.lifetime = 2;
    spawnByType(p, angles, time, engine, target);
    // Copied only after the rule has run, since rules may shift, recolour or resize the particle.
    // With previous and current equal, the first frames show it in place instead of sliding in
    // from older values.
    p.previousPosition = p.position;
    p.previousLight = p.light;
    p.previousScale = p.scale;
    p.previousRotation = p.rotation;
    p.previousAngleX = p.angles.x;
    p.previousFrame = 0;
    mParticles.push_back(p);
    return &mParticles.back();
}

Particle* Particles::spawnGlowPuff(const Vec3& position, std::mt19937& engine)
{
    // The clock and target are passed as zero because subtype 12 reads neither. Null from a full
    // container is passed on.
    return spawn(ParticleType::Smoke, position, Vec3{}, Vec3{0.8f, 0.8f, 1.0f}, 12, 1.25f, 0.0f, engine, Vec3{});
}

void Particles::tick(const HeightAt& heightAt, const AddLight& addLight, const OwnerAction& ownerAction)
{
    for (Particle& p : mParticles)
    {
        // Lowered before the step, so the rules see the ticks still left: a particle spawned with
        // 20 is stepped with 19 first and with 0 last, then removed.
        p.lifetime -= 1;
        // Saved before anything moves. Saving after the move or the step would leave draw with two
        // equal states and jerky motion.
        p.previousPosition = p.position;
        p.previousLight = p.light;
        p.previousScale = p.scale;
        p.previousRotation = p.rotation;
        p.previousAngleX = p.angles.x;
        p.previousFrame = p.frame;
        // Spares particles at rest the cost of building a rotation; a zero velocity would not move
        // them anyway.
        if (p.velocity != Vec3{})
        {
            p.position = p.position + turned(p.angles, p.velocity);
        }
        step(p, heightAt, addLight, ownerAction);
    }
    // Removal waits for the end of the loop, as erasing inside it would invalidate the iteration.
    // The test is not for exactly zero because a bouncing spark loses 4 extra ticks and can go
    // below it.
    std::erase_if(mParticles, [](const Particle& p) { return p.lifetime <= 0; });
}

// Called by tick after the move, with the life already lowered. Random numbers come from mEngine,
// so the order of the particles affects what each one draws.
void Particles::step(Particle& p, const HeightAt& heightAt, const AddLight& addLight, const OwnerAction& ownerAction)
{
    const float life = f(p.lifetime);
    switch (p.type)
    {
    case ParticleType::Fire:
    case ParticleType::OtherFire:
        stepFire(p);
        break;
    case ParticleType::Smoke:
        stepSmoke(p);
        break;
    case ParticleType::Spark:
    {
        p.light = grey(life / 16.0f);
        p.position.z += p.rise;
        p.rise -= 2.0f;
        const float ground = heightAt(p.position.x, p.position.y);
        // A spark under the ground is put back on it, loses 4 ticks of life and bounces with 0.6
        // of its speed: a rise of -10 becomes 6.
        if (ground > p.position.z)
        {
            p.lifetime -= 4;
            p.position.z = ground;
            p.rise *= -0.6f;
        }
        // Adds the stored velocity as it is, on top of the turned move that tick made before this
        // step.
        p.position = p.position + p.velocity;
        break;
    }
    case ParticleType::Shine:
        // The angle is about ten degrees for each tick left, so 18 ticks follow half a sine wave:
        // 0.17 with 17 left, 1 with 9 and 0.17 again with 1. The scale given at spawn plays no
        // part.
        p.scale = std::sin(0.17453f * life);
        if (p.subtype == 1)
        {
            p.scale *= 0.75f;
            p.rotation -= 12.0f;
        }
        else if (p.subtype == 2)
        {
            p.scale *= 0.4f;
        }
        else if (p.subtype == 3)
        {
            p.scale *= 0.42f;
        }
        break;
    case ParticleType::Blood:
        p.velocity = p.velocity * 0.95f;
        p.position = p.position + p.velocity;
        p.frame = (12 - p.lifetime) / 3;
        break;
    case ParticleType::Explosion:
        // Two ticks per cell, so a life of 20 shows cells 0 to 9 of the sheet's sixteen.
        p.frame = (20 - p.lifetime) / 2;
        if (p.subtype != 1)
        {
            const float k = 0.05f * life;
            addLight(p.position, Vec3{0.5f * k, 0.3f * k, 0.1f * k}, 4);
        }
        break;
    case ParticleType::BrightSpark:
        if (p.subtype == 2)
        {
            p.light = grey(0.2f * life);
            p.scale += 0.05f;
        }
        else if (p.subtype == 3)
        {
            p.scale *= 0.8f;
        }
        else
        {
            p.scale -= p.subtype == 1 ? 2.0f : 0.5f;
            if (p.scale < 0.2f)
            {
                // Ends the spark within this same tick, so draw never meets the tiny or negative
                // scale.
                p.lifetime = 0;
            }
        }
        break;
    case ParticleType::Thunder:
        p.rotation += 20.0f;
        break;
    case ParticleType::Flame:
        if (p.subtype != 0)
        {
            if (p.subtype == 1 && p.lifetime == 10)
            {
                p.velocity.y += 6.4f;
                p.scale -= 0.15f;
            }
            p.rotation = f(randomBelow(mEngine, 360));
            // Both values are set alike, so that no blend can show a spin between two unrelated
            // random angles.
            p.previousRotation = p.rotation;
            if (p.subtype != 3)
            {
                p.light = p.light - grey(0.05f);
            }
        }
        break;
    case ParticleType::Ring:
        // Ten degrees of sine per tick left, around a base of 2: about 1.48 with 19 left, the peak
        // of 5 with 9, and 2.52 with 1.
        p.scale = 3.0f * std::sin(life * 10.0f * 0.017453292f) + 2.0f;
        p.light = grey(0.2f * life);
        break;
    case ParticleType::Lightning:
    {
        const float k = 0.1f * life;
        const Vec3 colour{0.5f * k, k, 0.8f * k};
        addLight(p.position, colour, 3);
        if (p.subtype == 2)
        {
            p.scale += 0.1f;
            p.light = colour;
        }
        break;
    }
    case ParticleType::GroundSmoke:
        p.light = grey(life / 32.0f);
        p.scale += 0.08f;
        p.position = p.position + p.velocity;
        p.velocity = p.velocity * 0.9f;
        // Comes after the move and the growth, so the height belongs to the new place and size. A
        // scale of 0.5 puts the centre 16 above the ground, and any height change made earlier in
        // the tick is dropped.
        p.position.z = heightAt(p.position.x, p.position.y) + 32.0f * p.scale;
        break;
    case ParticleType::Flare:
        stepFlare(p, ownerAction);
        break;
    case ParticleType::Petal:
        // Frame 0 means still falling. On touching the ground the flag goes to 1 and the velocity
        // to zero, so neither this block nor tick moves the petal again.
        if (p.frame == 0)
        {
            p.velocity.x += 0.1f * f(randomBelow(mEngine, 32) - 16);
            p.velocity.y += 0.1f * f(randomBelow(mEngine, 32) - 16);
            p.velocity.z += 0.1f * f(randomBelow(mEngine, 32) - 16);
            p.position = p.position + p.velocity;
            const float ground = heightAt(p.position.x, p.position.y);
            if (ground > p.position.z)
            {
                p.position.z = ground;
                p.frame = 1;
                p.velocity = {};
            }
        }
        p.rotation += f(randomBelow(mEngine, 16));
        break;
    case ParticleType::Bubble:
    {
        p.frame += 1;
        // Ties the wobble to the size: a scale of 0.2 gives 0.5, so a height draw of 10 lifts the
        // bubble by 10 units.
        const float s = 2.5f * p.scale;
        p.position.x += f(randomBelow(mEngine, 20) - 10) * s;
        p.position.y += f(randomBelow(mEngine, 20) - 10) * s;
        p.position.z += f(randomBelow(mEngine, 20) + 10) * s;
        break;
    }
    case ParticleType::FlameBurst:
        p.frame = (12 - p.lifetime) / 3;
        break;
    case ParticleType::SwellingFire:
        p.rise += 0.02f;
        p.velocity = p.velocity * 1.05f;
        // Growth speeds up as rise gains 0.02 a tick: the scale goes from 0.8 to about 2.12 after
        // eleven ticks.
        p.scale += p.rise;
        p.position.z += 20.0f * p.rise;
        p.light = grey(0.2f * life);
        break;
    }
}

void Particles::draw(const ParticleTextures& textures, float alpha, std::vector<Sprite>& out) const
{
    const float a = alpha;
    for (const Particle& p : mParticles)
    {
        if (p.type == ParticleType::Flare && p.lifetime == 60)
        {
            continue; // not stepped yet: it would show at its centre before the spiral places it
        }
        const Texture* texture = textures.forParticle(p.type, p.subtype);
        if (texture == nullptr)
        {
            continue;
        }
        const float s = p.previousScale + (p.scale - p.previousScale) * a;
        const bool strip =
            p.type == ParticleType::Fire || p.type == ParticleType::OtherFire || p.type == ParticleType::FlameBurst;
        // A strip holds four cells side by side, so a nominal width of 256 gives a sprite 64 wide.
        // The other sheets are cut alike in both directions and need no correction to keep their
        // shape.
        const float width = nominal(texture->width, texture->scale) * (strip ? 0.25f : 1.0f);
        const float size = width * s;
        const float stretch = nominal(texture->height, texture->scale) * s;
        // Written as a negated test so that a size that is not a number is skipped together with
        // zero and negative ones.
        if (!(size > 0.0f && stretch > 0.0f))
        {
            continue;
        }
        // A plain blend is enough, because the steps let rotation run past 360 instead of folding
        // it: 350 to 370 turns forward by 20.
        const float interpolatedRotation = p.previousRotation + (p.rotation - p.previousRotation) * a;
        const float angleRotation = lerpDegrees(p.previousAngleX, p.angles.x, a);

        Sprite sprite;
        sprite.texture = texture;
        sprite.position = lerp(p.previousPosition, p.position, a);
        sprite.size = size;
        sprite.stretch = stretch;
        sprite.blend = 2;
        sprite.rotation = interpolatedRotation;
        switch (p.type)
        {
        case ParticleType::Fire:
        case ParticleType::OtherFire:
            if (p.subtype != 5 && p.subtype != 7 && p.subtype != 8)
            {
                sprite.rotation = angleRotation;
            }
            break;
        case ParticleType::Smoke:
            sprite.blend = p.subtype == 2 ? 3 : 2;
            break;
        case ParticleType::Blood:
            sprite.blend = 1;
            sprite.rotation = 0.0f;
            sprite.fullAlpha = true;
            break;
        case ParticleType::Explosion:
        case ParticleType::Bubble:
            sprite.rotation = 0.0f;
            break;
        case ParticleType::Flame:
            sprite.rotation = p.subtype == 0 ? 0.0f : p.rotation;
            break;
        case ParticleType::GroundSmoke:
        case ParticleType::Petal:
            sprite.blend = 1;
            break;
        case ParticleType::FlameBurst:
            sprite.rotation = angleRotation;
            break;
        // The plain sprite as set above.
        case ParticleType::Spark:
        case ParticleType::Shine:
        case ParticleType::BrightSpark:
        case ParticleType::Thunder:
        case ParticleType::Ring:
        case ParticleType::Lightning:
        case ParticleType::Flare:
        case ParticleType::SwellingFire:
            break;
        }
        const Vec3 colour = lerp(p.previousLight, p.light, a);
        // Reuses the one sprite, changing only cell and colour; push_back stores a copy, so a
        // second call does not alter the first. The weight dims the colour.
        const auto put = [&](std::int32_t frame, float weight)
        {
            sprite.uvRect = cellOf(p.type, frame);
            sprite.r = colour.x * weight;
            sprite.g = colour.y * weight;
            sprite.b = colour.z * weight;
            out.push_back(sprite);
        };
        if (crossFades(p.type) && p.previousFrame != p.frame)
        {
            // The weights add up to 1: at alpha 0.25 the old cell gets 0.75 and the new one 0.25.
            put(p.previousFrame, 1.0f - a);
            put(p.frame, a);
        }
        else
        {
            put(p.frame, 1.0f);
        }
    }
}

} // namespace zq

// Particle pictures: fetched once per owning scene, in slot order.
#include "world/ParticleTextures.hpp"

#include "graphics/TextureCache.hpp"
#include "world/ParticleKinds.hpp"

#include <algorithm>

namespace zq
{

// Ties each particle type to its picture. The path list fixes the slot order, the constructor
// fills the slots from the cache in that order, and forParticle turns a type and subtype into a
// slot number. List and switch share that order, so moving a path also changes which type draws
// it.
const std::array<const char*, ParticleTextures::kSlotCount>& ParticleTextures::paths()
{
    static const std::array<const char*, kSlotCount> list{
        "Effect/Fire01.jpg",  "Effect/smoke01.jpg",     "Effect/Spark02.jpg", "Effect/Shiny01.jpg",
        "Effect/blood.tga",   "Effect/Explotion01.jpg", "Effect/Spark03.jpg", "Effect/Thunder01.jpg",
        "Effect/Flame01.jpg", "Effect/ring.jpg",        "Effect/Fire03.jpg",  "Effect/lightning2.jpg",
        "Effect/smoke02.tga", "Effect/Flare.jpg",       "Skill/flower1.tga",  "Skill/flower2.tga",
        "Skill/flower3.tga",  "Object8/drop01.jpg",     "Effect/DinoE.jpg",   "Effect/Fire02.jpg"};
    return list;
}

ParticleTextures::ParticleTextures(TextureCache& cache)
{
    for (std::size_t i = 0; i < kSlotCount; ++i)
    {
        mSlots[i] = cache.get(paths()[i], true);
    }
}

const Texture* ParticleTextures::forParticle(ParticleType type, int subtype) const
{
    switch (type)
    {
    // The first fourteen types draw with the slot of their own number.
    case ParticleType::Fire:
    case ParticleType::Smoke:
    case ParticleType::Spark:
    case ParticleType::Shine:
    case ParticleType::Blood:
    case ParticleType::Explosion:
    case ParticleType::BrightSpark:
    case ParticleType::Thunder:
    case ParticleType::Flame:
    case ParticleType::Ring:
    case ParticleType::OtherFire:
    case ParticleType::Lightning:
    case ParticleType::GroundSmoke:
    case ParticleType::Flare:
        return mSlots[static_cast<std::size_t>(type)];
    case ParticleType::Petal:
        // Petals use slots 14 to 16, one flower each. The clamp keeps every subtype inside them:
        // -1 gives slot 14 and 7 gives slot 16.
        return mSlots[static_cast<std::size_t>(14 + std::clamp(subtype, 0, 2))];
    case ParticleType::Bubble:
        return mSlots[17];
    case ParticleType::FlameBurst:
        return mSlots[18];
    case ParticleType::SwellingFire:
        return mSlots[19];
    }
    // Reached only by a value that matches no case, since each case returns. Particles::draw skips
    // a particle whose texture is null.
    return nullptr;
}

} // namespace zq

// Loads the pictures of the monsters' glow sprites, trails and ground circles.
#include "world/MonsterEffectTextures.hpp"

#include "graphics/TextureCache.hpp"

namespace zq
{

MonsterEffectTextures::MonsterEffectTextures(TextureCache& cache)
{
    static constexpr std::array<const char*, kCount> kPaths = {
        "Effect/bab2.jpg",    "Effect/Shiny02.jpg", "Monster/iui03.jpg",        "Monster/bv01_2.jpg",
        "Monster/bv02_2.jpg", "Effect/eye01.jpg",   "Effect/flare01.jpg",       "Effect/lightning2.jpg",
        "Effect/Spark02.jpg", "Effect/Shiny03.jpg", "Effect/Magic_Ground2.jpg", "Effect/JointLaser01.jpg",
    };
    for (std::size_t i = 0; i < kCount; ++i)
    {
        textures[i] = cache.get(kPaths[i], true);
    }
}

} // namespace zq

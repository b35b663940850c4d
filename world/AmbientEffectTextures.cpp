// Ambient-effect pictures: fetched once per owning scene.
#include "world/AmbientEffectTextures.hpp"

#include "graphics/TextureCache.hpp"

namespace zq
{

// Turns an effect type number into a picture: the constructor asks the cache for each path in list
// order, so a path's place in the list is the type that later finds it.
const std::array<const char*, AmbientEffectTextures::kTypeCount>& AmbientEffectTextures::paths()
{
    static const std::array<const char*, kTypeCount> list{
        "World10/rain03.tga", "World1/rain02.tga",  "Effect/fi01.jpg",  "Effect/fi02.tga",
        "Effect/clouds.jpg",  "Effect/smoke01.jpg", "Effect/Flare.jpg", "Effect/flare01.jpg"};
    return list;
}

AmbientEffectTextures::AmbientEffectTextures(TextureCache& cache)
{
    for (std::size_t i = 0; i < kTypeCount; ++i)
    {
        mByType[i] = cache.get(paths()[i], true);
    }
}

const Texture* AmbientEffectTextures::forType(int type) const
{
    // Tested before the cast below, which would turn a negative type into a huge index.
    if (type < 0 || type >= static_cast<int>(kTypeCount))
    {
        return nullptr;
    }
    return mByType[static_cast<std::size_t>(type)];
}

} // namespace zq

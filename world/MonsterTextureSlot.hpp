// The lookup of one of the monsters' effect pictures by its slot. Its name is a common one, hence its own
// namespace; included by the sources of world/ only.
#pragma once

#include "world/MonsterDraw.hpp"
#include "world/MonsterEffectTextures.hpp"

namespace zq::monstertextures
{

inline const Texture* slot(const MonsterEffectTextures& textures, MonsterEffectTexture which)
{
    return textures.textures[which];
}

} // namespace zq::monstertextures

// The least stand-ins of effect containers whose classes are not built yet: the scene holds them under their
// final names, and each is replaced by the real class when it lands.
#pragma once

namespace zq
{

/// Damage numbers over characters: nothing to tick or draw until the real container exists.
class DamageNumbers
{
public:
    void tick() {}
    void clear() {}
};

/// Fireworks of the town events.
class Fireworks
{
public:
    void clear() {}
};

/// Skull and flame markers over characters.
class StatusMarkers
{
public:
    void clear() {}
};

} // namespace zq

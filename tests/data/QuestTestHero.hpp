// A quest hero over a small fake bag, for the quest tests.
#pragma once

#include "data/QuestHero.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zq::test
{

struct BagItem
{
    int type = 0;
    int level = 0;
};

/// A hero whose queries count the given bag items; `withQueries` false leaves both queries empty.
inline QuestHero heroWithBag(int level, std::int64_t money, std::vector<BagItem> bag, bool withQueries = true)
{
    QuestHero hero;
    hero.level = level;
    hero.money = money;
    if (!withQueries)
    {
        return hero;
    }
    hero.itemsAtLevel = [bag](int type, int itemLevel)
    {
        return static_cast<int>(std::count_if(
            bag.begin(), bag.end(), [&](const BagItem& b) { return b.type == type && b.level == itemLevel; }));
    };
    hero.missingItems = [bag](int type, int wanted)
    {
        const auto found =
            static_cast<int>(std::count_if(bag.begin(), bag.end(), [&](const BagItem& b) { return b.type == type; }));
        return std::max(0, wanted - found);
    };
    return hero;
}

} // namespace zq::test

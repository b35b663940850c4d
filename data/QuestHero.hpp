// What the quest rules may ask about the hero; the world scene builds one for each quest call.
#pragma once

#include <cstdint>
#include <functional>

namespace zq
{

/// The hero as the quest code sees it. Either query may be empty, which the rules treat as "cannot ask".
struct QuestHero
{
    int level = 0;
    std::int64_t money = 0;
    /// (item type, wanted count) -> how many of the wanted count the bag lacks (0 when enough are there).
    std::function<int(int itemType, int wantedCount)> missingItems;
    /// (item type, item level) -> the number of bag items of that type at exactly that level.
    std::function<int(int itemType, int itemLevel)> itemsAtLevel;
};

} // namespace zq

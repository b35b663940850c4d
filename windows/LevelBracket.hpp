// The bracket a character's level falls in, as the trade window shows the partner's level.
#pragma once

#include "data/ItemRules.hpp"

namespace zq
{

/// The bracket's lower bound as shown (10 for the lowest bracket) and its colour.
struct TradeLevelBracket
{
    int threshold = 0;
    Rgb color;

    friend bool operator==(const TradeLevelBracket&, const TradeLevelBracket&) = default;
};

/// 300 and above, 200, 100, 50 and below 50.
TradeLevelBracket levelBracket(int level);

} // namespace zq

// Level brackets.
#include "windows/LevelBracket.hpp"

namespace zq
{

// Tests lower bounds from the highest down, so 250 fails 300 and gets 200; below 50, even
// negative, gives 10.
TradeLevelBracket levelBracket(int level)
{
    if (level >= 300)
    {
        return {300, {255, 153, 255}};
    }
    if (level >= 200)
    {
        return {200, {210, 230, 255}};
    }
    if (level >= 100)
    {
        return {100, {0, 201, 24}};
    }
    if (level >= 50)
    {
        return {50, {255, 150, 0}};
    }
    return {10, {255, 0, 0}};
}

} // namespace zq

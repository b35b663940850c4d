// Which mix the chaos mix box holds, and the small questions the mix window asks about a mix kind.
#pragma once

#include "data/ItemDefinitions.hpp"
#include "data/ItemGrid.hpp"
#include "data/ItemPrices.hpp"

#include <cstdint>

namespace zq
{

/// The mix the box's contents make.
struct ChaosMixRecognition
{
    int kind = 0;      ///< 0 none; 1..8 and 11 a mix; -2 and -8 a mix of kind 2 or 8 whose key items' levels differ
    int extra = 0;     ///< kinds 2 and 8: the key items' common level + 1
    int chance = 0;    ///< kind 7: the success chance in percent, at most 90
    bool luck = false; ///< the last item that raises the risk carries the luck option
    int width = 1;     ///< the widest item's width in cells
    int height = 1;    ///< the tallest item's height in cells

    friend bool operator==(const ChaosMixRecognition&, const ChaosMixRecognition&) = default;
};

/// Recognises the mix of the box; prices are buying prices at `prices`.
ChaosMixRecognition recogniseChaosMix(const ItemGrid32& box, const ItemDefinitions& items, const ItemPrices& prices,
                                      const ClientInfo* info);
/// The kind the window offers in its mode: mode 0 all but kind 1, any other mode kind 1 only.
int chaosMixForMode(int kind, int mode);
/// True for the kinds the server can mix: 1..8 and 11.
bool isMixableKind(int kind);
/// The game text naming the kind.
int chaosMixText(int kind);
/// The bag area the mix result needs.
ItemSize chaosMixResultSize(const ChaosMixRecognition& recognition);

} // namespace zq

// Map objects the hero can rest on: the fixed table, the current map's list and the hover test over it.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zq
{

/// A rest row's kind (0..2) and whether the hero turns to the object's angle.
struct RestSpotKind
{
    int kind = 0;
    bool turns = false;

    friend bool operator==(const RestSpotKind&, const RestSpotKind&) = default;
};

/// What the interaction code needs of one listed spot; all zero for an index outside the list.
struct RestSpotInfo
{
    int objectType = 0;
    std::int32_t angle = 0;
    int cellX = 0;
    int cellY = 0;

    friend bool operator==(const RestSpotInfo&, const RestSpotInfo&) = default;
};

/// The rest spots among the current map's objects.
struct RestSpots
{
    static constexpr std::size_t kMaxEntries = 200;

    struct Entry
    {
        std::int64_t objectIndex = 0;
        int objectType = 0;
        Vec3 position; ///< world units
        std::int32_t angle = 0;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    int mapNumber = 0;
    std::vector<Entry> entries;
    std::optional<std::size_t> hovered;

    /// Starts the list of a map: no entries, nothing hovered.
    void reset(int map);
    /// Lists the object when its type is a rest spot of this map and the list is not full.
    void add(std::int64_t objectIndex, int objectType, Vec3 position, std::int32_t angle);
    /// Highlights the visible spots weakly, then finds the first visible one the ray hits and highlights it
    /// strongly; the result is also kept in `hovered`.
    std::optional<std::size_t> updateHover(Vec3 origin, Vec3 direction,
                                           const std::function<bool(std::int64_t)>& visible,
                                           const std::function<void(std::int64_t, float)>& highlight);
    /// The object type of the hovered spot, or -1.
    int hoveredType() const;
    /// Type, angle and map cell of a listed spot.
    RestSpotInfo at(std::size_t index) const;
};

/// True when the object type of the map is a rest spot.
bool isRestSpot(int mapNumber, int objectType);
/// True for the spots drawn with the second rest icon.
bool isAltRestSpot(int mapNumber, int objectType);
/// The first table row of the map and object type.
std::optional<RestSpotKind> findRestSpot(int mapNumber, int objectType);
/// The body action of a rest kind; `flag` is set for heroes of class 2.
int restAction(int kind, bool flag);
/// The action number the server is told for a rest kind: 108, 109 or 110.
int restServerAction(int kind);
/// True for the body actions of resting (133..140).
bool isRestAction(int action);
/// True for the resting poses 133, 135, 139 and 140.
bool isRestingPose(int action);
/// True when the two cells are the same or touch (also diagonally).
bool isAdjacentCell(int x1, int y1, int x2, int y2);

} // namespace zq

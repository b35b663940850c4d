// The rest-spot table, the per-map list with its cap, the ray test and the rest actions.
#include "data/RestSpots.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zq
{

namespace
{

// Decides which map objects are rest spots, keeps those of the current map and finds the one under
// a ray. A fixed table keyed by map and object type drives it: listing an object, the height of
// its hit box and its rest kind all come from there. The list must be reset to a map before
// objects are added, because the stored map number filters them. The hover test then records an
// index into the list, which the type query reads back. The free functions at the end turn a rest
// kind into action numbers and classify those.
struct RestRow
{
    int map;
    int objectType;
    int kind;
    bool turns;
    bool tall;
};

// Each map and type pair occurs once, so row order does not matter. Kind and height are separate:
// the row for map 7 has kind 1 but is not tall.
constexpr RestRow kRows[] = {
    {0, 6, 0, false, false},  {0, 133, 1, true, true},  {0, 145, 0, true, false}, {0, 146, 0, false, false},
    {1, 59, 0, false, false}, {1, 60, 1, true, true},   {2, 22, 0, true, false},  {2, 25, 0, true, false},
    {2, 40, 0, true, false},  {2, 45, 0, false, false}, {2, 55, 0, true, false},  {2, 73, 0, false, false},
    {2, 91, 1, true, true},   {3, 8, 0, false, false},  {3, 38, 2, true, false},  {7, 39, 1, true, false},
    {8, 78, 0, false, false},
};
static_assert(std::size(kRows) == 17);

const RestRow* findRow(int map, int objectType)
{
    for (const RestRow& row : kRows)
    {
        if (row.map == map && row.objectType == objectType)
        {
            return &row;
        }
    }
    return nullptr;
}

constexpr float kHalfWidth = 40.0f;
constexpr float kFar = 1e30f;
constexpr float kParallel = 0.000001f;

// Narrows [near, far] to where the ray is inside one slab; false when that leaves nothing.
bool clipSlab(float origin, float direction, float low, float high, float& near, float& far)
{
    // A ray parallel to the slab cannot be divided by its direction. It is inside either
    // everywhere or nowhere, so the interval stays as it is.
    if (std::fabs(direction) < kParallel)
    {
        return origin >= low && origin <= high;
    }
    float enter = (low - origin) / direction;
    float leave = (high - origin) / direction;
    // A negative direction meets the high side first: origin 100, direction -1 and slab -40..40
    // give 140 and 60, swapped to 60..140.
    if (enter > leave)
    {
        std::swap(enter, leave);
    }
    near = std::max(near, enter);
    far = std::min(far, leave);
    return near <= far;
}

} // namespace

void RestSpots::reset(int map)
{
    mapNumber = map;
    entries.clear();
    hovered.reset();
}

void RestSpots::add(std::int64_t objectIndex, int objectType, Vec3 position, std::int32_t angle)
{
    // Objects past the 200th are dropped silently. List order also matters later, as it decides
    // which of two hit spots is hovered.
    if (entries.size() < kMaxEntries && isRestSpot(mapNumber, objectType))
    {
        entries.push_back({objectIndex, objectType, position, angle});
    }
}

std::optional<std::size_t> RestSpots::updateHover(Vec3 origin, Vec3 direction,
                                                  const std::function<bool(std::int64_t)>& visible,
                                                  const std::function<void(std::int64_t, float)>& highlight)
{
    hovered.reset();
    // A separate pass before the hit test, so the hit spot gets 0.2 first and 1.5 last, and the
    // loop below can stop early without leaving other visible spots unlit.
    for (const Entry& entry : entries)
    {
        if (visible(entry.objectIndex))
        {
            highlight(entry.objectIndex, 0.2f);
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const Entry& entry = entries[i];
        if (!visible(entry.objectIndex))
        {
            continue;
        }
        const RestRow* row = findRow(mapNumber, entry.objectType);
        const float height = row && row->tall ? 160.0f : 80.0f;
        const Vec3& p = entry.position;
        // Starting at 0 rejects boxes wholly behind the origin, since their leave distance is
        // negative.
        float near = 0.0f;
        float far = kFar;
        // The three calls narrow the same interval, so a hit needs one stretch of the ray inside
        // all three slabs. The box is centred on the position in x and y but rises from it in z.
        if (clipSlab(origin.x, direction.x, p.x - kHalfWidth, p.x + kHalfWidth, near, far) &&
            clipSlab(origin.y, direction.y, p.y - kHalfWidth, p.y + kHalfWidth, near, far) &&
            clipSlab(origin.z, direction.z, p.z, p.z + height, near, far))
        {
            hovered = i;
            highlight(entry.objectIndex, 1.5f);
            break;
        }
    }
    return hovered;
}

int RestSpots::hoveredType() const
{
    // Both members are public, so the index is checked against the list again before use.
    if (!hovered || *hovered >= entries.size())
    {
        return -1;
    }
    return entries[*hovered].objectType;
}

RestSpotInfo RestSpots::at(std::size_t index) const
{
    if (index >= entries.size())
    {
        return {};
    }
    const Entry& entry = entries[index];
    // Positions far off the map would not fit a cell number; they stop at the int range.
    auto cell = [](float coordinate)
    {
        // A cell is 100 units wide and the fraction is cut toward zero: 250 gives cell 2, and -50
        // gives cell 0.
        const double value = std::trunc(static_cast<double>(coordinate) * 0.01);
        // Only NaN differs from itself. It would pass through the clamp, and casting it to int is
        // undefined.
        if (!(value == value))
        {
            return 0;
        }
        return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
    };
    return {entry.objectType, entry.angle, cell(entry.position.x), cell(entry.position.y)};
}

bool isRestSpot(int mapNumber, int objectType)
{
    return findRow(mapNumber, objectType) != nullptr;
}

bool isAltRestSpot(int mapNumber, int objectType)
{
    // Listed by hand, not derived from the kind: three of these have kind 1 and one has kind 2,
    // while the kind 1 row of map 7 is left out.
    return (mapNumber == 0 && objectType == 133) || (mapNumber == 1 && objectType == 60) ||
           (mapNumber == 2 && objectType == 91) || (mapNumber == 3 && objectType == 38);
}

std::optional<RestSpotKind> findRestSpot(int mapNumber, int objectType)
{
    const RestRow* row = findRow(mapNumber, objectType);
    if (!row)
    {
        return std::nullopt;
    }
    return RestSpotKind{row->kind, row->turns};
}

int restAction(int kind, bool flag)
{
    const int f = flag ? 1 : 0;
    if (kind == 1)
    {
        return 139 + f;
    }
    if (kind == 2)
    {
        return 137 + f;
    }
    // Kind 0 and unknown kinds step by 2, giving 133 or 135, while the kinds above step by 1.
    return 133 + 2 * f;
}

int restServerAction(int kind)
{
    return kind == 1 ? 109 : kind == 2 ? 110 : 108;
}

bool isRestAction(int action)
{
    return action >= 133 && action <= 140;
}

bool isRestingPose(int action)
{
    // These are the results of restAction for kinds 0 and 1. Kind 2 gives 137 or 138, which count
    // as rest actions but not as this pose.
    return action == 133 || action == 135 || action == 139 || action == 140;
}

bool isAdjacentCell(int x1, int y1, int x2, int y2)
{
    // Widened before subtracting, since the difference of two far apart ints can overflow int.
    const long long dx = std::llabs(static_cast<long long>(x2) - x1);
    const long long dy = std::llabs(static_cast<long long>(y2) - y1);
    return std::max(dx, dy) < 2;
}

} // namespace zq

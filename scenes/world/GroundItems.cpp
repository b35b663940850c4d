// The ground item store: appear records, the resting poses and view types, the tick and the picking ray.
#include "scenes/world/GroundItems.hpp"

#include "data/ItemStats.hpp"
#include "scenes/SceneHelpers.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneHelpers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zq
{

namespace
{

// Keeps the items lying on or falling to the ground, from the server's record to the ray that
// picks them. A record is decoded into an item, its type and level choose a view type, and the
// view type then sets the pose, the rest height and the way it falls. Each tick moves the items,
// settles those that reach the ground and collects sparkle points for the caller. Picking tests
// the drawn position and the visible flag, which the tick leaves alone, so both must be current
// before a ray is cast.
constexpr std::string_view kDropMoneySound = "Sound/pDropMoney.wav";
constexpr std::string_view kDropItemSound = "Sound/pDropItem.wav";

// A fresh drop starts high and light display items low; both then fall under kGravity.
constexpr float kDropHeight = 180.0f;
constexpr float kDropSpeed = 20.0f;
constexpr float kLowDropHeight = 3.0f;
constexpr float kLowDropSpeed = 50.0f;
// Negative, so an item turns one way while rising and the other while falling: a speed of 10 turns
// it by -100 degrees in that tick.
constexpr float kSpinPerSpeed = -10.0f;
constexpr float kDirectionEpsilon = 0.000001f;

using scenes::between;

// A group is 32 consecutive types, so 387 is in group 12. Division truncates towards zero, which
// puts -1 in group 0; callers that may see negative types must test for them.
int groupOf(int viewType)
{
    return viewType / 32;
}

bool isLowDrop(int viewType)
{
    return viewType == 1008 || viewType == 1009;
}

using scenes::isGemSoundType;

float restHeight(float ground, int viewType)
{
    return ground + GroundItems::kRestHeight + (restsHigh(viewType) ? GroundItems::kWeaponRestExtra : 0.0f);
}

} // namespace

// Works in two passes over the view type, scale first and then angles. The second pass may replace
// the scale, so an entry can depend on both chains: 469 gets 0.5 from the first and its angles
// from the second.
DisplayPose groundDisplayPose(int viewType)
{
    DisplayPose pose;
    const int group = groupOf(viewType);
    if (between(group, 3, 5))
    {
        pose.scale = 0.7f;
    }
    else if (viewType == 387 || viewType == 469)
    {
        pose.scale = 0.5f;
    }
    else if (viewType == 449)
    {
        pose.scale = 1.0f;
    }
    else if (viewType == 480)
    {
        pose.scale = 0.7f;
    }

    Vec3& a = pose.angles;
    if (viewType < 1000 && (group == 0 || group == 1))
    {
        a.x = 60.0f;
        if (viewType == 19)
        {
            pose.scale = 0.7f;
        }
    }
    else if (between(viewType, 136, 144) || viewType == 146)
    {
        a.x = 90.0f;
    }
    else if (viewType < 1000 && between(group, 2, 5))
    {
        a.y = 270.0f;
    }
    else if (viewType < 1000 && group == 6)
    {
        a.y = 270.0f;
        a.z = 225.0f;
    }
    else if (viewType < 1000 && between(group, 8, 10))
    {
        a.x = 270.0f;
    }
    else if ((viewType < 1000 && group == 12) || isLowDrop(viewType))
    {
        a.x = 270.0f;
        a.z = 45.0f;
    }
    else if (viewType == 430 || viewType == 468 || between(viewType, 472, 474) || viewType == 1007)
    {
        a.z = 45.0f;
    }
    else if (viewType == 432 || viewType == 433)
    {
        a = {-45.0f, -5.0f, 18.0f};
        pose.scale = 0.48f;
    }
    else if (viewType == 434)
    {
        a = {165.0f, -168.0f, 198.0f};
        pose.scale = 0.48f;
    }
    else if (viewType == 465 || viewType == 1004)
    {
        a.x = 90.0f;
    }
    else if (viewType == 466)
    {
        a.x = 270.0f;
        a.z = 270.0f;
    }
    else if (viewType == 467 || viewType == 469)
    {
        a.x = 270.0f;
        a.z = 90.0f;
    }
    else if (viewType == 471)
    {
        a.y = 45.0f;
        a.z = 45.0f;
    }
    else if (viewType == 1005)
    {
        a.z = 45.0f;
        pose.scale = 1.1f;
    }
    else if (viewType == 1010)
    {
        pose.scale = 0.2f;
    }
    else if (viewType == 1011)
    {
        a = {115.0f, 75.0f, 8.0f};
        pose.scale = 0.4f;
    }
    return pose;
}

// Maps an item to the model shown for it; types and levels without an entry keep their own type.
// The poses above and the label rules are keyed on these results, so a number changed here has to
// change there too.
int groundViewType(int type, std::uint8_t levelByte)
{
    // The level sits in bits 3 to 6: a byte of 0x28 is level 5, which turns type 459 into view
    // 1008, one of the low drops.
    const int level = (levelByte >> 3) & 15;
    switch (type)
    {
    case 435:
        return level == 0 ? 170 : level == 1 ? 19 : level == 2 ? 146 : type;
    case 457:
        return level == 1 ? 1007 : type;
    case 459:
        switch (level)
        {
        case 1:
            return 1004;
        case 2:
            return 1005;
        case 3:
            return 1006;
        case 5:
            return 1008;
        case 6:
            return 1009;
        default:
            return between(level, 8, 12) ? 1010 : type;
        }
    case 460:
        return level == 0 ? 1000 : level == 2 ? 1001 : type;
    case 469:
        return level == 1 ? 1011 : type;
    default:
        return type;
    }
}

bool restsHigh(int viewType)
{
    // The lower bound matters because small negative types would divide down to group 0.
    return viewType >= 0 && viewType < 1000 && groupOf(viewType) <= 5;
}

// Stores the item and returns the sound for the caller to play, or none when the record only
// reports an item that was already lying there.
std::optional<std::string_view> GroundItems::addFromRecord(const GroundItemEntry& record, Ground ground)
{
    const auto& bytes = record.item;
    GroundItem item;
    item.id = record.id;
    item.type = itemTypeOf(ItemBytes{bytes[0], bytes[1], bytes[2], bytes[3]});
    const bool dropped = record.dropped != 0;
    std::optional<std::string_view> sound;
    if (isMoney(item.type))
    {
        // The amount is three bytes, highest first, taken from bytes 1, 2 and 4: the values 1, 2
        // and 3 give 66051. Durability and option byte keep their defaults.
        item.value = (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[4];
        if (dropped)
        {
            sound = kDropMoneySound;
        }
    }
    else
    {
        item.value = bytes[1];
        item.durability = bytes[2];
        item.optionByte = bytes[3];
        if (dropped)
        {
            sound = isGemSoundType(item.type) ? kGemSound : kDropItemSound;
        }
    }

    // The level is read from the raw record byte, so clearing `value` just below cannot affect the
    // view type.
    item.viewType = groundViewType(item.type, bytes[1]);
    if (item.type == 435 && item.viewType != item.type)
    {
        item.value = 0; // the boxes shown as weapons carry no level of their own
    }
    const DisplayPose pose = groundDisplayPose(item.viewType);
    item.rotation = pose.angles;
    item.scale = pose.scale;
    // The half moves the item to the middle of its cell: column 10 becomes 1050. The ground height
    // is then sampled at that point.
    item.position.x = (static_cast<float>(record.x) + 0.5f) * 100.0f;
    item.position.y = (static_cast<float>(record.y) + 0.5f) * 100.0f;
    const float g = ground(item.position.x, item.position.y);
    if (!dropped)
    {
        item.position.z = restHeight(g, item.viewType);
        item.speed = 0.0f;
    }
    else if (isLowDrop(item.viewType))
    {
        item.position.z = g + kLowDropHeight;
        item.speed = kLowDropSpeed;
    }
    else
    {
        item.position.z = g + kDropHeight;
        item.speed = kDropSpeed;
    }
    // Starting the previous pose equal to the current one avoids a jump from default values for
    // anything blending the two, and the drawn position gives pickByRay a real place to test at
    // once.
    item.previousPosition = item.position;
    item.previousRotation = item.rotation;
    item.drawnPosition = item.position;
    // A record that repeats an id replaces the whole item, including its fall and tick counter.
    mItems.insert_or_assign(item.id, item);
    return sound;
}

GroundItem* GroundItems::find(std::uint16_t id)
{
    const auto found = mItems.find(id);
    return found != mItems.end() ? &found->second : nullptr;
}

const GroundItem* GroundItems::find(std::uint16_t id) const
{
    const auto found = mItems.find(id);
    return found != mItems.end() ? &found->second : nullptr;
}

// Restarts the low hop from the given ground height; an unknown id is ignored. The next ticks
// carry out the fall.
void GroundItems::bounce(std::uint16_t id, float groundHeight)
{
    if (GroundItem* item = find(id))
    {
        item->position.z = groundHeight + kLowDropHeight;
        item->previousPosition = item->position;
        item->speed = kLowDropSpeed;
    }
}

void GroundItems::tick(Ground ground, std::mt19937& engine, std::vector<SparklePoint>& sparkles)
{
    // The caller's list holds the points of this tick only.
    sparkles.clear();
    for (auto& [id, item] : mItems)
    {
        item.previousPosition = item.position;
        item.previousRotation = item.rotation;
        // The item moves before gravity lowers its speed, so a fresh drop first rises by its full
        // 20, from 180 to 200 above the ground. Landed items run through this as well; being put
        // back at the rest height each tick is what holds them there.
        item.position.z += item.speed;
        item.speed -= kGravity;
        const float rest = restHeight(ground(item.position.x, item.position.y), item.viewType);
        if (rest < item.position.z)
        {
            const float spin = item.speed * kSpinPerSpeed;
            // Shields turn about their long side, everything else end over end.
            if (item.viewType < 1000 && groupOf(item.viewType) == 6)
            {
                item.rotation.y += spin;
            }
            else
            {
                item.rotation.x += spin;
            }
        }
        else
        {
            // The previous rotation is overwritten too, so the tumbling angle is not blended into
            // the resting one. The previous position stays, which leaves the last stretch of the
            // fall to blend.
            item.position.z = rest;
            item.rotation = groundDisplayPose(item.viewType).angles;
            item.previousRotation = item.rotation;
        }

        if (item.tickCounter % kSparkleTicks == 0)
        {
            // Each offset is 16 to 47 units. Drawing x and z in separate statements fixes the
            // order in which the engine is used, and the rotation below makes the point turn with
            // the item.
            const float x = static_cast<float>((engine() & 31u) + 16u);
            const float z = static_cast<float>((engine() & 31u) + 16u);
            const Vec3 offset = rotate(rotationFromAngles(item.rotation), Vec3{x, 0.0f, z});
            sparkles.push_back({item.position + offset, item.rotation});
        }
        ++item.tickCounter;
    }
}

std::optional<std::uint16_t> GroundItems::pickByRay(Vec3 origin, Vec3 direction) const
{
    const Vec3 half{kPickBox, kPickBox, kPickBox};
    // The first hit in the store's own order is returned; distances are not compared. The box
    // reaches kPickBox to each side of the drawn position.
    for (const auto& [id, item] : mItems)
    {
        if (item.visible && rayHitsBox(origin, direction, item.drawnPosition - half, item.drawnPosition + half))
        {
            return id;
        }
    }
    return std::nullopt;
}

// Narrows the stretch of the ray that lies between the box's two planes on each axis, and misses
// once that stretch is empty. If x allows 10 to 20 and y allows 25 to 30, nearest becomes 25,
// farthest 20, and the ray misses. The direction need not have unit length.
bool rayHitsBox(Vec3 origin, Vec3 direction, Vec3 low, Vec3 high)
{
    // Starting at 0 rejects boxes behind the origin, while an origin inside the box counts as a
    // hit.
    float nearest = 0.0f;
    float farthest = std::numeric_limits<float>::max();
    const float o[3]{origin.x, origin.y, origin.z};
    const float d[3]{direction.x, direction.y, direction.z};
    const float lo[3]{low.x, low.y, low.z};
    const float hi[3]{high.x, high.y, high.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        // A ray parallel to these planes never crosses them, so dividing is pointless: it misses
        // if it starts outside them, otherwise this axis sets no limit.
        if (std::fabs(d[axis]) < kDirectionEpsilon)
        {
            if (o[axis] < lo[axis] || o[axis] > hi[axis])
            {
                return false;
            }
            continue;
        }
        float t0 = (lo[axis] - o[axis]) / d[axis];
        float t1 = (hi[axis] - o[axis]) / d[axis];
        // A negative direction meets the high plane first, so the two distances are put back in
        // order.
        if (t0 > t1)
        {
            std::swap(t0, t1);
        }
        nearest = std::max(nearest, t0);
        farthest = std::min(farthest, t1);
        if (nearest > farthest)
        {
            return false;
        }
    }
    return true;
}

} // namespace zq

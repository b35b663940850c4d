// Per-type steps of world objects: model paths, placement, start values and the per-frame values.
#include "world/WorldObjects.hpp"

#include "data/RestSpots.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "world/TimeWaves.hpp"
#include "world/World.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace zq
{

namespace
{

// Turns a map's placement records into world objects and gives each one the values its type needs.
// World::placeObjects works out a model path, loads the model, copies the placement into a new
// object and runs initObject on it once. prepareObject then derives the moving values, texture
// scroll and brightness, from the clock. Both steps pick the map first and the type second,
// because one type number means different things on different maps. Results go straight into the
// object's fields, and a type without a case keeps what it already holds.
struct NamedModels
{
    // Both bounds are inclusive, so a row for a single type has first equal to last. Rows must not
    // overlap, since the lookup stops at the first match.
    std::int32_t first;
    std::int32_t last;
    const char* name;
};

// Map 0 names its models; a type is numbered from its row's first type, starting at 1.
constexpr std::array<NamedModels, 39> kMapZeroModels{{
    {0, 12, "Tree"},          {20, 27, "Grass"},          {30, 34, "Stone"},        {40, 42, "StoneStatue"},
    {43, 43, "SteelStatue"},  {44, 46, "Tomb"},           {50, 51, "FireLight"},    {52, 52, "Bonfire"},
    {55, 55, "DoungeonGate"}, {56, 57, "MerchantAnimal"}, {58, 58, "TreasureDrum"}, {59, 59, "TreasureChest"},
    {60, 60, "Ship"},         {65, 67, "SteelWall"},      {68, 68, "SteelDoor"},    {69, 74, "StoneWall"},
    {75, 78, "StoneZqWall"},  {80, 80, "Bridge"},         {81, 84, "Fence"},        {85, 85, "BridgeStone"},
    {90, 90, "StreetLight"},  {91, 93, "Cannon"},         {95, 95, "Curtain"},      {96, 97, "Sign"},
    {98, 101, "Carriage"},    {102, 103, "Straw"},        {105, 105, "Waterspout"}, {106, 109, "Well"},
    {110, 110, "Hanging"},    {111, 111, "Stair"},        {115, 119, "House"},      {120, 120, "Tent"},
    {121, 126, "HouseWall"},  {127, 129, "HouseEtc"},     {130, 132, "Light"},      {133, 133, "PoseBox"},
    {140, 146, "Furniture"},  {150, 150, "Candle"},       {151, 153, "Beer"},
}};

// Animation speeds are given as a base per tick; 25 ticks a second make frames per second.
constexpr float kTicksPerSecond = 25.0f;
// 0.16 frames per tick times 25 ticks gives 4 frames per second.
constexpr float kDefaultSpeed = 0.16f * kTicksPerSecond;

bool isAny(std::int32_t type, std::initializer_list<std::int32_t> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

void initMapZero(WorldObject& o)
{
    switch (o.type)
    {
    case 0:
    // At scale 1 this gives 10 frames per second, at scale 0.5 it gives 20. Scales below 0.01,
    // negative ones included, count as 0.01.
    case 1:
        // Bigger trees sway slower; a zero scale must not divide by zero.
        o.animationSpeed = 0.4f / std::max(0.01f, o.scale) * kTicksPerSecond;
        break;
    case 52:
        o.brightMesh = 1;
        break;
    case 59:
        o.animationSpeed = 0.0f;
        break;
    case 90:
    case 150:
        o.brightMesh = 1;
        o.animationSpeed = 0.3f * kTicksPerSecond;
        break;
    case 96:
    case 97:
        o.animationSpeed = 0.3f * kTicksPerSecond;
        break;
    case 98:
    case 119:
        o.brightMesh = 2;
        break;
    case 105:
        o.brightMesh = 3;
        break;
    case 117:
    case 122:
        o.brightMesh = 4;
        break;
    case 118:
        o.brightMesh = 8;
        break;
    case 133:
        o.hiddenMesh = -2;
        break;
    default:
        break;
    }
}

void initMapTwo(WorldObject& o)
{
    if (isAny(o.type, {19, 92, 93}))
    {
        o.brightMesh = 0;
    }
    else if (isAny(o.type, {54, 56}))
    {
        o.brightMesh = 1;
    }
    else if (o.type == 78)
    {
        o.brightMesh = 3;
    }
    else if (isAny(o.type, {91, 100}))
    {
        o.hiddenMesh = -2;
    }
    else if (isAny(o.type, {20, 65, 86, 88}))
    {
        // Doors swing relative to a whole-degree home yaw; the remainder keeps the placement's sign.
        const float yaw = std::fmod(std::trunc(o.angles.z), 360.0f);
        o.angles.z = yaw;
        // The placement's full yaw was already copied here, so it has to be replaced too;
        // otherwise a door placed at 450 would start with a previous yaw of 450 against a current
        // one of 90.
        o.previousAngles.z = yaw;
        o.homeYaw = yaw;
    }
}

void initMapThree(WorldObject& o)
{
    if (o.type == 1)
    {
        o.brightMesh = 1;
    }
    else if (o.type == 9)
    {
        o.brightMesh = 3;
    }
    else if (isAny(o.type, {17, 19, 37}))
    {
        o.brightMesh = 0;
    }
    else if (o.type == 18)
    {
        o.brightMesh = 2;
    }
    else if (o.type == 38)
    {
        o.hiddenMesh = -2;
    }
}

void initMapEight(WorldObject& o)
{
    if (o.type == 8)
    {
        o.animationSpeed = 0.64f * kTicksPerSecond;
    }
    else if (isAny(o.type, {11, 12, 13, 73, 75, 79}))
    {
        // Selects the mesh once; prepareMapEight moves the scroll offset of these types on later
        // calls.
        o.scrollMesh = 0;
    }
}

// The remainder of whole milliseconds with the clock's sign, as a float.
float mod(std::int64_t t, std::int64_t period)
{
    // The remainder is taken on integers before the conversion, so it stays below the period and,
    // for the periods used here, is exact as a float.
    return static_cast<float>(t % period);
}

void prepareMapZero(WorldObject& o, std::int64_t t)
{
    if (o.type == 118 || o.type == 119)
    {
        // Runs from 0 towards -1 once a second: at t = 1250 the remainder is 250 and the offset
        // -0.25. The wrap skips one whole texture length, which does not show on a repeating
        // texture.
        o.scrollV = -mod(t, 1000) * 0.001f;
    }
    else if (o.type == 105)
    {
        o.brightness = 1.0f;
        o.scrollV = -mod(t, 1000) * 0.001f;
    }
}

void prepareMapThree(WorldObject& o, std::int64_t t)
{
    switch (o.type)
    {
    case 18:
        o.scrollV = mod(t, 1000) * 0.001f;
        break;
    case 41:
        o.brightMesh = 0;
        // Factor and period belong together: 2000 times 0.0005 is 1, so the offset covers one
        // texture length in two seconds. Changing only one of them would make the wrap jump.
        o.scrollV = mod(t, 2000) * 0.0005f;
        break;
    case 42:
        o.scrollMesh = 0;
        // Types 42 and 43 cover one length every half second, in opposite directions.
        o.scrollU = -mod(t, 500) * 0.002f;
        break;
    case 43:
        o.scrollMesh = 0;
        o.scrollU = mod(t, 500) * 0.002f;
        break;
    default:
        break;
    }
}

void prepareMapSeven(WorldObject& o, float clock)
{
    if (o.type == 23)
    {
        // Swings between 0.2 and 0.8, with one cycle in about 3.1 seconds.
        o.brightness = std::sin(clock * 0.002f) * 0.3f + 0.5f;
    }
    else if (o.type == 32 || o.type == 34)
    {
        // Adding 1 and halving maps the sine to the full range 0 to 1; a cycle takes about 1.6
        // seconds.
        o.brightness = (std::sin(clock * 0.004f) + 1.0f) * 0.5f;
    }
    else if (o.type == 40)
    {
        o.brightness = std::sin(clock * 0.004f) * 0.3f + 0.5f;
    }
}

// Takes the time in two forms: whole milliseconds for the scroll remainders and the float clock
// for the flicker.
void prepareMapEight(WorldObject& o, std::int64_t t, float clock)
{
    switch (o.type)
    {
    case 2:
        o.scrollU = -mod(t, 1000) * 0.001f;
        break;
    case 4:
        o.brightness = flickerFactor(clock, 0.0f);
        o.scrollV = -mod(t, 10000) * 0.0001f;
        break;
    case 7:
        // The second argument comes from the object's own yaw, so objects turned differently pass
        // different values, while those of type 4 all pass 0.
        o.brightness = flickerFactor(clock, o.angles.z * 100.0f);
        break;
    case 11:
    case 13:
    case 72:
    case 73:
    case 75:
    case 79:
        // Covers two whole texture lengths in ten seconds, so the wrap still lands on a whole
        // number.
        o.scrollV = -mod(t, 10000) * 0.0002f;
        break;
    case 12:
        o.scrollU = -mod(t, 50000) * 0.00005f;
        // Equal offsets on both axes make the texture move diagonally.
        o.scrollV = o.scrollU;
        break;
    case 61:
    case 65:
    case 66:
        o.scrollV = -mod(t, 1000) * 0.001f;
        break;
    default:
        break;
    }
}

} // namespace

std::string objectFolder(std::int32_t folderNumber)
{
    return "Object" + std::to_string(folderNumber) + "/";
}

std::string objectModelPath(std::int32_t mapNumber, std::int32_t folderNumber, std::int32_t type)
{
    // Must come before the cast to unsigned below, which would turn a negative type into a huge
    // number.
    if (type < 0)
    {
        return {};
    }
    if (mapNumber != 0)
    {
        return numberedModelPath(objectFolder(folderNumber) + "Object", static_cast<unsigned>(type) + 1u);
    }
    for (const NamedModels& row : kMapZeroModels)
    {
        if (type >= row.first && type <= row.last)
        {
            // Numbers restart at 1 in each row: type 22 lies in the row 20 to 27, so it becomes 22
            // - 20 + 1 = 3, the third Grass model.
            return numberedModelPath(std::string("Object1/") + row.name, static_cast<unsigned>(type - row.first + 1));
        }
    }
    // Reached by types in the gaps between rows, such as 13, and by those past the last row.
    return {};
}

void initObject(std::int32_t mapNumber, WorldObject& object)
{
    // Set before the switch so that a map's case can override it. The object's type, scale and
    // angles must already be filled in, because the cases read them.
    object.animationSpeed = kDefaultSpeed;
    switch (mapNumber)
    {
    case 0:
        initMapZero(object);
        break;
    case 1:
        if (object.type == 60)
        {
            object.hiddenMesh = -2;
        }
        break;
    case 2:
        initMapTwo(object);
        break;
    case 3:
        initMapThree(object);
        break;
    case 7:
        if (object.type == 39)
        {
            object.hiddenMesh = -2;
        }
        else if (object.type == 40)
        {
            object.animationSpeed = 0.05f * kTicksPerSecond;
        }
        break;
    case 8:
        initMapEight(object);
        break;
    default:
        break;
    }
}

// Each value is computed afresh from the clock and not added to the last one, so the frame rate
// does not change the speed and a skipped call does no harm. Maps without a case leave the object
// untouched.
void prepareObject(std::int32_t mapNumber, WorldObject& object, float clockMs)
{
    const std::int64_t t = clockMillis(clockMs);
    switch (mapNumber)
    {
    case 0:
        prepareMapZero(object, t);
        break;
    case 1:
        if (isAny(object.type, {22, 23, 24}))
        {
            object.scrollV = -mod(t, 1000) * 0.001f;
        }
        break;
    case 3:
        prepareMapThree(object, t);
        break;
    case 4:
        if (isAny(object.type, {3, 4, 19, 20}))
        {
            object.scrollU = -mod(t, 1000) * 0.001f;
        }
        break;
    case 6:
        if (object.type == 21)
        {
            object.scrollV = -mod(t, 1000) * 0.001f;
        }
        break;
    case 7:
        prepareMapSeven(object, clockMs);
        break;
    case 8:
        prepareMapEight(object, t, clockMs);
        break;
    default:
        break;
    }
}

// Appends to the objects already present. The map and folder numbers must be set beforehand, since
// the paths and the start values depend on them.
void World::placeObjects(const MapObjects& placements, ModelLibrary& models)
{
    objects.reserve(objects.size() + placements.placements.size());
    const std::string folder = mapNumber == 0 ? std::string("Object1/") : objectFolder(folderNumber);
    for (const MapObjectPlacement& placement : placements.placements)
    {
        const std::int32_t type = placement.type;
        const std::string path = objectModelPath(mapNumber, folderNumber, type);
        // An empty path skips the library and counts as having no model.
        const Model* model = path.empty() ? nullptr : models.load(path, folder);
        // A rest spot is kept even without a model, so code using object.model must expect null.
        // Other placements without a model are dropped, and indices in objects therefore need not
        // match those in the placement list.
        if (model == nullptr && !isRestSpot(mapNumber, type))
        {
            continue;
        }
        WorldObject& object = objects.emplace_back();
        object.type = type;
        object.model = model;
        object.position = placement.position;
        object.angles = placement.angles;
        object.scale = placement.scale;
        // Previous values start equal to the current ones, so a new object shows no movement
        // between the two.
        object.previousPosition = placement.position;
        object.homePosition = placement.position;
        object.previousAngles = placement.angles;
        object.previousFlicker = object.flicker;
        // Has to come last: it reads the type, scale and angles set above, and for map 2 doors it
        // replaces the yaw in both angle fields, which a later copy would undo.
        initObject(mapNumber, object);
    }
}

} // namespace zq

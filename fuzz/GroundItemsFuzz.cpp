// Random appear records and item events. Half the runs drive the ground item store alone (adds, ticks, bounces,
// erases, picking rays and labels) and check that a ticked item never lies below its rest and that a picked item
// is one in view; the other half feed item events 39 to 47, pick-ups, item keys, quick moves, hover, ticks and
// frames into a world scene over the demo Data folder, with and without a map.
#include "core/FrameInfo.hpp"
#include "core/Input.hpp"
#include "data/GameTables.hpp"
#include "fuzz/WorldSceneFuzzKit.hpp"
#include "scenes/world/GroundItemLabels.hpp"
#include "scenes/world/GroundItems.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneGroundItems.hpp"
#include "ui/UiMouse.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

using Kind = zq::SessionEventKind;
using zq::fuzzkit::check;

// A hilly ground, so that items fall onto different heights.
const auto hills = [](float x, float y) { return std::sin(x * 0.001f) * 200.0f + std::cos(y * 0.0013f) * 150.0f; };

// Builds one appear record. Its ids stay within 0 to 40, the range that the bounces, erases,
// pick-ups and removed ids also draw from, so that those calls often name a stored item and the
// same id is often added twice.
zq::GroundItemEntry appearRecord(FuzzedDataProvider& in)
{
    zq::GroundItemEntry entry;
    entry.id = in.ConsumeIntegralInRange<std::uint16_t>(0, 40);
    entry.dropped = in.ConsumeIntegral<std::uint8_t>() & 1;
    entry.x = in.ConsumeIntegral<std::uint8_t>();
    entry.y = in.ConsumeIntegral<std::uint8_t>();
    // Mostly the types with rules of their own, sometimes anything.
    static constexpr int kTypes[] = {0,   19,  192, 224, 387, 390, 395, 399, 419, 426, 431, 432, 433, 434,
                                     435, 448, 457, 459, 460, 461, 463, 465, 466, 467, 469, 470, 471, 480};
    const int type = in.ConsumeBool() ? kTypes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kTypes) - 1)]
                                      : in.ConsumeIntegralInRange<int>(0, 511);
    // The type takes nine bits: the low eight are byte 0 and the ninth is the top bit of byte 3.
    // Type 435 gives 179 and 0x80. The random part of byte 3 is masked with 0x7F, or it could turn
    // the chosen type into another one.
    entry.item = {static_cast<std::uint8_t>(type & 0xFF), in.ConsumeIntegral<std::uint8_t>(),
                  in.ConsumeIntegral<std::uint8_t>(),
                  static_cast<std::uint8_t>((in.ConsumeIntegral<std::uint8_t>() & 0x7F) | (type >= 256 ? 0x80 : 0)),
                  in.ConsumeIntegral<std::uint8_t>()};
    return entry;
}

// The definitions, skills and texts are built once and shared by the runs, while the store starts
// empty each time. Nothing here may write to the shared tables, or one input's result would depend
// on the inputs before it.
void fuzzStore(FuzzedDataProvider& in)
{
    static std::vector<zq::ItemDefinition> definitions(512);
    static std::vector<zq::SkillDefinition> skills(40);
    static std::vector<std::string> texts(1000, "text");
    zq::GameTables tables;
    tables.items = zq::ItemDefinitions(definitions);
    tables.skills = skills.data();
    tables.skillCount = skills.size();
    tables.texts = &texts;

    zq::GroundItems store;
    // The seed comes from the input, so the same input replays the same ticks.
    std::mt19937 engine(in.ConsumeIntegral<std::uint32_t>());
    std::vector<zq::SparklePoint> sparkles;
    int steps = 0;
    // Ends when the input is used up, and at 200 steps at the latest, which bounds the time a long
    // input can take.
    while (in.remaining_bytes() > 0 && steps++ < 200)
    {
        // Two of the seven values add an item and one erases, so the store tends to fill up.
        switch (in.ConsumeIntegralInRange<int>(0, 6))
        {
        case 0:
        case 1:
            store.addFromRecord(appearRecord(in), hills);
            break;
        case 2:
            store.tick(hills, engine, sparkles);
            for (const auto& [id, item] : store)
            {
                // The lowest height allowed is the ground under the item plus 30, and 40 more for
                // the types that rest high. At x = 0, y = 0 the hills are 150 high, which makes it
                // 180 or 220.
                const float rest =
                    hills(item.position.x, item.position.y) + 30.0f + (zq::restsHigh(item.viewType) ? 40.0f : 0.0f);
                // Only a lower bound, since an item still in the air lies higher. The 0.01 allows
                // for float rounding, and a height that became NaN fails the comparison too.
                check(item.position.z >= rest - 0.01f);
                check(item.tickCounter > 1);
            }
            break;
        case 3:
            // The float may be any finite value, however large, and the id need not be in the
            // store.
            store.bounce(in.ConsumeIntegralInRange<std::uint16_t>(0, 40), in.ConsumeFloatingPoint<float>());
            break;
        case 4:
            store.erase(in.ConsumeIntegralInRange<std::uint16_t>(0, 40));
            break;
        case 5:
        {
            // Nothing in this loop draws, so the visible flag and the drawn position are set by
            // hand before the ray is cast.
            for (auto& [id, item] : store)
            {
                item.visible = in.ConsumeBool();
                item.drawnPosition = item.position;
            }
            const zq::Vec3 origin{in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>(),
                                  in.ConsumeFloatingPoint<float>()};
            const zq::Vec3 direction{in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>(),
                                     in.ConsumeFloatingPoint<float>()};
            if (const std::optional<std::uint16_t> id = store.pickByRay(origin, direction))
            {
                // The lookup comes first, so that an id which is not in the store fails the check
                // instead of dereferencing null.
                check(store.find(*id) != nullptr && store.find(*id)->visible);
            }
            break;
        }
        default:
            for (const auto& [id, item] : store)
            {
                zq::buildItemLabel(item, tables);
                // Holds for any value an item can carry, so the count of coins to draw stays
                // bounded at both ends.
                check(zq::coinCount(item.value) >= 3 && zq::coinCount(item.value) <= 80);
            }
            break;
        }
    }
}

using Environment = zq::fuzzkit::WorldSceneEnvironment;

// The first four of a record's five item bytes, so that these items favour the same types as the
// records do. A call uses up the input of a whole record.
zq::ItemBytes itemBytes(FuzzedDataProvider& in)
{
    const zq::GroundItemEntry record = appearRecord(in);
    return {record.item[0], record.item[1], record.item[2], record.item[3]};
}

// Fills every payload whatever the kind is, so a handler also meets data that does not belong to
// its event.
zq::SessionEvent itemEvent(FuzzedDataProvider& in)
{
    zq::SessionEvent event(static_cast<Kind>(in.ConsumeIntegralInRange<int>(39, 47)), 0, {});
    // The three lists get the same length, which may be zero, and ids may repeat within one event.
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 6);
    for (std::size_t i = 0; i < count; ++i)
    {
        event.groundItems.push_back(appearRecord(in));
        event.removedIds.push_back(in.ConsumeIntegralInRange<std::uint16_t>(0, 40));
        event.stackPrices.push_back({in.ConsumeIntegralInRange<int>(-5, 600), in.ConsumeIntegralInRange<int>(-2, 16),
                                     in.ConsumeIntegral<int>()});
    }
    // 12 and 75 are the first and last places that findBagPlaceFor may return, and 76 is one past
    // them. A plain random byte would hit such an edge only once in 256 tries.
    const std::uint8_t positions[] = {255, 254, 253, 0, 12, 40, 75, 76, 200};
    // The upper index 8 must follow the array above, which has nine entries.
    event.pickUp.position =
        in.ConsumeBool() ? positions[in.ConsumeIntegralInRange<std::size_t>(0, 8)] : in.ConsumeIntegral<std::uint8_t>();
    const zq::ItemBytes bytes = itemBytes(in);
    event.pickUp.bytes = {bytes[0], bytes[1], bytes[2], bytes[3]};
    event.drop = {in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>()};
    event.deleted = {in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>()};
    event.durability = {in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(),
                        in.ConsumeIntegral<std::uint8_t>()};
    event.placed = {in.ConsumeIntegral<std::uint8_t>(), itemBytes(in)};
    return event;
}

Environment& environment()
{
    return zq::fuzzkit::environment("zq-ground-items-fuzz");
}

// The seed is fixed and not drawn from the input, because a scene outlives the run that built it.
// KeptScenes calls this when it needs a scene.
std::unique_ptr<zq::WorldScene> newScene(bool withMap)
{
    zq::WorldSceneSeams seams;
    seams.seed = 5;
    return zq::fuzzkit::newWorldScene(environment(), std::move(seams), std::nullopt, withMap);
}

// Building a scene costs far more than a run, so one scene with a map and one without live across runs and are
// set back after each to what they were when built.
void fuzzScene(FuzzedDataProvider& in)
{
    Environment& env = environment();
    static zq::fuzzkit::KeptScenes scenes(newScene, zq::fuzzkit::SetBack::AfterEachRun);
    const bool withMap = in.ConsumeBool();
    zq::WorldScene& scene = scenes.get(withMap);
    int steps = 0;
    // The cap is lower than the store's 200, as a step here may render a whole frame.
    while (in.remaining_bytes() > 0 && steps++ < 40)
    {
        switch (in.ConsumeIntegralInRange<int>(0, 8))
        {
        case 0:
        case 1:
            scene.handleItemEvent(itemEvent(in));
            break;
        case 2:
            scene.pickUpItem(in.ConsumeIntegralInRange<std::uint16_t>(0, 40));
            break;
        case 3:
            // The hover state is written directly, so walkToItem also meets an id that names no
            // item, or an id left over while nothing is hovered.
            scene.testState().groundItemHovered = in.ConsumeBool();
            scene.testState().groundItemState->hoveredItemId = in.ConsumeIntegralInRange<std::uint16_t>(0, 40);
            scene.walkToItem();
            break;
        case 4:
        {
            zq::Input input;
            for (const std::size_t key : {8u, 20u, 26u, 44u, 224u, 226u})
            {
                input.pressed[key] = in.ConsumeBool();
                // A pressed key also counts as held, while a held key need not have been pressed
                // in this frame. The second bool is read only when the first is false.
                input.held[key] = input.pressed[key] || in.ConsumeBool();
            }
            input.buttonPressed[2] = in.ConsumeBool();
            scene.itemInput(input, zq::fuzzkit::randomFrame(in));
            break;
        }
        case 5:
        {
            zq::UiMouse mouse;
            // Both ranges go 20 beyond each edge of a 640 x 480 area, so that points outside it
            // are tried.
            mouse.x = in.ConsumeFloatingPointInRange<float>(-20.0f, 660.0f);
            mouse.y = in.ConsumeFloatingPointInRange<float>(-20.0f, 500.0f);
            scene.quickMoveFromBox(mouse);
            // Slots below 0 and past the bag's last place are passed on purpose.
            scene.quickMoveToBox(in.ConsumeIntegralInRange<int>(-2, 80));
            // Clears what the moves left, so the next step starts with an empty inventory.
            scene.testState().inventory.setContents(std::vector<zq::SlotItem>{});
            break;
        }
        case 6:
            // The ray starts 2000 up and points downwards. With z at -1 the vector is never
            // shorter than 1, so normalising it cannot divide by zero.
            scene.hoverGroundItem({{in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>(), 2000.0f},
                                   zq::normalize(zq::Vec3{in.ConsumeFloatingPointInRange<float>(-1.0f, 1.0f),
                                                          in.ConsumeFloatingPointInRange<float>(-1.0f, 1.0f), -1.0f})});
            break;
        case 7:
            scene.groundItemsTick();
            break;
        default:
            scene.testState().groundItemState->altToggle = in.ConsumeBool();
            zq::fuzzkit::renderFrame(env, scene, zq::fuzzkit::randomFrame(in));
            break;
        }
        // Checked after every step: without a loaded map the scene must hold no ground items,
        // whatever events arrived.
        check(scene.mapLoaded() || scene.testState().groundItems.empty());
    }
    // The scene and the environment outlive this run, so both are reset here. Leaving the function
    // earlier would carry state into the next input and make a failure impossible to replay alone.
    scenes.setBack(withMap);
    env.endInput();
}

} // namespace

// Empty input gives false and so takes the scene half, whose loop then ends at once.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool())
    {
        fuzzStore(in);
    }
    else
    {
        fuzzScene(in);
    }
    return 0;
}

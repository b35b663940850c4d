// Random view entries, move and position orders, movement steps, combat orders and ticks over a random grid: no access
// outside any array (the sanitizers watch), paths stay within their cells and positions stay finite.
#include "fuzz/FuzzInput.hpp"
#include "net/ViewMessages.hpp"
#include "world/PathFinder.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace
{

using zq::fuzzkit::check;

using Input = zq::fuzzkit::ByteInput;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    // The grid: a few rectangles of any attribute byte.
    // Kept between runs: the path finder is made for reuse, and fresh 64 KiB grids dominate a run's time.
    static std::vector<std::uint8_t> grid(65536, 0);
    static std::vector<std::uint8_t> marks(65536, 0);
    static zq::PathFinder finder;
    // The static grid still holds the previous input's rectangles; without this, a result would
    // depend on the inputs run before it.
    std::fill(grid.begin(), grid.end(), std::uint8_t{0});
    for (int rectangles = in.byte() % 8; rectangles > 0; --rectangles)
    {
        const int x0 = in.byte();
        const int y0 = in.byte();
        const int width = in.byte() % 32;
        const int height = in.byte() % 32;
        const std::uint8_t value = in.byte();
        // The stops at 256 keep a rectangle inside the grid. With x0 = 250 and width 20 only
        // columns 250 to 255 are filled; otherwise the rest would wrap into the next row, or pass
        // the end on the last one.
        for (int y = y0; y < y0 + height && y < 256; ++y)
        {
            for (int x = x0; x < x0 + width && x < 256; ++x)
            {
                grid[static_cast<std::size_t>(y * 256 + x)] = value;
            }
        }
    }
    zq::World world;
    world.mapNumber = in.byte() % 40;
    world.attributes.cells = grid;
    // A fixed seed makes the same input replay the same way.
    std::mt19937 engine(7);
    zq::WorldCharacters characters(nullptr, nullptr, nullptr, nullptr);
    characters.rng.seed(in.byte());

    // Seven byte values in eight give a coordinate from 100 to 115, so characters crowd into a 16
    // by 16 block and get in each other's way; the rest may give any cell. Bytes 9 and 20 give 100
    // + 20 % 16 = 104.
    const auto cell = [&in]
    { return static_cast<std::uint8_t>(in.byte() % 8 == 0 ? in.byte() : 100 + in.byte() % 16); };
    // The cap of 64 operations bounds the time one long input can take.
    for (int op = 0; op < 64 && !in.empty(); ++op)
    {
        // Value 6 has no case of its own and falls to the default, while 3 and 4 share one, so
        // those two branches come up twice as often.
        switch (in.byte() % 11)
        {
        case 0:
        {
            zq::ViewportEntry entry;
            entry.kind = in.byte() % 5;
            // Only ids 0 to 11 are used throughout, so later orders often name a character that
            // was added, and entries repeat ids already present.
            entry.id = in.byte() % 12;
            entry.created = in.byte() & 1;
            entry.x = cell();
            entry.y = cell();
            entry.targetX = cell();
            entry.targetY = cell();
            entry.direction = in.byte() & 15;
            entry.stateNibble = in.byte() & 15;
            entry.type = in.word() % 420;
            for (std::uint8_t& b : entry.look)
            {
                b = in.byte();
            }
            characters.add(world, entry, finder, grid);
            break;
        }
        case 1:
            // Braces evaluate their values from left to right, so the input bytes are read in the
            // order id, x, y, direction.
            characters.handleMove(world,
                                  zq::WalkRecord{static_cast<std::uint16_t>(in.byte() % 12), cell(), cell(),
                                                 static_cast<std::uint8_t>(in.byte() & 15)},
                                  finder, grid);
            break;
        case 2:
            characters.slideTo(zq::PositionRecord{static_cast<std::uint16_t>(in.byte() % 12), cell(), cell()});
            break;
        case 3:
        case 4:
            // Counting down through zero runs the step 1 to 40 times, never none.
            for (int i = in.byte() % 40; i >= 0; --i)
            {
                characters.stepAllMovement(world, finder, grid);
            }
            break;
        case 5:
            characters.remove(in.byte() % 12);
            break;
        case 7:
            characters.handleAction(world, in.byte() % 12, in.byte() & 15, in.byte());
            break;
        case 8:
        {
            const std::uint16_t id = in.byte() % 12;
            const bool immediate = (in.byte() & 1) != 0;
            // The world is optional here, so both the null and the real pointer are tried.
            characters.startDeath(id, immediate, (in.byte() & 1) != 0 ? &world : nullptr);
            break;
        }
        case 9:
        {
            // The hit, the skill action and the mark share one id, so their effects pile up on the
            // same character.
            const std::uint16_t id = in.byte() % 12;
            characters.onHit(id, in.byte(), (in.byte() & 1) != 0);
            characters.startSkillAction(id, in.byte(), static_cast<float>(in.byte()), std::nullopt, in.byte(),
                                        std::uint16_t{static_cast<std::uint16_t>(in.byte() % 12)});
            // The second id may equal the first, so a list with a duplicate is covered.
            const std::uint16_t ids[] = {id, static_cast<std::uint16_t>(in.byte() % 12)};
            characters.markHit(ids, in.byte() % 12);
            break;
        }
        case 10:
            for (int i = in.byte() % 120; i >= 0; --i)
            {
                // Ticks and animation alternate, so an animation step sees the state each tick
                // leaves behind.
                characters.tick(world, finder, grid);
                characters.animate(0.04f, engine);
            }
            break;
        default:
        {
            characters.markBlockingCells(marks);
            // The id may belong to nobody, hence the null test. Setting hitTicks directly reaches
            // values from 0 to 11 without a hit order first.
            if (zq::WorldCharacter* hit = characters.find(in.byte() % 12))
            {
                hit->hitTicks = in.byte() % 12;
            }
            break;
        }
        }
        // Checking after each operation, not once at the end, stops the run at the order that
        // broke a rule.
        for (const auto& character : characters.characters)
        {
            const zq::CharacterMovement& movement = character->movement;
            check(movement.pathCount >= 0 && movement.pathCount <= zq::Path::kMaxCells);
            // isfinite is false for NaN as well as for both infinities, which a plain range
            // comparison could miss.
            check(std::isfinite(movement.x) && std::isfinite(movement.y) && std::isfinite(movement.heading));
        }
    }
    return 0;
}

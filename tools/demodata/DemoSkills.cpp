// The skill effects' models: boxes shaped like what each effect is named for, textured with the skill pictures of
// the effect art (flame, ice, storm, runes, lightning on black, which the game adds to the frame, and a rock).
#include "tools/demodata/DemoData.hpp"
#include "tools/demodata/DemoMath.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitProps.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace zq::demodata
{

namespace
{

using testkit::KitPropBox;

/// A box `length` long along `from` to `to`, `thickness` square across, showing the whole picture.
KitPropBox beam(Vec3 from, Vec3 to, float thickness, int mesh = 0)
{
    const Vec3 d = to - from;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const Vec3 centre = (from + to) * 0.5f;
    const Vec3 half{length / 2.0f, thickness / 2.0f, thickness / 2.0f};
    // Its x axis turned up by the climb, then round z to the heading.
    const Vec3 turn{0.0f, -std::asin(d.z / length), std::atan2(d.y, d.x)};
    return {centre - half, centre + half, 0, turn, mesh, true};
}

/// `count` upright panels standing round a circle of `radius` from `bottom` to `top`, edge to edge, turned
/// `twist` radians round it.
void addRing(std::vector<KitPropBox>& boxes, int count, float radius, float bottom, float top, float twist,
             float thickness, int mesh = 0)
{
    const float width = 2.0f * kPi * radius / static_cast<float>(count) * 1.05f;
    for (int i = 0; i < count; ++i)
    {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(count) + twist;
        const Vec3 centre{radius * std::cos(a), radius * std::sin(a), (bottom + top) / 2.0f};
        const Vec3 half{width / 2.0f, thickness / 2.0f, (top - bottom) / 2.0f};
        boxes.push_back({centre - half, centre + half, 0, Vec3{0.0f, 0.0f, a + kPi / 2.0f}, mesh, true});
    }
}

/// A ball of two crossed boxes `radius` across each way with a tail of shrinking boxes behind it along +y, all in
/// `mesh`: what flies towards -y.
void addComet(std::vector<KitPropBox>& boxes, float radius, int mesh)
{
    boxes.push_back({{-radius, -radius, -radius}, {radius, radius, radius}, 0, {0.3f, 0.8f, 0.2f}, mesh, true});
    boxes.push_back({Vec3{-radius, -radius, -radius} * 0.95f,
                     Vec3{radius, radius, radius} * 0.95f,
                     0,
                     {0.9f, 0.2f, 0.7f},
                     mesh,
                     true});
    const float tail[][2] = {{1.5f, 0.75f}, {2.6f, 0.55f}, {3.5f, 0.35f}, {4.1f, 0.2f}};
    for (const auto& [along, size] : tail)
    {
        const float y = along * radius;
        const float half = size * radius;
        boxes.push_back({{-half, y - half, -half}, {half, y + half, half}, 0, {0.0f, 0.7f * along, 0.4f}, mesh, true});
    }
}

/// A fireball: a molten rock (mesh 0) in a ball of flames with a tail of flames behind it along +y (mesh 1, the
/// glowing one); it flies towards -y.
testkit::BmdSpec fireball()
{
    std::vector<KitPropBox> boxes{
        {{-25, -25, -25}, {25, 25, 25}, 0, {}, 0, true},
        {{-24, -24, -24}, {24, 24, 24}, 0, {0.6f, 0.6f, 0.6f}, 0, true},
    };
    addComet(boxes, 40.0f, 1);
    const std::string pictures[] = {"DemoRock.jpg", "DemoFlame.jpg"};
    return testkit::kitProp(boxes, pictures);
}

/// A ball of energy with its tail, flying towards -y.
testkit::BmdSpec energyBall()
{
    std::vector<KitPropBox> boxes;
    addComet(boxes, 30.0f, 0);
    return testkit::kitProp(boxes, "DemoBlast.jpg");
}

/// Ice crystals bursting from the ground: a tall one in the middle and seven leaning out round it; its one action
/// of eight keys lifts them out of the ground over the first five and holds them there.
testkit::BmdSpec iceCrystals()
{
    std::vector<KitPropBox> boxes{{{-18, -18, -10}, {18, 18, 230}, 0, {0.0f, 0.0f, kPi / 4.0f}, 0, true}};
    for (int i = 0; i < 7; ++i)
    {
        const float a = 2.0f * kPi * static_cast<float>(i) / 7.0f;
        const float height = 120.0f + 20.0f * static_cast<float>(i % 3);
        const float lean = 0.45f;
        const Vec3 out{std::sin(lean) * std::cos(a), std::sin(lean) * std::sin(a), std::cos(lean)};
        const Vec3 base{30.0f * std::cos(a), 30.0f * std::sin(a), -10.0f};
        boxes.push_back(beam(base, base + out * height, 22.0f));
    }
    testkit::BmdSpec spec = testkit::kitProp(boxes, "DemoIce.jpg", 1, 8);
    std::vector<Vec3>& rise = spec.bones[0].actions[0].positions;
    for (std::size_t key = 0; key < rise.size(); ++key)
    {
        rise[key] = Vec3{0.0f, 0.0f, key < 5 ? -200.0f + 40.0f * static_cast<float>(key) : 0.0f};
    }
    return spec;
}

/// A tornado: rings of panels that widen and twist as they climb, 330 high.
testkit::BmdSpec tornado()
{
    std::vector<KitPropBox> boxes;
    for (int layer = 0; layer < 10; ++layer)
    {
        const auto l = static_cast<float>(layer);
        addRing(boxes, 8, 25.0f + 14.0f * l, 30.0f * l, 30.0f * l + 36.0f, 0.35f * l, 4.0f);
    }
    return testkit::kitProp(boxes, "DemoStorm.jpg");
}

/// A magic circle lying on the ground, 500 across: a flat slab whose top shows the runes.
testkit::BmdSpec skillMagicCircle()
{
    const std::vector<KitPropBox> boxes{{{-250, -250, 1}, {250, 250, 3}, 0, {}, 0, true}};
    return testkit::kitProp(boxes, "DemoCircle.jpg");
}

/// A ring of fire round the caster: a wall of flame panels, 230 out and 70 high.
testkit::BmdSpec fireRing()
{
    std::vector<KitPropBox> boxes;
    addRing(boxes, 24, 230.0f, 0.0f, 70.0f, 0.0f, 3.0f);
    return testkit::kitProp(boxes, "DemoFlame.jpg");
}

/// A bolt of lightning falling tip first: a zigzag 440 high above its tip, with a glowing knot at the tip.
testkit::BmdSpec lightningBolt()
{
    const Vec3 points[] = {{0, 0, 0}, {25, 10, 110}, {-20, -5, 220}, {15, 5, 330}, {0, 0, 440}};
    std::vector<KitPropBox> boxes{{{-20, -20, -20}, {20, 20, 20}, 0, {kPi / 4.0f, kPi / 4.0f, 0.0f}, 0, true}};
    for (std::size_t i = 0; i + 1 < std::size(points); ++i)
    {
        boxes.push_back(beam(points[i], points[i + 1], 18.0f));
    }
    return testkit::kitProp(boxes, "DemoBlast.jpg");
}

/// An inferno: sixteen tongues of flame round a circle of 220, tall and short by turns, and eight lower ones
/// inside at 120.
testkit::BmdSpec inferno()
{
    std::vector<KitPropBox> boxes;
    for (int i = 0; i < 16; ++i)
    {
        const float a = 2.0f * kPi * static_cast<float>(i) / 16.0f;
        const Vec3 centre{220.0f * std::cos(a), 220.0f * std::sin(a), 0.0f};
        const float height = i % 2 == 0 ? 150.0f : 95.0f;
        boxes.push_back(
            {centre + Vec3{-30, -6, 0}, centre + Vec3{30, 6, height}, 0, {0.0f, 0.0f, a + kPi / 2.0f}, 0, true});
    }
    addRing(boxes, 8, 120.0f, 0.0f, 70.0f, kPi / 8.0f, 10.0f);
    return testkit::kitProp(boxes, "DemoFlame.jpg");
}

/// A cloud of poison round its target: five puffs of green smoke (mesh 1, the glowing one) with a drop of poison
/// in each (mesh 0).
testkit::BmdSpec poisonCloud()
{
    const Vec3 puffs[] = {{0, 0, 60}, {45, 10, 40}, {-40, 20, 50}, {10, -45, 45}, {-15, 35, 95}};
    std::vector<KitPropBox> boxes;
    for (const Vec3& at : puffs)
    {
        const Vec3 half{32, 32, 32};
        boxes.push_back({at - half * 0.3f, at + half * 0.3f, 0, {0.8f, 0.5f, 0.2f}, 0, true});
        boxes.push_back({at - half, at + half, 0, {0.4f, 0.3f, 0.8f}, 1, true});
    }
    const std::string pictures[] = {"DemoPoisonDrop.jpg", "DemoPoison.jpg"};
    return testkit::kitProp(boxes, pictures);
}

/// A rock the size of a fist or two, for the stones a blow throws up.
testkit::BmdSpec stone(bool pair)
{
    std::vector<KitPropBox> boxes{{{-15, -13, -11}, {15, 13, 11}, 0, {0.4f, 0.2f, 0.7f}, 0, true}};
    if (pair)
    {
        boxes.push_back({{4, -8, 6}, {22, 10, 20}, 0, {0.9f, 0.5f, 0.1f}, 0, true});
    }
    return testkit::kitProp(boxes, "DemoStone.jpg");
}

/// A splinter of ice, long along z.
testkit::BmdSpec iceShard()
{
    const std::vector<KitPropBox> boxes{{{-5, -5, -22}, {5, 5, 22}, 0, {0.3f, 0.2f, kPi / 4.0f}, 0, true}};
    return testkit::kitProp(boxes, "DemoIce.jpg");
}

/// A streak of smoke 120 long down from its point, for what falls trailing smoke.
testkit::BmdSpec smokeTail()
{
    const std::vector<KitPropBox> boxes{{{-10, -10, -120}, {10, 10, 0}, 0, {0.0f, 0.0f, kPi / 4.0f}, 0, true}};
    return testkit::kitProp(boxes, "DemoStorm.jpg");
}

/// A flash on the ground: a flat slab 240 across whose top shows a star.
testkit::BmdSpec groundFlash()
{
    const std::vector<KitPropBox> boxes{{{-120, -120, 0}, {120, 120, 2}, 0, {}, 0, true}};
    return testkit::kitProp(boxes, "DemoFlash.jpg");
}

/// Piece `number` (1 to 8) of a ground quake: glowing cracks running out over the ground, or for the pieces 3 and
/// 6, which do not glow, slabs of rock standing up out of it.
testkit::BmdSpec quakePiece(int number)
{
    const bool rocks = number == 3 || number == 6;
    const int count = 3 + number % 4;
    std::vector<KitPropBox> boxes;
    for (int i = 0; i < count; ++i)
    {
        const float a =
            2.0f * kPi * static_cast<float>(i) / static_cast<float>(count) + 0.7f * static_cast<float>(number);
        const Vec3 out{std::cos(a), std::sin(a), 0.0f};
        const float reach = 100.0f + 20.0f * static_cast<float>(number) + 30.0f * static_cast<float>(i % 2);
        if (rocks)
        {
            const Vec3 at = out * (reach * 0.5f);
            boxes.push_back({at + Vec3{-25, -12, -10}, at + Vec3{25, 12, 60}, 0, {0.3f, 0.2f, a}, 0, true});
        }
        else
        {
            // Each crack bends once half way out.
            const Vec3 bend = out * (reach * 0.5f) + Vec3{-out.y, out.x, 0.0f} * 15.0f + Vec3{0, 0, 1};
            boxes.push_back(beam(Vec3{0, 0, 1}, bend, 10.0f));
            boxes.push_back(beam(bend, out * reach + Vec3{0, 0, 1}, 7.0f));
        }
    }
    return testkit::kitProp(boxes, rocks ? "DemoStone.jpg" : "DemoCrack.jpg");
}

/// A spear of light 260 long pointing towards -y, its head a flat blade.
testkit::BmdSpec lightSpear()
{
    const std::vector<KitPropBox> boxes{{{-4, -100, -4}, {4, 160, 4}, 0, {}, 0, true},
                                        {{-14, -150, -2}, {14, -100, 2}, 0, {}, 0, true}};
    return testkit::kitProp(boxes, "DemoBlast.jpg");
}

/// A piercing shot's flash: a spike 300 long towards -y (mesh 0) and a flat cross round it (mesh 1), which the wide
/// shot shows alone.
testkit::BmdSpec piercingFlash()
{
    const std::vector<KitPropBox> boxes{{{-6, -300, -6}, {6, 0, 6}, 0, {}, 0, true},
                                        {{-80, -20, -6}, {80, 0, 6}, 0, {}, 1, true},
                                        {{-6, -20, -80}, {6, 0, 80}, 0, {}, 1, true}};
    const std::string pictures[] = {"DemoBlast.jpg", "DemoBlast.jpg"};
    return testkit::kitProp(boxes, pictures);
}

} // namespace

void writeDemoSkillModels(const std::filesystem::path& folder)
{
    writeDemoModel(folder, "Skill/Fire01.bmd", fireball());
    writeDemoModel(folder, "Skill/Ice01.bmd", iceCrystals());
    writeDemoModel(folder, "Skill/Storm01.bmd", tornado());
    writeDemoModel(folder, "Skill/Circle01.bmd", skillMagicCircle());
    writeDemoModel(folder, "Skill/Circle02.bmd", fireRing());
    writeDemoModel(folder, "Skill/Blast01.bmd", lightningBolt());
    writeDemoModel(folder, "Skill/Inferno01.bmd", inferno());
    writeDemoModel(folder, "Skill/Magic02.bmd", energyBall());
    writeDemoModel(folder, "Skill/Poison01.bmd", poisonCloud());
    writeDemoModel(folder, "Skill/Stone01.bmd", stone(false));
    writeDemoModel(folder, "Skill/Stone02.bmd", stone(true));
    writeDemoModel(folder, "Skill/Ice02.bmd", iceShard());
    writeDemoModel(folder, "Skill/Tail.bmd", smokeTail());
    writeDemoModel(folder, "Skill/Flashing.bmd", groundFlash());
    for (int number = 1; number <= 8; ++number)
    {
        const std::string path = "Skill/EarthQuake0" + std::to_string(number) + ".bmd";
        writeDemoModel(folder, path, quakePiece(number));
    }
    writeDemoModel(folder, "Skill/RidingSpear01.bmd", lightSpear());
    writeDemoModel(folder, "Skill/Piercing.bmd", piercingFlash());
}

} // namespace zq::demodata

// The demo's small creatures and hidden props: the first town's birds and shallow fish, the vale's butterflies, the
// event sky's flyer, the pose box that marks where a body sits or leans (the world never draws it); and the NPCs built
// of human parts.
#include "tools/demodata/DemoArt.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitCreatures.hpp"
#include "tools/testkit/KitProps.hpp"
#include "tools/testkit/SoundWriters.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace zq::demodata
{

namespace
{

using testkit::KitPropBox;

// A picture of four quarters for a box model: body, detail, underside and a dark quarter.
Picture quarters(Rgba body, Rgba detail, Rgba under, Rgba dark, std::uint32_t seed)
{
    Picture p(64, 64);
    p.fillRect(0, 0, 32, 32, body);
    p.fillRect(32, 0, 32, 32, detail);
    p.fillRect(0, 32, 32, 32, under);
    p.fillRect(32, 32, 32, 32, dark);
    p.grain(0, 0, 64, 64, 0.12f, seed);
    return p;
}

// A small bird facing -y: a body, a head with a beak, two spread wings and a tail; two actions (flying and
// perched) in which nothing moves.
std::vector<KitPropBox> bird()
{
    return {{{-5, -8, 0}, {5, 10, 8}, 0},  {{-4, -15, 3}, {4, -8, 10}, 0}, {{-1, -19, 5}, {1, -15, 7}, 1},
            {{-24, -4, 5}, {-5, 6, 7}, 2}, {{5, -4, 5}, {24, 6, 7}, 2},    {{-3, 10, 4}, {3, 18, 6}, 3}};
}

// A butterfly facing -y: a thin body, two broad fore wings and two smaller hind wings raised a little, feelers.
std::vector<KitPropBox> butterfly()
{
    return {{{-1.2f, -7, 0}, {1.2f, 7, 2.4f}, 3},
            {{-17, -9, 1.4f}, {-1, 1, 1.8f}, 0, {0, -0.35f, 0}},
            {{1, -9, 1.4f}, {17, 1, 1.8f}, 0, {0, 0.35f, 0}},
            {{-12, 0, 1.2f}, {-1, 9, 1.6f}, 1, {0, -0.25f, 0}},
            {{1, 0, 1.2f}, {12, 9, 1.6f}, 1, {0, 0.25f, 0}},
            {{-3, -12, 1.6f}, {-0.6f, -7, 2.0f}, 3, {0, 0, 0.4f}},
            {{0.6f, -12, 1.6f}, {3, -7, 2.0f}, 3, {0, 0, -0.4f}}};
}

// An arrow flying towards -y: a shaft, a head and fletching.
std::vector<KitPropBox> arrow()
{
    return {{{-1, -30, -1}, {1, 30, 1}, 0},
            {{-2.5f, -38, -1.5f}, {2.5f, -30, 1.5f}, 1},
            {{-0.3f, 22, -4}, {0.3f, 32, 4}, 2},
            {{-4, 22, -0.3f}, {4, 32, 0.3f}, 2}};
}

// A fish in the shallows facing -y: a body, a tail fin and a back fin.
std::vector<KitPropBox> fish()
{
    return {{{-4, -14, 0}, {4, 10, 7}, 0}, {{-1, 10, 0}, {1, 18, 9}, 1}, {{-1, -4, 7}, {1, 6, 11}, 1}};
}

// Where a triangle of a kit person lies, by the bone that carries it.
enum class Region
{
    Head,
    Torso, ///< pelvis, chest and what hangs from them (a robe)
    Arm,
    Hand,
    Thigh,
    Shin,
};

// The region of every bone of a kit person: the head and hands by their numbers, the chest as the head's parent,
// the pelvis as the chest's; arms hang from the chest, legs from the pelvis (a thigh, then its shin).
std::vector<Region> regions(const testkit::BmdSpec& spec, const testkit::KitCreatureShape& shape)
{
    const auto parent = [&](int b)
    { return b <= 0 ? -1 : static_cast<int>(spec.bones[static_cast<std::size_t>(b)].parent); };
    const int chest = parent(shape.headBone);
    const int pelvis = parent(chest);
    std::vector<Region> out(spec.bones.size(), Region::Torso);
    for (int b = 0; b < static_cast<int>(spec.bones.size()); ++b)
    {
        Region& r = out[static_cast<std::size_t>(b)];
        if (b == shape.headBone)
        {
            r = Region::Head;
        }
        else if (b == shape.leftHandBone || b == shape.rightHandBone)
        {
            r = Region::Hand;
        }
        else if (b != chest && b != pelvis && b > 0)
        {
            // Up the chain to the bone below the chest or the pelvis, counting the steps.
            int steps = 0;
            int at = b;
            while (parent(at) > 0 && parent(at) != chest && parent(at) != pelvis)
            {
                at = parent(at);
                ++steps;
            }
            if (parent(at) == chest)
            {
                r = Region::Arm;
            }
            else if (parent(at) == pelvis)
            {
                r = steps == 0 ? Region::Thigh : Region::Shin;
            }
        }
    }
    return out;
}

// An NPC of human parts: its skeleton at `path` (no mesh of its own) and each part's model.
struct PartedNpc
{
    const char* path;
    const char* texture;
    float robe;
    Rgba cloth;
    std::vector<std::pair<const char*, std::vector<Region>>> parts;
};

} // namespace

void writeDemoNpcParts(const std::filesystem::path& folder)
{
    using R = Region;
    const std::vector<Region> manUpper{R::Torso, R::Arm, R::Thigh};
    const std::vector<Region> girlUpper{R::Torso, R::Arm, R::Hand};
    const std::vector<PartedNpc> npcs{
        {"NPC/Man01.bmd",
         "PlaceMan",
         0.0f,
         {100, 110, 60, 255},
         {{"NPC/ManHead01.bmd", {R::Head}},
          {"NPC/ManHead02.bmd", {R::Head}},
          {"NPC/ManUpper01.bmd", manUpper},
          {"NPC/ManUpper02.bmd", manUpper},
          {"NPC/ManGloves01.bmd", {R::Hand}},
          {"NPC/ManGloves02.bmd", {R::Hand}},
          {"NPC/ManBoots01.bmd", {R::Shin}},
          {"NPC/ManBoots02.bmd", {R::Shin}}}},
        {"NPC/Girl01.bmd",
         "PlaceGirl",
         40.0f,
         {90, 140, 200, 255},
         {{"NPC/GirlHead01.bmd", {R::Head}},
          {"NPC/GirlUpper01.bmd", girlUpper},
          {"NPC/GirlLower01.bmd", {R::Thigh, R::Shin}}}},
        {"NPC/Female01.bmd",
         "PlaceFemale",
         60.0f,
         {170, 60, 90, 255},
         {{"NPC/FemaleHead02.bmd", {R::Head}},
          {"NPC/FemaleUpper02.bmd", girlUpper},
          {"NPC/FemaleLower02.bmd", {R::Thigh}},
          {"NPC/FemaleBoots02.bmd", {R::Shin}}}},
    };
    std::uint32_t seed = 540;
    for (const PartedNpc& npc : npcs)
    {
        testkit::KitCreatureShape shape = personShape(npc.robe);
        writeCreature(folder, npc.path, npc.texture, shape,
                      {{226, 190, 160, 255}, npc.cloth, {50, 40, 34, 255}, {70, 90, 60, 255}, CreatureFace::Person},
                      seed++);
        shape.textureName = std::string(npc.texture) + ".jpg";
        testkit::BmdSpec whole = testkit::kitCreature(shape);
        const std::vector<Region> byBone = regions(whole, shape);
        for (const auto& [path, regionsKept] : npc.parts)
        {
            const std::vector<Region>& keep = regionsKept;
            testkit::BmdSpec part = whole;
            for (testkit::BmdSpecMesh& mesh : part.meshes)
            {
                std::erase_if(mesh.triangles,
                              [&](const testkit::BmdSpecTriangle& t)
                              {
                                  const auto bone = mesh.vertices[static_cast<std::size_t>(t.vertex[0])].bone;
                                  return std::find(keep.begin(), keep.end(), byBone[static_cast<std::size_t>(bone)]) ==
                                         keep.end();
                              });
            }
            writeDemoModel(folder, path, part);
        }
        whole.meshes.clear();
        writeDemoModel(folder, npc.path, whole);
    }
}

void writeDemoCritters(const std::filesystem::path& folder)
{
    writeDemoModel(folder, "Object1/Bird01.bmd", testkit::kitProp(bird(), "DemoBird.jpg", 2));
    testkit::writeFile((folder / "Object1/DemoBird.OZJ").string(),
                       ozjOf(quarters(Rgba{120, 90, 60, 255}, Rgba{240, 180, 40, 255}, Rgba{80, 60, 44, 255},
                                      Rgba{40, 30, 24, 255}, 11)));
    writeDemoModel(folder, "Object1/Fish01.bmd", testkit::kitProp(fish(), "DemoFish.jpg", 2));
    testkit::writeFile((folder / "Object1/DemoFish.OZJ").string(),
                       ozjOf(quarters(Rgba{110, 150, 170, 255}, Rgba{200, 120, 60, 255}, Rgba{220, 230, 235, 255},
                                      Rgba{40, 50, 60, 255}, 12)));
    // The vale's butterflies: drawn bright whatever the light, so their wings are soft colours, not white.
    writeDemoModel(folder, "Object1/Butterfly01.bmd", testkit::kitProp(butterfly(), "DemoButterfly.jpg", 2));
    Picture wings =
        quarters(Rgba{236, 150, 40, 255}, Rgba{200, 96, 30, 255}, Rgba{240, 200, 120, 255}, Rgba{40, 30, 28, 255}, 14);
    for (const float x : {4.0f, 36.0f})
    {
        wings.ellipse(x + 12, 10, 4, 4, Rgba{40, 30, 28, 255});
        wings.ellipse(x + 12, 10, 2, 2, Rgba{250, 240, 210, 255});
    }
    testkit::writeFile((folder / "Object1/DemoButterfly.OZJ").string(), ozjOf(wings));
    // The birds' two calls: short high chirps.
    testkit::writeFile((folder / "Sound/aBird1.wav").string(), testkit::toneWav(2400.0, 0.12, 5000, 2.0));
    testkit::writeFile((folder / "Sound/aBird2.wav").string(), testkit::toneWav(3100.0, 0.08, 5000, 2.0));
    // The arrow a bow shoots.
    writeDemoModel(folder, "Skill/Arrow01.bmd", testkit::kitProp(arrow(), "DemoArrow.jpg"));
    // The bomb arrow: a dark ball on the arrow's head.
    std::vector<KitPropBox> bombArrow = arrow();
    bombArrow.push_back({{-6, -50, -6}, {6, -38, 6}, 3});
    writeDemoModel(folder, "Skill/ArrowBomb01.bmd", testkit::kitProp(bombArrow, "DemoArrow.jpg"));
    testkit::writeFile((folder / "Skill/DemoArrow.OZJ").string(),
                       ozjOf(quarters(Rgba{150, 110, 60, 255}, Rgba{200, 205, 215, 255}, Rgba{230, 230, 220, 255},
                                      Rgba{40, 30, 24, 255}, 13)));
    const std::vector<KitPropBox> box{{{-40, -40, 0}, {40, 40, 60}, 0}};
    writeDemoModel(folder, "Object1/PoseBox01.bmd", testkit::kitProp(box, "DemoBird.jpg"));

    // The event sky's flyer: a winged creature whose mouth is bone 11, flying in action 7 (a copy of its walk).
    testkit::KitCreatureShape flyer = personShape(0.0f);
    flyer.legLength = 30.0f;
    flyer.bodyLength = 50.0f;
    flyer.bodyWidth = 34.0f;
    flyer.bodyDepth = 20.0f;
    flyer.headSize = 22.0f;
    flyer.legThickness = 10.0f;
    flyer.armLength = 90.0f; // the wings
    flyer.armThickness = 4.0f;
    flyer.headBone = 11;
    const CreatureLook look{Rgba{70, 60, 90, 255}, Rgba{120, 40, 50, 255}, Rgba{30, 24, 34, 255},
                            Rgba{255, 200, 60, 255}, CreatureFace::Monster};
    writeCreature(folder, "Monster/Monster32.bmd", "EventFlyer", flyer, look, 320);
    flyer.textureName = "EventFlyer.jpg";
    testkit::BmdSpec spec = testkit::kitCreature(flyer);
    while (spec.actions.size() < 8)
    {
        spec.actions.push_back(spec.actions[2]);
        for (testkit::BmdSpecBone& bone : spec.bones)
        {
            if (!bone.dummy)
            {
                bone.actions.push_back(bone.actions[2]);
            }
        }
    }
    writeDemoModel(folder, "Monster/Monster32.bmd", spec);
}

} // namespace zq::demodata

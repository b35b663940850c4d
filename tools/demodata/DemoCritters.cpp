// The demo's small creatures and hidden props: the first town's birds and shallow fish, the event sky's flyer, and
// the pose box that marks where a body sits or leans (the world never draws it).
#include "tools/demodata/DemoArt.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitCreatures.hpp"
#include "tools/testkit/KitProps.hpp"

#include <string>
#include <vector>

namespace zq::demodata
{

namespace
{

using testkit::KitPropBox;

void writeBmd(const std::filesystem::path& folder, const std::string& relative, const testkit::BmdSpec& spec)
{
    testkit::writeFile((folder / relative).string(), testkit::bmdFile(testkit::bmdBody(spec), 10));
}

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

// A fish in the shallows facing -y: a body, a tail fin and a back fin.
std::vector<KitPropBox> fish()
{
    return {{{-4, -14, 0}, {4, 10, 7}, 0}, {{-1, 10, 0}, {1, 18, 9}, 1}, {{-1, -4, 7}, {1, 6, 11}, 1}};
}

} // namespace

void writeDemoCritters(const std::filesystem::path& folder)
{
    writeBmd(folder, "Object1/Bird01.bmd", testkit::kitProp(bird(), "DemoBird.jpg", 2));
    testkit::writeFile((folder / "Object1/DemoBird.OZJ").string(),
                       ozjOf(quarters(Rgba{120, 90, 60, 255}, Rgba{240, 180, 40, 255}, Rgba{80, 60, 44, 255},
                                      Rgba{40, 30, 24, 255}, 11)));
    writeBmd(folder, "Object1/Fish01.bmd", testkit::kitProp(fish(), "DemoFish.jpg", 2));
    testkit::writeFile((folder / "Object1/DemoFish.OZJ").string(),
                       ozjOf(quarters(Rgba{110, 150, 170, 255}, Rgba{200, 120, 60, 255}, Rgba{220, 230, 235, 255},
                                      Rgba{40, 50, 60, 255}, 12)));
    const std::vector<KitPropBox> box{{{-40, -40, 0}, {40, 40, 60}, 0}};
    writeBmd(folder, "Object1/PoseBox01.bmd", testkit::kitProp(box, "DemoBird.jpg"));

    // The event sky's flyer: a winged creature whose mouth is bone 11, flying in action 7 (a copy of its walk).
    testkit::KitCreatureShape flyer = personShape(0.0f);
    flyer.legLength = 30.0f;
    flyer.bodyLength = 50.0f;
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
    writeBmd(folder, "Monster/Monster32.bmd", spec);
}

} // namespace zq::demodata

// The demo's monsters and NPCs: kit monsters at the paths the character catalog gives their types.
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitMonsterPosts.hpp"

namespace zq::demodata
{

namespace
{

struct DemoMonster
{
    const char* path;
    float height;
};

// Heights tell the kinds apart in a picture; the castle gate and its statue share one shape, so that their
// bone-vertex points differ by the gate offset alone.
constexpr DemoMonster kMonsters[] = {
    {"Monster/Monster01.bmd", 120.0f}, {"Monster/Monster08.bmd", 140.0f}, {"Monster/Monster16.bmd", 110.0f},
    {"Monster/Monster23.bmd", 150.0f}, {"Monster/Monster33.bmd", 90.0f},  {"Monster/Monster36.bmd", 130.0f},
    {"Monster/Monster61.bmd", 200.0f}, {"Monster/Monster62.bmd", 200.0f}, {"NPC/ZezoduTrader01.bmd", 160.0f},
    {"NPC/Smith01.bmd", 160.0f},       {"NPC/Wizard01.bmd", 160.0f},
};

} // namespace

void writeDemoMonsters(const std::filesystem::path& folder)
{
    for (const DemoMonster& monster : kMonsters)
    {
        testkit::writeFile(
            (folder / monster.path).string(),
            testkit::bmdFile(testkit::bmdBody(testkit::kitMonsterPost(monster.height, "KitMonsterPost.jpg")), 10));
    }
    testkit::writeFile((folder / "Monster/KitMonsterPost.OZJ").string(), testkit::solidOzj(8, 150, 90, 60));
    testkit::writeFile((folder / "NPC/KitMonsterPost.OZJ").string(), testkit::solidOzj(8, 90, 120, 150));
}

} // namespace zq::demodata

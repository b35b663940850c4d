// The demo Data folder's pictures and model read back through the data folder, and the box's lid opens; the NPCs
// of human parts split a whole person between their parts; the event sky's flyer has its mouth bone and flight;
// every model stores each face once.
#include "core/DataFolder.hpp"
#include "graphics/BmdModel.hpp"
#include "graphics/GameImage.hpp"
#include "graphics/Skeleton.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoArt.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/KitCreatures.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

TEST(DemoAssets, PicturesAndTheAnimatedBoxReadBack)
{
    const auto root = zq::test::scratchFolder();
    zq::demodata::writeDemoAssets(root);
    const zq::DataFolder data(root);

    const auto box = zq::decodeOzj(data.read(zq::gameImagePath("object1/box.jpg")).value());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->width, 32);
    const auto logo = zq::decodeOzt(data.read(zq::gameImagePath("Interface/Logo.tga")).value());
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->width, 64);
    EXPECT_EQ(logo->pixels[3], 0); // transparent at its left end

    const auto model = zq::readBmd(data.read(zq::demodata::kDemoBoxModel).value());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->version, 12);
    ASSERT_EQ(model->meshes.size(), 1u);
    EXPECT_EQ(model->meshes[0].textureName, "Box.jpg");
    EXPECT_EQ(model->meshes[0].triangles.size(), 12u);
    ASSERT_EQ(model->bones.size(), 2u);
    ASSERT_EQ(model->actions.size(), 2u);

    const zq::Skeleton skeleton(*model);
    std::vector<zq::Matrix3x4> pose(2);
    const zq::Vec3 corner = model->meshes[0].vertices[4].position; // a top corner, in the lid's space
    skeleton.evaluate(zq::ActionFrame{0, 0.0f, false}, zq::PoseOptions{}, pose);
    const zq::Vec3 closed = zq::transformPoint(pose[1], corner);
    EXPECT_NEAR(closed.y, -20.0f, 1e-3f);
    EXPECT_NEAR(closed.z, 40.0f, 1e-3f);
    skeleton.evaluate(zq::ActionFrame{1, 4.0f, false}, zq::PoseOptions{}, pose);
    const zq::Vec3 open = zq::transformPoint(pose[1], corner);
    EXPECT_NEAR(open.y, 20.0f, 1e-3f);
    EXPECT_NEAR(open.z, 80.0f, 1e-3f);
}

std::size_t triangles(const zq::BmdModel& model)
{
    std::size_t count = 0;
    for (const zq::BmdMesh& mesh : model.meshes)
    {
        count += mesh.triangles.size();
    }
    return count;
}

TEST(DemoAssets, NpcsOfPartsSplitAWholePersonAndTheFlyerFlies)
{
    const auto root = zq::test::scratchFolder();
    zq::demodata::writeDemoNpcParts(root);
    zq::demodata::writeDemoCritters(root);
    const zq::DataFolder data(root);
    const auto read = [&](const std::string& path)
    {
        auto model = zq::readBmd(data.read(path).value());
        EXPECT_TRUE(model) << path;
        return model.value_or(zq::BmdModel{});
    };

    // Each NPC: the skeleton draws nothing itself, and one look's parts (head, upper, gloves or lower, boots)
    // share out every triangle of a kit person in its robe (0: trousers), none empty: nothing lost or drawn twice.
    struct Npc
    {
        const char* skeleton;
        float robe;
        std::vector<const char*> parts;
    };
    const Npc npcs[] = {
        {"NPC/Man01.bmd",
         0.0f,
         {"NPC/ManHead01.bmd", "NPC/ManUpper01.bmd", "NPC/ManGloves01.bmd", "NPC/ManBoots01.bmd"}},
        {"NPC/Girl01.bmd", 40.0f, {"NPC/GirlHead01.bmd", "NPC/GirlUpper01.bmd", "NPC/GirlLower01.bmd"}},
        {"NPC/Female01.bmd",
         60.0f,
         {"NPC/FemaleHead02.bmd", "NPC/FemaleUpper02.bmd", "NPC/FemaleLower02.bmd", "NPC/FemaleBoots02.bmd"}},
    };
    for (const Npc& npc : npcs)
    {
        const zq::BmdModel skeleton = read(npc.skeleton);
        EXPECT_EQ(triangles(skeleton), 0u) << npc.skeleton;
        std::size_t sum = 0;
        for (const char* part : npc.parts)
        {
            const zq::BmdModel model = read(part);
            EXPECT_GT(triangles(model), 0u) << part;
            EXPECT_EQ(model.bones.size(), skeleton.bones.size()) << part;
            sum += triangles(model);
        }
        std::size_t whole = 0;
        for (const zq::testkit::BmdSpecMesh& mesh :
             zq::testkit::kitCreature(zq::demodata::personShape(npc.robe)).meshes)
        {
            for (const zq::testkit::BmdSpecTriangle& t : mesh.triangles)
            {
                whole += t.corners == 4 ? 2 : 1; // a stored quad reads back as two triangles
            }
        }
        EXPECT_EQ(sum, whole) << npc.skeleton;
    }

    const zq::BmdModel flyer = read("Monster/Monster32.bmd");
    EXPECT_GT(flyer.bones.size(), 11u);
    EXPECT_EQ(flyer.actions.size(), 8u);
}

// Every model the demo Data holds (the launcher's places too) stores each face once, facing one way: no mesh uses an
// edge twice in the same direction. A closed shape's faces stored in both windings would (the reversed copy of a face
// runs each edge as the face beside it does), and so would a face turned the other way from those around it. An
// open quad stored both ways, to be seen from either side, uses each edge once each way.
TEST(DemoAssets, EveryModelStoresEachFaceOnce)
{
    const auto root = zq::test::scratchFolder();
    zq::demodata::writeDemoLauncherData(root);
    const zq::DataFolder data(root);
    std::size_t models = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        const std::string path = std::filesystem::relative(entry.path(), root).generic_string();
        // The game's tables, at the top and in Local/, share the models' extension.
        if (entry.path().extension() != ".bmd" || path.find('/') == std::string::npos || path.starts_with("Local/"))
        {
            continue;
        }
        const auto model = zq::readBmd(data.read(path).value());
        ASSERT_TRUE(model) << path;
        ++models;
        for (std::size_t m = 0; m < model->meshes.size(); ++m)
        {
            std::map<std::pair<int, int>, int> edges;
            for (const zq::BmdTriangle& t : model->meshes[m].triangles)
            {
                for (int c = 0; c < 3; ++c)
                {
                    ++edges[{t.vertex[c], t.vertex[(c + 1) % 3]}];
                }
            }
            int twice = 0;
            for (const auto& [edge, uses] : edges)
            {
                twice += uses > 1 ? 1 : 0;
            }
            EXPECT_EQ(twice, 0) << path << " mesh " << m;
        }
    }
    EXPECT_GT(models, 100u);
}

} // namespace

// The launcher's background world in the scene: nothing without game data; with the demo places the wind and
// the music, each place's characters and wanderers, the switch in the middle of a transition, the 25 Hz tick
// and a place whose map does not load.
#include "core/Audio.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelRenderer.hpp"
#include "launcher/LauncherScene.hpp"
#include "tests/launcher/LauncherSceneFixture.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitObjects.hpp"
#include "tools/testkit/MapWriters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using zq::test::LauncherSceneTest;

class LauncherWorldTest : public LauncherSceneTest
{
protected:
    zq::LauncherSetup worldSetup()
    {
        zq::LauncherSetup s = setup();
        s.seed = 11;
        s.localTime = []
        {
            std::tm noon{};
            noon.tm_hour = 12;
            return noon;
        };
        return s;
    }

    // Steps of at most half a second up to the scene time `time`.
    void advanceTo(double time)
    {
        while (scene().clock() < time - 1e-9)
        {
            scene().simulate(static_cast<float>(std::min(0.5, time - scene().clock())));
        }
    }

    std::size_t recorded(zq::Audio::SoundRequest::Kind kind, std::string_view path)
    {
        for (const auto& request : mApp->audio().takeRecorded())
        {
            mRecorded.push_back(request);
        }
        return static_cast<std::size_t>(std::count_if(mRecorded.begin(), mRecorded.end(),
                                                      [&](const auto& request)
                                                      { return request.kind == kind && request.path == path; }));
    }

    void expectPlace(unsigned index, std::int32_t map, std::size_t characters, std::size_t wanderers)
    {
        EXPECT_EQ(scene().currentPlace(), index);
        ASSERT_NE(scene().world(), nullptr) << "place " << index;
        EXPECT_EQ(scene().world()->mapNumber, map);
        EXPECT_EQ(scene().characters().characters.size(), characters) << "place " << index;
        EXPECT_EQ(scene().wanderers().size(), wanderers) << "place " << index;
        EXPECT_EQ(scene().cameraKeys().size(), zq::launcherPlaces[index].keys.size());
        for (const auto& character : scene().characters().characters)
        {
            EXPECT_TRUE(character->model != nullptr || character->body) << "type " << character->type;
        }
    }

    // Starts with one map object of `type` (the kit model) where the third place's camera starts, on the home cell of
    // its first subject, and runs to that place; marks the object visible as a frame would.
    void startAtAThirdPlaceObject(std::int16_t type)
    {
        mAddData = [type](const fs::path& data)
        {
            const zq::testkit::MapObjectRecord object{type, {22550.0f, 4150.0f, 0.0f}, {}, 1.0f};
            zq::testkit::writeFile((data / "World3" / "EncTerrain3.obj").string(),
                                   zq::testkit::mapObjectsFile(2, std::span(&object, 1)));
            zq::testkit::writeFile((data / "Object3" / ("Object" + std::to_string(type + 1) + ".bmd")).string(),
                                   zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitObject()), 10));
        };
        start(worldSetup(), true, true);
        advanceTo(59.3);
        expectPlace(2, 2, 11, 3);
        ASSERT_EQ(scene().world()->objects.size(), 1u);
        zq::FrameInfo frame;
        frame.width = 1280;
        frame.height = 720;
        frame.step = 1.0f / 75.0f;
        scene().prepareWorld(frame);
        ASSERT_TRUE(scene().world()->objects[0].visible);
    }

    std::vector<zq::Audio::SoundRequest> mRecorded;
};

TEST_F(LauncherWorldTest, withoutGameDataThereIsNoWorldNoSwitchAndNoWind)
{
    start(worldSetup());
    EXPECT_FALSE(scene().backgroundEnabled());
    EXPECT_EQ(scene().world(), nullptr);
    advanceTo(40.0);
    EXPECT_EQ(scene().currentPlace(), 0u);
    EXPECT_EQ(scene().world(), nullptr);
    EXPECT_EQ(scene().tickAccumulator(), 0);
    EXPECT_EQ(recorded(zq::Audio::SoundRequest::Kind::Loop, "Sound/aWind.wav"), 0u);
    const zq::ClearColor ink{13.0f / 255.0f, 15.0f / 255.0f, 22.0f / 255.0f, 1.0f};
    EXPECT_EQ(scene().clearColor(), ink);
}

TEST_F(LauncherWorldTest, thePlacesFollowEachOtherWithTheirCharactersMusicAndCamera)
{
    start(worldSetup(), true, true);
    ASSERT_TRUE(scene().backgroundEnabled());
    expectPlace(0, 0, 17, 5);
    EXPECT_EQ(recorded(zq::Audio::SoundRequest::Kind::Loop, "Sound/aWind.wav"), 1u);
    ASSERT_TRUE(mApp->audio().music().has_value());
    EXPECT_EQ(mApp->audio().music()->name, "Music/RaVarad.mp3");
    // The first pose is the path's first key; with a map the pass clears to the sky.
    EXPECT_EQ(scene().pose().eye, scene().cameraKeys().front().eye);
    const zq::Vec3 sky = scene().skyColour();
    EXPECT_EQ(scene().clearColor(), (zq::ClearColor{sky.x, sky.y, sky.z, 1.0f}));
    EXPECT_NE(scene().clearColor()[2], 22.0f / 255.0f);

    // 1/75 s steps add 8000 units: every third one runs a world tick, which counts the wanderers down.
    std::vector<std::int32_t> countdowns;
    for (const zq::Wanderer& wanderer : scene().wanderers())
    {
        countdowns.push_back(wanderer.countdown);
    }
    const std::int64_t expected[] = {8000, 16000, 0, 8000};
    for (std::size_t i = 0; i < 4; ++i)
    {
        scene().simulate(1.0f / 75.0f);
        EXPECT_EQ(scene().tickAccumulator(), expected[i]) << "step " << i;
        if (i == 2)
        {
            for (std::size_t w = 0; w < countdowns.size(); ++w)
            {
                const std::int32_t now = scene().wanderers()[w].countdown;
                EXPECT_TRUE(now == countdowns[w] - 1 || (countdowns[w] <= 1 && now >= 100 && now <= 224))
                    << "wanderer " << w << ": " << countdowns[w] << " then " << now;
            }
        }
    }
    // A longer step runs several ticks in one call.
    scene().simulate(0.1f); // 60000 more units: two ticks, 20000 left
    EXPECT_EQ(scene().tickAccumulator(), 20000);

    // The place changes when a transition passes its middle.
    advanceTo(36.7);
    EXPECT_EQ(scene().currentPlace(), 0u);
    advanceTo(36.8);
    expectPlace(1, 3, 9, 3);
    EXPECT_EQ(mApp->audio().music()->name, "Music/Zudir.mp3");
    advanceTo(59.3);
    expectPlace(2, 2, 11, 3);
    EXPECT_EQ(mApp->audio().music()->name, "Music/Zezodu.mp3");
    EXPECT_EQ(recorded(zq::Audio::SoundRequest::Kind::Loop, "Sound/aWind.wav"), 1u) << "the wind starts once";
}

TEST_F(LauncherWorldTest, aPlaceWhoseMapDoesNotLoadShowsNoWorldForItsTurn)
{
    start(worldSetup(), true, true);
    fs::remove_all(dataFolder() / "World4");
    advanceTo(36.8);
    EXPECT_EQ(scene().currentPlace(), 1u);
    EXPECT_EQ(scene().world(), nullptr);
    EXPECT_TRUE(scene().characters().characters.empty());
    EXPECT_TRUE(scene().wanderers().empty());
    EXPECT_TRUE(scene().particles().particles().empty());
    const zq::ClearColor ink{13.0f / 255.0f, 15.0f / 255.0f, 22.0f / 255.0f, 1.0f};
    EXPECT_EQ(scene().clearColor(), ink);
    const std::int64_t held = scene().tickAccumulator();
    advanceTo(50.0);
    EXPECT_EQ(scene().tickAccumulator(), held) << "no world time without a world";
    // The cycle goes on to the next place.
    advanceTo(59.3);
    expectPlace(2, 2, 11, 3);
}

// Map 2's lightning posts glow in the background too: the launcher has no hero whose progress could hide them.
TEST_F(LauncherWorldTest, theLightningPostsOfTheThirdPlaceGlow)
{
    // One type-100 post; its sprites go to the frame's billboards.
    ASSERT_NO_FATAL_FAILURE(startAtAThirdPlaceObject(100));
    scene().prepareWorldObjects(1.0f, 0.0f, 1000.0f);
    const std::vector<zq::Sprite>& sprites = scene().sprites();
    ASSERT_EQ(sprites.size(), 2u) << "the spinning pair of lightning";
    EXPECT_EQ(sprites[0].rotation, -sprites[1].rotation);
    EXPECT_NEAR(sprites[0].position.z, scene().world()->objects[0].position.z + 150.0f, 1.0f)
        << "150 above the post's root";
}

// The background draws the special objects' own passes as the game does: on the tower map a type-19 object wears
// a chrome coat over its plain draw. The places lie on maps without such objects, so the shown world is moved onto
// the tower map.
TEST_F(LauncherWorldTest, specialObjectsDrawTheirOwnPasses)
{
    ASSERT_NO_FATAL_FAILURE(startAtAThirdPlaceObject(19));
    const zq::Texture* chrome = mApp->bodyRenderer().chromeTexture();
    ASSERT_NE(chrome, nullptr);
    // The draws the objects' pass adds on a map, and how many of them wear the coat.
    const auto draws = [&](std::int32_t map)
    {
        const_cast<zq::World*>(scene().world())->mapNumber = map;
        const auto& items = mApp->modelRenderer().items();
        const std::size_t before = items.size();
        scene().prepareWorldObjects(1.0f, 0.0f, 1000.0f);
        const auto coated =
            std::count_if(items.begin() + static_cast<std::ptrdiff_t>(before), items.end(),
                          [chrome](const zq::ModelRenderer::Item& item) { return item.draw.texture == chrome; });
        return std::pair{items.size() - before, static_cast<std::size_t>(coated)};
    };
    const auto [plain, plainCoats] = draws(2);
    ASSERT_GT(plain, 0u);
    EXPECT_EQ(plainCoats, 0u);
    EXPECT_EQ(draws(4), std::pair(2 * plain, plain)) << "a coat over each plain draw";
}

} // namespace

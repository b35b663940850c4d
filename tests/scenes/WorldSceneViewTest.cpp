// The world scene's view and frame on the recording backend: the viewport beside side windows, the ground area
// and the objects' marks, sprites-only objects, the screen anchor, the Antilag switches, the render gate and
// the per-frame lists.
#include "graphics/gpu/Gpu.hpp"
#include "scenes/world/GroundArea.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "world/Hero.hpp"
#include "world/PlayerModels.hpp"
#include "world/WorldObjectPass.hpp"

#include <algorithm>
#include <string>

namespace zq::test
{
namespace
{

// The hero's place in map cells. One cell is 100 world units, so positions near the hero are
// written as the cell times 100 plus an offset, with 50 for the middle of a cell.
constexpr int kHeroX = 125;
constexpr int kHeroY = 127;

// Gives a test a scene with the demo world, the hero on the cell above and one frame already
// drawn. That first frame leaves its marks on the objects and its calls in the log, so tests that
// count calls clear the log first. The kit is declared before the scene, which is made from it and
// must be destroyed before it.
struct ViewScene
{
    explicit ViewScene(int width = 640, int height = 480) : kit(false, width, height), scene(makeScene(kit))
    {
        scene->adoptWorld(kit.demoWorld());
        scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), kHeroX, kHeroY,
                                              0.0f);
        frame = kit.frame();
        kit.drawFrame(*scene, frame);
    }

    // Counts the logged calls whose text begins with the prefix. The log is shared by the whole
    // backend and not kept per scene, so the count covers everything since the last
    // clearDummyCalls. Searching with rfind from position 0 can match only at the start of the
    // line.
    std::size_t dummyCalls(const std::string& prefix) const
    {
        const auto& calls = gpu::dummyCalls();
        return static_cast<std::size_t>(std::count_if(
            calls.begin(), calls.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    SceneKit kit;
    std::unique_ptr<WorldScene> scene;
    FrameInfo frame;
};

TEST(WorldSceneView, theViewportNarrowsBesideSideWindowsAndKeepsItsAspect)
{
    ViewScene on(1280, 960);
    WorldScene& scene = *on.scene;
    // The pixel sizes below are canvas units times two, so the numbers depend on this scale.
    ASSERT_EQ(on.kit.canvas.scaleX, 2.0f);
    struct Case
    {
        const char* what;
        bool inventory;
        bool character;
        bool party;
        float width;
    };
    // An open side window takes 190 of the 640 canvas units: one leaves 450 and two leave 260. The
    // party window narrows the view just as the inventory does, but does not count towards
    // twoPanelsOpen here.
    const Case cases[] = {
        {"nothing open", false, false, false, 640},
        {"inventory", true, false, false, 450},
        {"inventory and character", true, true, false, 260},
        {"party alone", false, false, true, 450},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene.testState().inventory.isOpen = c.inventory;
        scene.testState().characterWindow.open = c.character;
        scene.testState().partyWindow->window.open = c.party;
        EXPECT_EQ(scene.viewWidth(), c.width);
        EXPECT_EQ(scene.twoPanelsOpen(), c.inventory && c.character);
        const RenderView view = scene.camera(on.frame);
        EXPECT_EQ(view.viewportWidth, static_cast<int>(c.width * 2.0f));
        // The view is 432 of 480 canvas units high, nine tenths of the frame: 960 pixels give 864,
        // and the low frame of 200 further down gives 180.
        EXPECT_EQ(view.viewportHeight, 864);
        // In a perspective matrix the vertical scale divided by the horizontal one is the aspect
        // ratio. With one window open that is 900 / 864, about 1.04; if it stayed at the full
        // width's 1.48 the picture would look squeezed.
        const float aspect = view.projection.at(1, 1) / view.projection.at(0, 0);
        EXPECT_NEAR(aspect, c.width * 2.0f / 864.0f, 1e-3f);
    }

    FrameInfo low = on.frame;
    low.height = 200;
    EXPECT_EQ(scene.camera(low).viewportHeight, 180);
}

TEST(WorldSceneView, theGroundAreaHoldsTheHerosSurroundingsAndNotTheFarEdge)
{
    const GroundArea area = visibleGroundArea({12500, 12700}, 640, 0);
    // contains takes cells, while objectVisible takes a position in world units. The negative
    // margin demands that the hero's cell lie well inside the area, not merely within its border.
    EXPECT_TRUE(area.contains(125, 127, -30));
    EXPECT_TRUE(area.objectVisible(0, 52, {12550, 12550, 0}));
    // Column 255 is 130 cells away from the hero. The same place is asked for once as a cell and
    // once as an object at 25550 units.
    EXPECT_FALSE(area.contains(255, 127, 0));
    EXPECT_FALSE(area.objectVisible(0, 52, {25550, 12700, 0}));
    // A margin asks the point to lie that far inside.
    const float depth = 1.0e6f;
    EXPECT_FALSE(area.contains(125, 127, -depth));
}

TEST(WorldSceneView, anObjectOutsideTheGroundAreaIsNotPosedEvenInTheFrustum)
{
    ViewScene on;
    WorldScene& scene = *on.scene;
    std::vector<WorldObject>& objects = scene.testState().world->objects;
    const auto nearby = std::find_if(objects.begin(), objects.end(), [](const WorldObject& o) { return o.type == 52; });
    ASSERT_NE(nearby, objects.end());
    WorldObject far = *nearby;
    // A big object straight ahead of the camera, 40 cells away: its sphere reaches into the view, but it stands
    // beyond the area's far edge (22 cells ahead).
    far.scale = 6.0f;
    // The offset of 2830 on both axes is about 4000 units long, which is 40 cells. Its direction,
    // x falling and y rising, is the way the camera looks.
    far.position = far.previousPosition = Vec3{kHeroX * 100.0f, kHeroY * 100.0f, 0} + Vec3{-2830, 2830, 0};
    // The list copies both objects before the vector's contents are replaced. After this line
    // nearby no longer points to a valid element, so the code below uses indices.
    objects = {*nearby, far};

    const RenderView view = scene.camera(on.frame);
    const FrustumPlanes planes = frustumPlanes(multiply(view.projection, view.view));
    // Without this the test could pass for the wrong reason: an object outside the frustum would
    // be left unmarked whatever the ground area says.
    ASSERT_TRUE(sphereInFrustum(planes, objects[1].position, 3600.0f)) << "the far object is in the frustum";
    // Marking has to come before prepareWorldObjects, which poses objects according to these
    // marks.
    scene.markWorldObjects(view, 0.0f);
    EXPECT_TRUE(objects[0].active);
    EXPECT_TRUE(objects[0].visible);
    EXPECT_FALSE(objects[1].active);
    EXPECT_FALSE(objects[1].visible);

    // Starts the palette count afresh, so it holds the bones posed by the next call alone. A bone
    // takes three texels, hence the factor in the comparison; posing the far object too would
    // raise the sum.
    on.kit.renderer.beginFrame();
    scene.prepareWorldObjects(on.frame, 0.0f);
    EXPECT_EQ(on.kit.renderer.paletteTexelCount(),
              static_cast<std::int32_t>(objects[0].model->skeleton.boneCount()) * 3)
        << "only the nearby object is posed";
}

TEST(WorldSceneView, aSpritesOnlyObjectShowsItsGlowAndNoModel)
{
    ViewScene on;
    WorldScene& scene = *on.scene;
    std::vector<WorldObject>& objects = scene.testState().world->objects;
    const auto nearby = std::find_if(objects.begin(), objects.end(), [](const WorldObject& o) { return o.type == 52; });
    ASSERT_NE(nearby, objects.end());
    WorldObject lamp = *nearby;
    lamp.type = 56; // a glowing type of the first map
    // The value -2 leaves the object with its sprites and no model, while -1, used further down,
    // draws it normally.
    lamp.hiddenMesh = -2;
    // The marking pass is not run in this test, so the object is declared visible by hand.
    lamp.visible = true;
    objects = {lamp};

    on.kit.renderer.beginFrame();
    scene.testState().sprites.clear();
    scene.prepareWorldObjects(on.frame, 0.0f);
    EXPECT_FALSE(scene.testState().sprites.empty());
    EXPECT_EQ(on.kit.renderer.paletteTexelCount(), 0);

    // Without glow, a sprites-only object shows nothing; drawn normally, its model is posed.
    objects[0].type = 52;
    scene.testState().sprites.clear();
    scene.prepareWorldObjects(on.frame, 0.0f);
    EXPECT_TRUE(scene.testState().sprites.empty());
    EXPECT_EQ(on.kit.renderer.paletteTexelCount(), 0);
    // No new frame has been begun since the count was found to be 0, so texels above zero can come
    // only from the call that follows.
    objects[0].hiddenMesh = -1;
    objects[0].visible = true;
    scene.prepareWorldObjects(on.frame, 0.0f);
    EXPECT_GT(on.kit.renderer.paletteTexelCount(), 0);
}

TEST(WorldSceneView, objectAnglesTurnTheShortWayRound)
{
    struct Case
    {
        float previous;
        float current;
        float half;
    };
    // Going from 350 to 10 is a turn of +20, so halfway is 360, not 180; the result is not wrapped
    // back to 0. From -720 to 30 the difference of 750 shrinks to 30 once whole turns are removed,
    // which gives -705.
    const Case cases[] = {{350, 10, 360}, {10, 350, 0}, {170, -170, 180}, {0, 90, 45}, {-720, 30, -705}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.previous);
        // The same pair is tried on the x and the z angle, since each axis has to take its own
        // short way.
        EXPECT_NEAR(shortArcAngles({c.previous, 0, 0}, {c.current, 0, 0}, 0.5f).x, c.half, 1e-3f);
        EXPECT_NEAR(shortArcAngles({0, 0, c.previous}, {0, 0, c.current}, 0.5f).z, c.half, 1e-3f);
    }
}

TEST(WorldSceneView, aCharacterBehindTheCameraHasNoScreenAnchor)
{
    ViewScene on;
    WorldScene& scene = *on.scene;
    const std::uint16_t own = on.kit.session.objectIndex();
    // This view is kept for the whole test. It still looks at the first place after the hero has
    // moved, which is what puts the hero behind the camera.
    const RenderView view = scene.camera(on.frame);
    const auto anchor = scene.screenAnchor(own, view, 0.0f);
    ASSERT_TRUE(anchor.has_value());
    // The anchor is in canvas units, so it must fall within the 640 by 432 of the view.
    EXPECT_GT(anchor->first, 0.0f);
    EXPECT_LT(anchor->first, 640.0f);
    EXPECT_GT(anchor->second, 0.0f);
    EXPECT_LT(anchor->second, 432.0f);

    // Moves the hero 20 cells on both axes against the camera's direction. A point behind the
    // camera can still be projected to plausible screen coordinates, so the function must return
    // nothing here.
    scene.testState().heroMovement.place(CharacterMovement::groundOf(*scene.testState().world), kHeroX + 20,
                                         kHeroY - 20, 0.0f);
    EXPECT_FALSE(scene.screenAnchor(own, view, 0.0f).has_value());
    EXPECT_FALSE(scene.screenAnchor(4321, view, 0.0f).has_value()) << "an unknown character";
}

TEST(WorldSceneView, antilagSwitchesTheFloorAndTheObjectsAndMapTenHasNoTerrain)
{
    ViewScene on;
    WorldScene& scene = *on.scene;
    struct Case
    {
        const char* what;
        std::int32_t map;
        bool deleteFloor;
        bool terrainDrawn;
    };
    const Case cases[] = {
        {"plain", 0, false, true},
        {"DeleteFloor", 0, true, false},
        {"map 10", 10, false, false},
    };
    float shade = 0.2f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene.testState().world->mapNumber = c.map;
        on.kit.settings.antilag[3] = c.deleteFloor;
        // A light that differs from the last frame's in every cell.
        shade += 0.2f;
        scene.testState().world->previousLight.assign(kMapCells, Vec3{shade, shade, shade});
        // With previous and current light equal, blending between them gives the same shade at any
        // moment of the frame.
        scene.testState().world->currentLight = scene.testState().world->previousLight;
        // The light arrays were written directly, so the world has to be told that they changed.
        scene.testState().world->lightsRewritten();
        gpu::clearDummyCalls();
        on.kit.drawFrame(scene, on.frame);
        EXPECT_EQ(on.dummyCalls("applyPipeline terrain") > 0, c.terrainDrawn);
        // The upload must not depend on the terrain being drawn. Otherwise the light texture would
        // be out of date when the floor is switched on again.
        EXPECT_EQ(on.dummyCalls("updateImage terrain light"), 1u) << "the changed light is uploaded all the same";
    }

    scene.testState().world->mapNumber = 0;
    on.kit.settings.antilag[3] = false;
    on.kit.settings.antilag[2] = true; // DeleteObjects
    on.kit.drawFrame(scene, on.frame);
    // Earlier frames may have marked objects, so the switch has to clear the marks and not merely
    // skip the drawing.
    EXPECT_TRUE(std::none_of(scene.testState().world->objects.begin(), scene.testState().world->objects.end(),
                             [](const WorldObject& o) { return o.active || o.visible; }));
}

TEST(WorldSceneView, theFrameIsFlushedOnceRightAfterTheGroundAndBeforeTheRest)
{
    ViewScene on;
    WorldScene& scene = *on.scene;
    struct Case
    {
        const char* what;
        bool midFrameFlush;
        bool deleteFloor;
        bool flushed;
    };
    const Case cases[] = {
        {"on", true, false, true},
        {"switched off", false, false, false},
        {"no ground to hand over", true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene.testState().midFrameFlush = c.midFrameFlush;
        on.kit.settings.antilag[3] = c.deleteFloor;
        gpu::clearDummyCalls();
        on.kit.drawFrame(scene, on.frame);
        const auto& calls = gpu::dummyCalls();
        // The flush is tied to the ground: with the floor deleted there is none, even though
        // midFrameFlush is on.
        ASSERT_EQ(on.dummyCalls("flush"), c.flushed ? 1u : 0u);
        if (!c.flushed)
        {
            continue;
        }
        const auto flush = std::find(calls.begin(), calls.end(), "flush");
        const auto startsWith = [](const char* prefix)
        { return [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; }; };
        // Searching backwards finds the last terrain pipeline in the log.
        const auto lastTerrain = std::find_if(calls.rbegin(), calls.rend(), startsWith("applyPipeline terrain"));
        ASSERT_NE(lastTerrain, calls.rend());
        // base() of a reverse iterator points one past the element found. With the pipeline call
        // at index 10 it gives 11, so the flush must be at 12 or later, which leaves room for a
        // draw in between.
        EXPECT_LT(lastTerrain.base() - calls.begin(), flush - calls.begin()) << "the ground is all before it";
        // If no model were drawn at all, find_if would return end(), which is not before the
        // flush, so the check fails in that case too.
        EXPECT_LT(std::find_if(calls.begin(), calls.end(), startsWith("applyPipeline model")), flush)
            << "and so is the hero's body, drawn before the ground";
        EXPECT_NE(std::find_if(flush, calls.end(), startsWith("applyPipeline quads")), calls.end())
            << "the interface comes after it";
        // A pass still ends after the flush, so the flush falls within the frame's drawing and not
        // behind it.
        EXPECT_LT(std::find(flush, calls.end(), "endPass"), calls.end());
    }
}

TEST(WorldSceneView, skillEffectsDrawIntoTheFrameUnlessDeleteSkills)
{
    ViewScene on;
    WorldScene& scene = *on.scene;
    const Texture* flame = scene.testState().skillEffects.flame01Texture;
    ASSERT_NE(flame, nullptr);
    // Draws a frame and adds up the quads of the effect runs that use the flame texture, leaving
    // out other effects in the same batch.
    const auto flameQuads = [&]
    {
        on.kit.drawFrame(scene, on.frame);
        int quads = 0;
        for (const SpriteBatch::Run& run : on.kit.effects.runs())
        {
            quads += run.texture == flame ? run.quadCount : 0;
        }
        return quads;
    };
    EXPECT_EQ(flameQuads(), 0);
    // A burning patch on the ground beside the hero.
    scene.testState().skillEffects.spawnLinkedStep({kHeroX * 100.0f + 50.0f, kHeroY * 100.0f + 50.0f, 0.0f}, {});
    EXPECT_GT(flameQuads(), 0);
    on.kit.settings.antilag[4] = true; // DeleteSkills
    EXPECT_EQ(flameQuads(), 0);
    // The flames return without a new spawn: the switch stops the drawing but leaves the effect in
    // its list.
    on.kit.settings.antilag[4] = false;
    EXPECT_GT(flameQuads(), 0);
}

TEST(WorldSceneView, deleteWingsDrawsTheBodiesWithoutTheirWings)
{
    ViewScene on;
    WorldScene& scene = *on.scene;
    scene.testState().hero = std::make_unique<Hero>(scene.testState().playerModels, 0, scene.heroPositionAt(1.0f),
                                                    Vec3{}, playerScale(0), 0);
    scene.testState().hero->equipment.wingsType = 390;
    const Model* wings = scene.testState().playerModels.itemModel(390);
    ASSERT_NE(wings, nullptr);
    // Draws a frame and counts the items that use the wings' own mesh. Comparing mesh pointers
    // separates the wings from the body and other equipment.
    const auto wingDraws = [&]
    {
        on.kit.drawFrame(scene, on.frame);
        const auto& items = on.kit.renderer.items();
        return std::count_if(items.begin(), items.end(),
                             [wings](const auto& item) { return item.draw.mesh == wings->mesh.get(); });
    };
    EXPECT_GT(wingDraws(), 0);
    on.kit.settings.antilag[0] = true; // DeleteWings
    EXPECT_EQ(wingDraws(), 0);
    on.kit.settings.antilag[0] = false;
    EXPECT_GT(wingDraws(), 0);
}

TEST(WorldSceneView, rendersUnlessAWarpCountsDownOnAMapAndClearsToBlack)
{
    SceneKit kit(false);
    const auto scene = makeScene(kit);
    scene->testState().warpCountdown = 40;
    // A countdown of 40 blocks drawing only once there is a map; before that the scene still
    // renders.
    EXPECT_TRUE(scene->shouldRender()) << "no map";
    scene->adoptWorld(kit.demoWorld());
    EXPECT_FALSE(scene->shouldRender());
    // 31 and 30 are the two sides of the limit: the frame is held back above 30 and drawn again
    // from 30 downwards.
    scene->testState().warpCountdown = 31;
    EXPECT_FALSE(scene->shouldRender());
    scene->testState().warpCountdown = 30;
    EXPECT_TRUE(scene->shouldRender());
    scene->testState().skyColour = {0.5f, 0.7f, 1.0f};
    EXPECT_EQ(scene->clearColor(), (ClearColor{0, 0, 0, 1}));
}

TEST(WorldSceneView, thePerFrameListsAreClearedNotFreed)
{
    ViewScene on;
    WorldScene& scene = *on.scene;
    // Sprites come from a glowing object; bones from every posed object.
    WorldObject lamp = scene.testState().world->objects.front();
    lamp.type = 56;
    lamp.position = lamp.previousPosition = {kHeroX * 100.0f + 50.0f, kHeroY * 100.0f - 150.0f, 0.0f};
    scene.testState().world->objects.push_back(lamp);
    // This frame fills the lists and lets them grow to the size they need. The second frame draws
    // the same content, so it has no reason to grow them further.
    on.kit.drawFrame(scene, on.frame);
    const std::size_t sprites = scene.testState().sprites.capacity();
    const std::size_t bones = scene.testState().boneScratch.capacity();
    const std::size_t worldBones = scene.testState().worldBoneScratch.capacity();
    EXPECT_GT(sprites, 0u);
    EXPECT_GT(bones, 0u);
    EXPECT_TRUE(scene.testState().sprites.empty());
    on.kit.drawFrame(scene, on.frame);
    // clear() keeps a vector's memory, so equal capacities show that the lists are reused. A list
    // replaced by a new one each frame would have lost its storage.
    EXPECT_EQ(scene.testState().sprites.capacity(), sprites);
    EXPECT_EQ(scene.testState().boneScratch.capacity(), bones);
    EXPECT_EQ(scene.testState().worldBoneScratch.capacity(), worldBones);
}

} // namespace
} // namespace zq::test

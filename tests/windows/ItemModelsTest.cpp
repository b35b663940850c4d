// Window item models on the recording graphics backend: where a slot's item is placed and posed, which
// particle list it feeds, the item camera's depth band, and the own passes of the items that draw themselves.
#include "windows/ItemModels.hpp"

#include "core/Audio.hpp"
#include "data/ItemView.hpp"
#include "graphics/ModelLibrary.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "windows/InventoryWindow.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using zq::ItemModelOptions;
using zq::UiRect;
using zq::Vec3;
using zq::testkit::packItem;

// The tangent of half a degree, half the item camera's one-degree field of view. At depth 200 the
// screen's upper edge is therefore 0.0087268678 * 200 = 1.745 units above the axis.
constexpr float kTan = 0.0087268678f;

// Each path gets the same kit sword, so the tests tell items apart by their place and not by their
// shape.
void writeModel(const std::filesystem::path& root, const std::string& path)
{
    zq::test::writeFile(root / path, zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitSword(3)), 10));
}

// The last two numbers are the size in bag cells: the Kris is one wide and two high. Item 1 is
// left undefined on purpose of the test that expects nothing to be drawn for it.
zq::testkit::GameTablesBuilder kitTables()
{
    zq::testkit::GameTablesBuilder builder;
    builder.item(0, zq::testkit::itemDefinition("Kris", 1, 2));
    builder.item(435, zq::testkit::itemDefinition("Orb", 1, 1));
    builder.item(448, zq::testkit::itemDefinition("Apple", 1, 1));
    return builder;
}

// The members build on each other in this order: the graphics give the cache and data, the library
// loads from them, the players use the library, and the window takes all of these. Moving one up
// would hand it objects that are not built yet.
class ItemModelsTest : public ::testing::Test
{
protected:
    // Prepares a single item in a fresh frame and returns what it queued. beginFrame empties the
    // queue, so nothing of an earlier call is mixed in. The options are, in order, the cell, held,
    // hovered and the time in milliseconds.
    std::vector<zq::ModelRenderer::Item> queue(const zq::ItemBytes& bytes, const ItemModelOptions& options)
    {
        g.renderer->beginFrame();
        zq::prepareItemModel(window, *g.renderer, *g.body, bytes, options);
        return g.renderer->items();
    }

    static Vec3 positionOf(const std::vector<zq::ModelRenderer::Item>& items)
    {
        // With nothing queued this gives the origin, whose z of 0 fails the depth checks at -140
        // and -200 instead of reading an empty list.
        return items.empty() ? Vec3{} : items.front().draw.position;
    }

    zq::test::DummyGraphics g{[](const std::filesystem::path& root)
                              {
                                  writeModel(root, "Item/Sword01.bmd");
                                  writeModel(root, "Player/Player.bmd");
                                  writeModel(root, "Item/Potion01.bmd");
                              }};
    zq::ModelLibrary library{*g.data, *g.cache};
    zq::testkit::GameTablesBuilder tables = kitTables();
    zq::PlayerModels players{&library, *g.cache, &tables.gameData()};
    zq::InventoryWindow window{*g.cache, tables.gameData(), players, library};
    zq::ItemBytes sword = packItem({0});
    // The loader finds no file, so picking up and holding items needs no sound data.
    zq::Audio audio{[](std::string_view) { return std::optional<std::vector<std::uint8_t>>{}; }};
};

TEST_F(ItemModelsTest, placesTheModelOnTheViewAxisAndAtTheScreenEdge)
{
    // Held at the screen centre: on the view axis, nearer than the slot depth.
    const Vec3 held = positionOf(queue(sword, {UiRect{320, 240, 0, 0}, true, false, 0.0f}));
    EXPECT_NEAR(held.x, 0.0f, 1e-4f);
    EXPECT_NEAR(held.y, 0.0f, 1e-4f);
    // A held item is 140 units from the camera and one in a slot 200, so the item in the hand
    // covers those below it.
    EXPECT_FLOAT_EQ(held.z, -140.0f);

    window.itemAspect = 16.0f / 9.0f;
    // A rectangle without size cancels the anchor and leaves the bare point. Interface x 640 is
    // the right edge at any aspect: at 16:9 and depth 200 it lies 0.0087268678 * 16 / 9 * 200 =
    // 3.103 units from the axis.
    const Vec3 edge = positionOf(queue(sword, {UiRect{640, 240, 0, 0}, false, false, 0.0f}));
    EXPECT_NEAR(edge.x, kTan * 16.0f / 9.0f * 200.0f, 1e-4f);
    EXPECT_FLOAT_EQ(edge.z, -200.0f);

    // The view's anchor is a fraction of the cell, applied before the point is floored.
    const zq::ItemView view = zq::itemView(0, sword[1], false, &tables.gameData().clientInfo);
    // Without an anchor the expected point below would rest on a value the view does not supply.
    ASSERT_TRUE(view.hasAnchor);
    const Vec3 cell = positionOf(queue(sword, {UiRect{100.5f, 50, 21, 40}, false, false, 0.0f}));
    // The start of 100.5 makes the order count: the anchor's share is added first and the sum
    // floored, so the half unit can still carry into the next whole one.
    const Vec3 expected = zq::screenPointAtDepth(std::floor(100.5f + view.anchor.x * 21.0f),
                                                 std::floor(50.0f + view.anchor.y * 40.0f), 200.0f, 16.0f / 9.0f);
    // The view's offset is added after the mapping, so it counts in units of the item camera's
    // space and not in interface units.
    EXPECT_NEAR(cell.x, view.offset.x + expected.x, 1e-4f);
    EXPECT_NEAR(cell.y, view.offset.y + expected.y, 1e-4f);
}

TEST_F(ItemModelsTest, screenPointAtDepthMapsTheCornersOfTheField)
{
    // Interface y grows downwards and view y upwards, so the top-left corner has a negative x and
    // a positive y: about -1.164 and 0.873 at depth 100. The camera looks along negative z.
    const Vec3 topLeft = zq::screenPointAtDepth(0.0f, 0.0f, 100.0f, 4.0f / 3.0f);
    EXPECT_NEAR(topLeft.x, -kTan * 4.0f / 3.0f * 100.0f, 1e-5f);
    EXPECT_NEAR(topLeft.y, kTan * 100.0f, 1e-5f);
    EXPECT_FLOAT_EQ(topLeft.z, -100.0f);
}

TEST_F(ItemModelsTest, hoveredItemsTurnAtTheirOwnRate)
{
    const auto pose = [&](float timeMs)
    {
        queue(sword, {UiRect{100, 100, 20, 40}, false, true, timeMs});
        // Returned as a copy, since the next call writes its pose into the same buffer.
        return window.poseBuffer;
    };
    const std::vector<zq::Matrix3x4> start = pose(0.0f);
    // The rate is 0.45 degrees per millisecond, so a whole turn takes 800 ms and 1000 ms ends
    // where 200 ms does.
    const std::vector<zq::Matrix3x4> later = pose(1000.0f);  // 450 degrees: 90 modulo a turn
    const std::vector<zq::Matrix3x4> quarter = pose(200.0f); // 90 degrees
    ASSERT_EQ(later.size(), 3u);
    EXPECT_NE(start, later);
    for (std::size_t b = 0; b < later.size(); ++b)
    {
        for (std::size_t i = 0; i < 12; ++i)
        {
            EXPECT_NEAR(later[b].m[i], quarter[b].m[i], 1e-4f) << "bone " << b << " element " << i;
        }
    }
    // A quarter turn about one axis: the rotation between the two poses has trace 1 + 2 cos 90 = 1.
    float trace = 0.0f;
    // Sums the products of equal elements of both poses, which is the trace of one rotation's
    // transpose times the other. It depends on the angle alone, so the test need not know the
    // axis. Elements 3, 7 and 11, the translation, are left out.
    for (int i = 0; i < 3; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            trace += start[0].m[static_cast<std::size_t>(k * 4 + i)] * later[0].m[static_cast<std::size_t>(k * 4 + i)];
        }
    }
    EXPECT_NEAR(trace, 1.0f, 1e-4f);
}

TEST_F(ItemModelsTest, queuesNothingWithoutAModel)
{
    g.renderer->beginFrame();
    // Counted after beginFrame, as the starting value need not be 0. An unchanged count shows that
    // no bones were added for an item that is not drawn.
    const std::int32_t palette = g.renderer->paletteTexelCount();
    // Item 435 at level 3 has no display model.
    zq::prepareItemModel(window, *g.renderer, *g.body, packItem({435, 3}), {UiRect{0, 0, 20, 20}, false, false, 0});
    // Item 1 has no model file.
    zq::prepareItemModel(window, *g.renderer, *g.body, packItem({1}), {UiRect{0, 0, 20, 20}, false, false, 0});
    EXPECT_TRUE(g.renderer->items().empty());
    EXPECT_EQ(g.renderer->paletteTexelCount(), palette);
    EXPECT_TRUE(window.particlesLayer2.empty());
}

TEST_F(ItemModelsTest, particlesGoToTheListOfTheCurrentLayer)
{
    // This is the model the window will draw as well, so an emitter added here takes effect
    // without reloading anything.
    zq::Model* model = players.itemModel(0);
    ASSERT_NE(model, nullptr);
    zq::ParticleEmitterDef def;
    def.texture = "spark.jpg";
    def.rate = 50.0f;
    def.lifespan = 1.0f;
    def.color = {{0, {1, 1, 1}}};
    def.alpha = {{0, 1}};
    def.scale = {{0, {5, 5}}};
    def.cell = {{0, 0}};
    zq::Texture spark = zq::test::plainTexture("spark");
    model->emitters.push_back({def, &spark});

    const auto queueOn = [&](int layer)
    {
        g.renderer->beginFrame();
        // The list is chosen by the renderer's layer at the moment of the call; the options do not
        // name one.
        g.renderer->layer = layer;
        zq::prepareItemModel(window, *g.renderer, *g.body, sword, {UiRect{100, 100, 20, 40}, false, false, 500.0f});
    };
    queueOn(2);
    const std::size_t onTwo = window.particlesLayer2.size();
    EXPECT_GT(onTwo, 0u);
    EXPECT_TRUE(window.particlesLayer3.empty());

    queueOn(3);
    // The first list keeps its size: beginFrame renews the renderer's queue but not the window's
    // particle lists, which go on growing until someone clears them.
    EXPECT_EQ(window.particlesLayer2.size(), onTwo);
    EXPECT_EQ(window.particlesLayer3.size(), onTwo);
    // The emitter points at the local texture, which is gone when the test returns, while the
    // model lives on in the fixture.
    model->emitters.clear();
}

TEST_F(ItemModelsTest, itemCameraPutsWindowItemsInAThinBandBeforeTheWorld)
{
    zq::UiCanvas canvas({}, 12.0f);
    // The viewport is the 640 interface units times this scale: 640 * 1.5 = 960.
    canvas.scaleX = 1.5f;
    const zq::RenderView back = zq::itemPreviewProjection(canvas, 720, false);
    const zq::RenderView front = zq::itemPreviewProjection(canvas, 720, true);
    EXPECT_EQ(back.viewportWidth, 960);
    EXPECT_EQ(back.viewportHeight, 720);
    EXPECT_EQ(back.view, zq::identityMatrix());
    EXPECT_EQ(back.fogEnd, 0.0f);
    // A height of 0 is raised to 1, which keeps the ratio of width to height finite.
    EXPECT_EQ(zq::itemPreviewProjection(canvas, 0, false).viewportHeight, 1);

    // The camera without its depth band, as the yardstick: one degree of view, near plane 20 and
    // far plane 2000.
    const zq::Matrix4x4 plain = zq::perspective(0.017453292f, 960.0f / 720.0f, 20.0f, 2000.0f);
    // Takes a point on the view axis, where x and y are 0, through the two matrix rows that matter
    // for depth, then divides by w.
    const auto depthOf = [](const zq::Matrix4x4& m, float z)
    {
        const float clipZ = m.at(2, 2) * z + m.at(2, 3);
        const float clipW = m.at(3, 2) * z + m.at(3, 3);
        return clipZ / clipW;
    };
    // The near plane, the depth of a held item, that of a slot, and the far plane.
    for (const float z : {-20.0f, -140.0f, -200.0f, -2000.0f})
    {
        const float d = depthOf(plain, z);
        // Depths shrink to a thousandth of their range: a plain depth of 1 becomes 0.003 at the
        // back and 0.001 at the front. The order among the items is kept, and the front camera's
        // band lies 0.002 before the other.
        EXPECT_NEAR(depthOf(back.projection, z), 0.001f * d + 0.002f, 1e-6f) << z;
        EXPECT_NEAR(depthOf(front.projection, z), 0.001f * d, 1e-6f) << z;
    }
}

/// The point of the sword's model in a slot rectangle at slot depth.
Vec3 slotPoint(const zq::ItemView& view, const UiRect& r, float aspect)
{
    // Works out the place apart from the window's code: the anchor as a fraction of the cell, the
    // floor, the mapping to depth 200, then the view's offset on x and y.
    const Vec3 p = zq::screenPointAtDepth(std::floor(r.x + view.anchor.x * r.width),
                                          std::floor(r.y + view.anchor.y * r.height), 200.0f, aspect);
    return {view.offset.x + p.x, view.offset.y + p.y, p.z};
}

TEST_F(ItemModelsTest, theWindowQueuesItsItemsOnLayerTwo)
{
    const zq::ItemView view = zq::itemView(0, sword[1], false, &tables.gameData().clientInfo);
    const auto frame = [&](zq::Vec2 mouse)
    {
        g.renderer->beginFrame();
        window.prepareItems(*g.renderer, *g.body, mouse, 0.0f);
        // The window raises the layer for its own items and must put it back, or whatever is
        // queued next would land on layer 2.
        EXPECT_EQ(g.renderer->layer, 0);
        std::vector<Vec3> positions;
        for (const zq::ModelRenderer::Item& item : g.renderer->items())
        {
            EXPECT_EQ(item.layer, 2);
            // An item can queue several draws at one position. Neighbours at the same place are
            // merged, so the list has one entry for each item shown.
            if (positions.empty() || !(positions.back() == item.draw.position))
            {
                positions.push_back(item.draw.position);
            }
        }
        return positions;
    };
    const auto near = [](Vec3 a, Vec3 b)
    { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-4f; };

    EXPECT_TRUE(frame({0, 0}).empty()); // closed, nothing held
    window.isOpen = true;
    window.setSlot(3, sword);  // the armour row is drawn 10 units higher
    window.setSlot(20, sword); // bag cell (0, 1), 1 x 2
    std::vector<Vec3> positions = frame({0, 0});
    ASSERT_EQ(positions.size(), 2u);
    // The y of 79 already includes the 10 units by which the armour is raised.
    EXPECT_TRUE(near(positions[0], slotPoint(view, {525, 79, 40, 60}, window.itemAspect)));
    // Slot 20 is in the first column, one row down. Cells are 20 units wide and high, so the 1 x 2
    // sword fills 20 x 40.
    EXPECT_TRUE(near(positions[1], slotPoint(view, {465, 220, 20, 40}, window.itemAspect)));

    // Held: at the mouse, nearer; the window closed still shows it, unless another window draws it.
    window.isOpen = false;
    // This empties slot 20, and the closed window hides slot 3, so the held sword is the one item
    // left to draw.
    window.pickUp(20, audio);
    positions = frame({300.7f, 100.2f});
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_FLOAT_EQ(positions[0].z, -140.0f);
    window.drawHeldItem = false;
    EXPECT_TRUE(frame({300, 100}).empty());
}

TEST_F(ItemModelsTest, quickUseItemsShowOnTheBar)
{
    const zq::ItemBytes apple = packItem({448, 0, 5});
    const zq::ItemView view = zq::itemView(448, apple[1], false, &tables.gameData().clientInfo);
    g.renderer->beginFrame();
    window.prepareHotkeyItems(*g.renderer, *g.body, {0, 0}, 0.0f);
    EXPECT_TRUE(g.renderer->items().empty());

    // The bar finds its items in the bag by itself: nothing is assigned to it here, and the window
    // is not open.
    window.setSlot(30, apple);
    g.renderer->beginFrame();
    // The mouse lies inside the bar's cell (208..228 x 454..474), so the item turns. After 200 ms
    // that is a quarter turn, which a comparison of poses can see.
    window.prepareHotkeyItems(*g.renderer, *g.body, {215, 460}, 200.0f);
    ASSERT_FALSE(g.renderer->items().empty());
    EXPECT_EQ(g.renderer->items().front().layer, 2);
    EXPECT_EQ(g.renderer->layer, 0);
    const Vec3 expected = slotPoint(view, {208, 454, 20, 20}, window.itemAspect);
    const Vec3 got = g.renderer->items().front().draw.position;
    EXPECT_NEAR(got.x, expected.x, 1e-4f);
    EXPECT_NEAR(got.y, expected.y, 1e-4f);
    const std::vector<zq::Matrix3x4> hovered = window.poseBuffer;

    // Not hovered with an item in the hand: the pose keeps the view's angles.
    window.hold(sword, zq::ItemBoxKind::Vault, 0, audio);
    g.renderer->beginFrame();
    window.prepareHotkeyItems(*g.renderer, *g.body, {215, 460}, 200.0f);
    EXPECT_NE(window.poseBuffer, hovered);
}

// The passes of the items that draw themselves, read back from the model renderer.
class ExtraLayersTest : public ::testing::Test
{
protected:
    // What one queued mesh draw asked for, reduced to the values the table below compares.
    struct Pass
    {
        int mesh;
        int shading;
        int blend;
        std::array<float, 4> colour;
        std::array<float, 2> uv;
    };

    // Draws the two-mesh model in a fresh frame and reads back its passes in the order they were
    // queued. Whether the item was taken on goes out through handled.
    std::vector<Pass> draw(int modelId, int level, float timeMs, bool& handled)
    {
        g.renderer->beginFrame();
        zq::ModelDraw instance;
        instance.model = model.get();
        handled = zq::drawItemExtraLayers(*g.body, instance, glow, modelId, level, 0, timeMs, nullptr);
        std::vector<Pass> out;
        for (const zq::ModelRenderer::Item& i : g.renderer->items())
        {
            out.push_back({i.draw.meshIndex, i.draw.shading, i.draw.blend, i.draw.colour, i.draw.uvOffset});
        }
        return out;
    }

    zq::test::DummyGraphics g;
    // Declared before the model, which is given its address, so it is destroyed after it.
    zq::Texture own = zq::test::plainTexture("own");
    std::unique_ptr<zq::Model> model = g.model(2, &own);
    zq::ModelDrawOptions glow = []
    {
        zq::ModelDrawOptions options;
        options.highlightMesh = 1; // the kit model's mesh 1 is the highlighted one
        return options;
    }();
};

TEST_F(ExtraLayersTest, eachRowDrawsItsPassesInOrder)
{
    constexpr int kPlain = 0;
    constexpr int kChrome = 2;
    constexpr int kShiny = 4;
    // A time at which both movements show: the pulse is sin(2.468) * 0.3 + 0.7 = 0.887 and the
    // scroll about (0.123, -0.617). fmod keeps the minus sign, so the second part runs from 0 down
    // towards -1.
    const float t = 1234.0f;
    const float pulse = std::sin(t * 0.002f) * 0.3f + 0.7f;
    const std::array<float, 2> scroll{std::sin(t * 0.0001f), std::fmod(t * -0.0005f, 1.0f)};
    struct Expected
    {
        int mesh;
        int shading;
        int blend;
        Vec3 colour;
        // Zero unless a row names it, so each row without a scroll also checks that its texture
        // stays still.
        std::array<float, 2> uv{};
    };
    struct Row
    {
        int modelId;
        int level;
        std::vector<Expected> passes;
    };
    const Vec3 silver{0.9f, 0.9f, 0.9f};
    const Vec3 orange{1.0f, 0.2f, 0.0f};
    // Both meshes go through one pass before the next begins. Item 431 is drawn shiny first and
    // then in chrome on top, with a colour that depends on its level: blue at 0, orange at 1,
    // white at 9.
    const std::vector<Row> rows{
        {431,
         0,
         {{0, kShiny, 0, {0, 0.5f, 1}},
          {1, kShiny, 0, {0, 0.5f, 1}},
          {0, kChrome, 2, {0, 0.5f, 1}},
          {1, kChrome, 2, {0, 0.5f, 1}}}},
        {431, 1, {{0, kShiny, 0, orange}, {1, kShiny, 0, orange}, {0, kChrome, 2, orange}, {1, kChrome, 2, orange}}},
        {431,
         9,
         {{0, kShiny, 0, {1, 1, 1}},
          {1, kShiny, 0, {1, 1, 1}},
          {0, kChrome, 2, {1, 1, 1}},
          {1, kChrome, 2, {1, 1, 1}}}},
        // The textured pass lights its highlighted mesh additively; the brightness does not reach chrome.
        {1011, 0, {{0, kPlain, 0, silver}, {1, kPlain, 2, silver}, {0, kChrome, 2, silver}, {1, kChrome, 2, silver}}},
        // Only the highlighted mesh takes the texture scroll.
        {433,
         0,
         {{0, kChrome, 0, {0.9f, 0.1f, 0.1f}},
          {1, kChrome, 0, {0.9f, 0.1f, 0.1f}, scroll},
          {0, kPlain, 0, silver},
          {1, kPlain, 2, silver}}},
        {434, 0, {{0, kPlain, 2, {0.8f, 0.8f, 0.8f}}, {1, kPlain, 2, Vec3{0.8f, 0.8f, 0.8f} * pulse}}},
    };
    for (const Row& row : rows)
    {
        // Starts with the opposite of what is expected, so a call that never sets it fails the
        // check.
        bool handled = false;
        const std::vector<Pass> passes = draw(row.modelId, row.level, t, handled);
        const std::string what = "item " + std::to_string(row.modelId) + " level " + std::to_string(row.level);
        EXPECT_TRUE(handled) << what;
        // Stops here on a wrong count, since the loop indexes both lists by the number of passes
        // drawn.
        ASSERT_EQ(passes.size(), row.passes.size()) << what;
        for (std::size_t i = 0; i < passes.size(); ++i)
        {
            const Pass& p = passes[i];
            const Expected& e = row.passes[i];
            const std::string at = what + " pass " + std::to_string(i);
            EXPECT_EQ(p.mesh, e.mesh) << at;
            EXPECT_EQ(p.shading, e.shading) << at;
            EXPECT_EQ(p.blend, e.blend) << at;
            EXPECT_NEAR(p.colour[0], e.colour.x, 1e-5f) << at;
            EXPECT_NEAR(p.colour[1], e.colour.y, 1e-5f) << at;
            EXPECT_NEAR(p.colour[2], e.colour.z, 1e-5f) << at;
            EXPECT_NEAR(p.colour[3], 1.0f, 1e-5f) << at;
            EXPECT_NEAR(p.uv[0], e.uv[0], 1e-6f) << at;
            EXPECT_NEAR(p.uv[1], e.uv[1], 1e-6f) << at;
        }
    }
}

TEST_F(ExtraLayersTest, otherItemsAreLeftToTheOrdinaryDrawing)
{
    // Three of these are direct neighbours of items with passes of their own (431, 433 and 1011),
    // so a range test in place of exact numbers would show up. They must queue nothing as well, or
    // the ordinary drawing would come on top.
    for (const int modelId : {0, 430, 432, 1010})
    {
        bool handled = true;
        EXPECT_TRUE(draw(modelId, 0, 100.0f, handled).empty()) << modelId;
        EXPECT_FALSE(handled) << modelId;
    }
}

} // namespace

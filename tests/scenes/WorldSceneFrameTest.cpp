// One real frame of the demo map under the offscreen driver, with a fixed seed and a fixed time, read back,
// checked at pixels and saved as PNG files for a look: the terrain under the camera, an object and a monster
// inside their projected boxes, and the HUD bar below the 3D view; and the demo's road into the world: the hero
// in his armour, the HUD's corner pieces and the falling leaves in their own pictures, his guild mark over his
// helm, the welcome notice whole beside an open vault, and the chat's rows and a notice over the NPCs behind them.
#include "net/ViewMessages.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoGameData.hpp"
#include "tools/testkit/TableBuilders.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace zq::test
{
namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::uint16_t kMonsterId = 300;
constexpr std::uint16_t kDemoHeroId = 7;

int sum(Rgb c)
{
    return c[0] + c[1] + c[2];
}

Pixel project(const RenderView& view, Vec3 p)
{
    return projectToFrame(multiply(view.projection, view.view), p, view.viewportWidth, view.viewportHeight);
}

// How many pixels of the box differ between two frames.
int changedIn(const Image& a, const Image& b, Pixel centre, int half)
{
    int changed = 0;
    for (int y = std::max(0, centre.y - half); y <= std::min(kHeight - 1, centre.y + half); ++y)
    {
        for (int x = std::max(0, centre.x - half); x <= std::min(kWidth - 1, centre.x + half); ++x)
        {
            changed += pixelAt(a, {x, y}) != pixelAt(b, {x, y}) ? 1 : 0;
        }
    }
    return changed;
}

TEST(WorldSceneFrame, theDemoMapShowsTerrainAnObjectAMonsterAndTheHud)
{
    SceneKit kit(true, kWidth, kHeight);
    ASSERT_NE(kit.device, nullptr);
    const auto scene = makeScene(kit);
    scene->adoptWorld(kit.demoWorld());
    constexpr int heroX = 125;
    constexpr int heroY = 127;
    scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), heroX, heroY, 0.0f);
    scene->refreshSkyColour();

    // A monster two cells from the hero, drawn from the red kit model.
    scene->testState().characters.catalog = kitMonsterCatalog(1.0f);
    ViewportEntry entry;
    entry.kind = kViewportMonster;
    entry.id = kMonsterId;
    entry.x = entry.targetX = heroX - 2;
    entry.y = entry.targetY = heroY + 2;
    entry.type = 1;
    scene->testState().characters.add(*scene->testState().world, entry, scene->testState().pathFinder,
                                      scene->testState().attributeCopy);
    ASSERT_NE(scene->testState().characters.find(kMonsterId), nullptr);
    ASSERT_NE(scene->testState().characters.find(kMonsterId)->model, nullptr);
    const Vec3 monster = scene->testState().characters.find(kMonsterId)->movement.positionAt(1.0f);

    // The bonfire in the town square, a post 40 high.
    const auto bonfire =
        std::find_if(scene->testState().world->objects.begin(), scene->testState().world->objects.end(),
                     [](const WorldObject& o) { return o.type == 52; });
    ASSERT_NE(bonfire, scene->testState().world->objects.end());
    const Vec3 bonfireAt = bonfire->position;

    FrameInfo frame = kit.frame(0.5f);
    frame.mouseX = 600.0f;
    frame.mouseY = 20.0f;
    const RenderView view = scene->camera(frame);
    const auto full = kit.drawFrame(*scene, frame, true);
    ASSERT_TRUE(full.has_value());
    ASSERT_EQ(full->width, kWidth);
    ASSERT_EQ(full->height, kHeight);
    const std::filesystem::path folder = demoDataFolder().parent_path(); // this test's scratch folder
    EXPECT_TRUE(writePng(folder / "world-frame.png", full->width, full->height, full->pixels));

    kit.settings.antilag[2] = true; // DeleteObjects
    const auto withoutObjects = kit.drawFrame(*scene, frame, true);
    kit.settings.antilag[2] = false;
    scene->testState().characters.remove(kMonsterId);
    const auto withoutMonster = kit.drawFrame(*scene, frame, true);
    kit.settings.antilag[7] = true; // DeleteInterface
    const auto withoutHud = kit.drawFrame(*scene, frame, true);
    // A potion on the first quick-use key: its model stands in the bar's slot, and goes with the bar.
    constexpr int kPotion = 448;
    scene->testState().inventory.setContents(
        std::vector<SlotItem>{{Inventory::kFirstBagSlot, testkit::packItem({kPotion, 0, 5})}});
    scene->testState().inventory.quickUseItems = {kPotion, kPotion, kPotion};
    const auto withoutHudWithPotion = kit.drawFrame(*scene, frame, true);
    kit.settings.antilag[7] = false;
    const auto withPotion = kit.drawFrame(*scene, frame, true);
    ASSERT_TRUE(withoutObjects && withoutMonster && withoutHud && withoutHudWithPotion && withPotion);
    EXPECT_TRUE(writePng(folder / "world-frame-without-hud.png", kWidth, kHeight, withoutHud->pixels));

    // The terrain fills the 3D view: the camera looks down on the ground, so every corner of the view is lit.
    for (const Pixel p : {Pixel{5, 5}, Pixel{634, 5}, Pixel{5, 425}, Pixel{634, 425}, Pixel{320, 216}})
    {
        EXPECT_GT(sum(pixelAt(*withoutObjects, p)), 60) << p.x << "," << p.y << " (see " << folder << ")";
    }

    // The bonfire's pixels lie in its projected box; the frame without objects lacks them.
    const Pixel fire = project(view, bonfireAt + Vec3{0, 0, 20});
    ASSERT_TRUE(fire.x > 10 && fire.x < kWidth - 10 && fire.y > 10 && fire.y < 422) << fire.x << "," << fire.y;
    EXPECT_GT(changedIn(*full, *withoutObjects, fire, 12), 20);
    EXPECT_EQ(changedIn(*full, *withoutObjects, {fire.x, 30}, 5), 0) << "far from the objects nothing changes";

    // The monster's red post stands in its box.
    const Pixel red = project(view, monster + Vec3{0, 0, 80});
    ASSERT_TRUE(red.x > 10 && red.x < kWidth - 10 && red.y > 10 && red.y < 422) << red.x << "," << red.y;
    EXPECT_GT(changedIn(*full, *withoutMonster, red, 10), 20);
    const Rgb monsterColour = pixelAt(*full, red);
    EXPECT_GT(monsterColour[0], monsterColour[1] + 40) << red.x << "," << red.y;
    EXPECT_GT(monsterColour[0], monsterColour[2] + 40);

    // The HUD bar covers the rows below the 3D view; without the interface they stay clear.
    int hudLit = 0;
    int rows = 0;
    for (int y = 436; y < kHeight; y += 6)
    {
        for (int x = 8; x < kWidth; x += 40)
        {
            ++rows;
            hudLit += sum(pixelAt(*withoutMonster, {x, y})) > 0 ? 1 : 0;
            EXPECT_EQ(sum(pixelAt(*withoutHud, {x, y})), 0) << x << "," << y;
        }
    }
    EXPECT_GT(hudLit, rows * 3 / 4);

    // The three quick-use slots of the bar (208 + 31 k, 454, 20 x 20): the potion shows on the bar and not
    // without it.
    for (int key = 0; key < 3; ++key)
    {
        const Pixel slot{218 + 31 * key, 464};
        EXPECT_GT(changedIn(*withPotion, *withoutMonster, slot, 9), 10) << "key " << key;
        EXPECT_EQ(changedIn(*withoutHudWithPotion, *withoutHud, slot, 10), 0) << "key " << key;
    }
}

// Two scenes made with one seed on the hill, where grass sways, with the demo's monsters idling around the hero:
// every random draw that shows (the grass's phases, the monsters' idle actions, the particles) comes from the
// seed, so the frames match to the byte. The game's own scenes draw from the random device.
TEST(WorldSceneFrame, aFixedSeedDrawsTheSameFrameTwice)
{
    SceneKit kit(true, kWidth, kHeight);
    ASSERT_NE(kit.device, nullptr);
    constexpr int heroX = 64;
    constexpr int heroY = 190;
    static constexpr std::array<int, 8> kTypes{4, 22, 8, 47, 29, 0, 1, 5};
    const auto frameOfANewScene = [&kit]
    {
        const auto scene = makeScene(kit);
        scene->adoptWorld(kit.demoWorld());
        scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), heroX, heroY,
                                              0.0f);
        scene->refreshSkyColour();
        for (int i = 0; i < 16; ++i)
        {
            ViewportEntry entry;
            entry.kind = kViewportMonster;
            entry.id = static_cast<std::uint16_t>(kMonsterId + i);
            entry.x = entry.targetX = static_cast<std::uint8_t>(heroX + (i % 4 - 2) * 2);
            entry.y = entry.targetY = static_cast<std::uint8_t>(heroY + (i / 4 - 1) * 2 + 1);
            entry.type = kTypes[static_cast<std::size_t>(i) % kTypes.size()];
            scene->testState().characters.add(*scene->testState().world, entry, scene->testState().pathFinder,
                                              scene->testState().attributeCopy);
        }
        // The idle actions are chosen as frames are drawn.
        for (int frame = 0; frame < 60; ++frame)
        {
            scene->simulate(1.0f / 75.0f);
            kit.drawFrame(*scene, kit.frame());
        }
        return kit.drawFrame(*scene, kit.frame(0.5f), true);
    };
    const std::optional<Image> first = frameOfANewScene();
    const std::optional<Image> second = frameOfANewScene();
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->pixels.size(), second->pixels.size());
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            differing += pixelAt(*first, {x, y}) != pixelAt(*second, {x, y}) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(
        writePng(demoDataFolder().parent_path() / "world-frame-fixed-seed.png", kWidth, kHeight, first->pixels));
}

// The demo's character (class byte 32: body kind 1) in the demo map where the demo servers put him, standing a
// moment; the own object id 7.
std::unique_ptr<WorldScene> demoHeroScene(SceneKit& kit)
{
    CharacterListEntry character = SceneKit::hero();
    character.classCode = decodeClassByte(32);
    WorldSceneSeams seams;
    seams.seed = 7;
    seams.localTime = noon;
    seams.eventClock = [] { return std::uint64_t{0}; };
    auto scene = std::make_unique<WorldScene>(kit.services, character, std::move(seams));
    SessionTestAccess::setObjectIndex(kit.session, kDemoHeroId);
    SessionEvent enter(SessionEventKind::EnterWorld, 0, {});
    enter.heroInfo.map = 0;
    enter.heroInfo.x = 130;
    enter.heroInfo.y = 125;
    kit.session.pushEvent(std::move(enter));
    scene->handleSessionEvents();
    // The first frame shows the loading screen, the second loads the map; then the leaves start falling.
    kit.drawFrame(*scene, kit.frame());
    kit.drawFrame(*scene, kit.frame());
    for (int step = 0; step < 100; ++step)
    {
        scene->simulate(1.0f / 75.0f);
    }
    return scene;
}

TEST(WorldSceneFrame, theDemoHeroStandsInHisArmourAndNothingIsDrawnWithTheWhiteStandIn)
{
    SceneKit kit(true, kWidth, kHeight);
    ASSERT_NE(kit.device, nullptr);
    const std::unique_ptr<WorldScene> entered = demoHeroScene(kit);
    WorldScene& scene = *entered;
    ASSERT_TRUE(scene.mapLoaded());
    ASSERT_NE(scene.testState().hero, nullptr);

    // Every body kind wears a whole set of parts.
    for (std::int32_t kind = 0; kind < 4; ++kind)
    {
        for (std::int32_t part = 0; part < 5; ++part)
        {
            EXPECT_NE(scene.testState().playerModels.partModel(part, kind, 0), nullptr)
                << "part " << part << " of kind " << kind;
        }
    }

    FrameInfo frame = kit.frame(0.5f);
    frame.mouseX = 300.0f; // the cursor rests on the HUD bar, away from its buttons
    frame.mouseY = 470.0f;
    const auto shown = kit.drawFrame(scene, frame, true);
    const RenderView view = scene.camera(frame);
    scene.testState().heroFade = 0.0f;
    scene.testState().previousHeroFade = 0.0f;
    const auto faded = kit.drawFrame(scene, frame, true);
    ASSERT_TRUE(shown && faded);
    const std::filesystem::path folder = demoDataFolder().parent_path();
    EXPECT_TRUE(writePng(folder / "demo-hero.png", kWidth, kHeight, shown->pixels));

    // The hero's armour is at his chest (above his gloves), near the middle of the view; faded out, the ground shows
    // there.
    const Matrix4x4 viewProjection = multiply(view.projection, view.view);
    const Pixel chest =
        projectToFrame(viewProjection, scene.heroPositionAt(1.0f) + Vec3{0.0f, 0.0f, 140.0f}, kWidth, kHeight);
    ASSERT_TRUE(chest.x > 160 && chest.x < 480 && chest.y > 80 && chest.y < 400) << chest.x << "," << chest.y;
    const Rgb armour = pixelAt(*shown, chest);
    EXPECT_GT(armour[2], armour[0] + 60) << chest.x << "," << chest.y << " (see " << folder << ")";
    EXPECT_GT(armour[2], armour[1] + 30);
    EXPECT_GT(changedIn(*shown, *faded, chest, 6), 60);

    // The HUD's corner pieces above the bar (108 x 45 at (0, 387), mirrored at 532) show their picture, not the
    // white stand-in of a missing one.
    const std::array<int, 3> piece = demodata::demoInterfaceColour("Interface/Menu04.OZT", 6, 33);
    for (const Pixel corner : {Pixel{6, 420}, Pixel{633, 420}})
    {
        const Rgb c = pixelAt(*shown, corner);
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(c[i], piece[i], 12) << corner.x << "," << corner.y;
        }
    }

    // Nothing in the 3D view is drawn white: the falling leaves have their picture. Only in a fire's heart may the
    // flames, added up where they overlap, burn white: the boxes the town's fires burn in are left out.
    std::vector<std::array<int, 4>> fires; // left, top, right, bottom
    for (const WorldObject& object : scene.testState().world->objects)
    {
        if (object.type != 50 && object.type != 52 && object.type != 55 && object.type != 130)
        {
            continue;
        }
        std::array<int, 4> box{kWidth, kHeight, -1, -1};
        for (const float x : {-80.0f, 80.0f})
        {
            for (const float y : {-80.0f, 80.0f})
            {
                for (const float z : {0.0f, 320.0f})
                {
                    const Pixel p = projectToFrame(viewProjection, object.position + Vec3{x, y, z}, kWidth, kHeight);
                    box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x), std::max(box[3], p.y)};
                }
            }
        }
        fires.push_back(box);
    }
    const auto inAFire = [&fires](int x, int y)
    {
        return std::any_of(fires.begin(), fires.end(),
                           [x, y](const std::array<int, 4>& box)
                           { return x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3]; });
    };
    int white = 0;
    int outsideFires = 0;
    for (int y = 0; y < 380; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            if (!inAFire(x, y))
            {
                ++outsideFires;
                white += sum(pixelAt(*shown, {x, y})) >= 3 * 245 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(outsideFires, kWidth * 380 * 3 / 4);
    EXPECT_EQ(white, 0) << "(see " << folder << ")";
}

// The guild mark over the demo hero's head: drawn by the darkening blend, a white mark turns what lies behind it
// black. It must stand clear of the body, over the helm, where the armour does not hide it.
TEST(WorldSceneFrame, theDemoHerosGuildMarkStandsOverHisHelm)
{
    SceneKit kit(true, kWidth, kHeight);
    ASSERT_NE(kit.device, nullptr);
    const std::unique_ptr<WorldScene> scene = demoHeroScene(kit);
    ASSERT_NE(scene->testState().hero, nullptr);
    FrameInfo frame = kit.frame(0.5f);
    frame.mouseX = 300.0f; // on the HUD bar, away from its buttons
    frame.mouseY = 470.0f;
    const auto plain = kit.drawFrame(*scene, frame, true);
    std::array<std::uint8_t, 32> white{};
    white.fill(0x33);
    const int slot = scene->testState().guildRegistry.putGuild(5, "Wayfarer", white);
    scene->testState().guildRegistry.setCharacterGuild(kDemoHeroId, slot, kDemoHeroId);
    const auto marked = kit.drawFrame(*scene, frame, true);
    ASSERT_TRUE(plain && marked);
    const std::filesystem::path folder = demoDataFolder().parent_path();
    EXPECT_TRUE(writePng(folder / "demo-hero-guild-mark.png", kWidth, kHeight, marked->pixels));

    const RenderView view = scene->camera(frame);
    const Matrix4x4 viewProjection = multiply(view.projection, view.view);
    const Pixel helm =
        projectToFrame(viewProjection, scene->heroPositionAt(1.0f) + Vec3{0.0f, 0.0f, 182.0f}, kWidth, kHeight);
    int blackened = 0;
    int elsewhere = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            if (pixelAt(*plain, {x, y}) == pixelAt(*marked, {x, y}))
            {
                continue;
            }
            const bool overHelm = y < helm.y && std::abs(x - helm.x) < 20;
            (overHelm && sum(pixelAt(*marked, {x, y})) < 30 ? blackened : elsewhere) += 1;
        }
    }
    EXPECT_GE(blackened, 25) << "(see " << folder << ")";
    EXPECT_EQ(elsewhere, 0);
}

// The centred welcome notice with the vault open (its window at x 260, the inventory beside it): the windows stand
// over the view, and the notice shows whole in the view they leave, none of it under them, and not a stray letter
// or two beside the vault's left edge.
TEST(WorldSceneFrame, theWelcomeNoticeShowsWholeBesideAnOpenVault)
{
    SceneKit kit(true, kWidth, kHeight);
    ASSERT_NE(kit.device, nullptr);
    const std::unique_ptr<WorldScene> scene = demoHeroScene(kit);
    const std::string welcome = "Welcome to the demo world, Hero!";
    scene->testState().noticeBoard.add(welcome, true);
    ASSERT_EQ(scene->testState().noticeBoard.lines.size(), 1u);
    scene->testState().npcWindow.open(2, false);
    scene->testState().inventory.otherWindow = 2;
    scene->testState().inventory.open(kit.audio, false);
    FrameInfo frame = kit.frame(0.5f);
    frame.mouseX = 300.0f; // on the HUD bar, away from its buttons
    frame.mouseY = 470.0f;
    const auto withNotice = kit.drawFrame(*scene, frame, true);
    scene->testState().noticeBoard.lines.clear();
    const auto without = kit.drawFrame(*scene, frame, true);
    ASSERT_TRUE(withNotice && without);
    const std::filesystem::path folder = demoDataFolder().parent_path();
    EXPECT_TRUE(writePng(folder / "vault-and-notice.png", kWidth, kHeight, withNotice->pixels));

    constexpr int kVaultLeft = 260;
    int left = kWidth;
    int right = -1;
    int underWindows = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            if (pixelAt(*withNotice, {x, y}) != pixelAt(*without, {x, y}))
            {
                left = std::min(left, x);
                right = std::max(right, x);
                underWindows += x >= kVaultLeft ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(underWindows, 0) << "(see " << folder << ")";
    const float noticeWidth = kit.canvas.boldTextWidth(welcome) * kit.canvas.scaleX;
    EXPECT_GE(static_cast<float>(right - left + 1), noticeWidth - 2.0f)
        << "only " << left << " to " << right << " of the notice show (see " << folder << ")";
}

// Two of the town's NPCs, one behind the chat's row at the top left and one behind a centred notice: the interface
// stands over the world, so wherever a body and a row meet, the row's backdrop and letters lie over the body.
TEST(WorldSceneFrame, theChatRowsAndTheNoticesStandOverTheNpcsBehindThem)
{
    SceneKit kit(true, kWidth, kHeight);
    ASSERT_NE(kit.device, nullptr);
    const std::unique_ptr<WorldScene> scene = demoHeroScene(kit);
    WorldSceneState& state = scene->testState();
    FrameInfo frame = kit.frame(0.5f);
    frame.mouseX = 300.0f; // on the HUD bar, away from its buttons
    frame.mouseY = 470.0f;
    const auto showTexts = [&state](bool shown)
    {
        state.chatWindow.log.lines.clear();
        state.noticeBoard.lines.clear();
        if (shown)
        {
            state.chatWindow.addMessage("Gatekeeper", "I send travellers to Town or Vale, and back again.",
                                        ChatKind::Normal);
            state.noticeBoard.add("You entered the Goblin Hunt: it opens in 15 minutes.", false);
        }
    };
    showTexts(true);
    const auto textOnly = kit.drawFrame(*scene, frame, true);
    ASSERT_TRUE(textOnly);
    ASSERT_FALSE(state.chatRows.empty());
    const std::array<UiRect, 2> rows{state.chatRows.front(), UiRect{0.0f, 300.0f, static_cast<float>(kWidth), 13.0f}};

    // Each NPC on the cell whose chest, 100 over the ground, projects nearest the middle of its row.
    const RenderView view = scene->camera(frame);
    constexpr int kHeroCellX = 130;
    constexpr int kHeroCellY = 125;
    std::uint16_t id = 400;
    for (const UiRect& row : rows)
    {
        std::pair<int, int> best{kHeroCellX, kHeroCellY};
        float nearest = 1e9f;
        for (int y = kHeroCellY - 12; y <= kHeroCellY + 12; ++y)
        {
            for (int x = kHeroCellX - 12; x <= kHeroCellX + 12; ++x)
            {
                const float worldX = (static_cast<float>(x) + 0.5f) * 100.0f;
                const float worldY = (static_cast<float>(y) + 0.5f) * 100.0f;
                const Pixel chest = project(view, {worldX, worldY, state.world->heightAt(worldX, worldY) + 100.0f});
                const float distance = std::hypot(static_cast<float>(chest.x) - (row.x + row.width / 2.0f),
                                                  static_cast<float>(chest.y) - (row.y + row.height / 2.0f));
                if (distance < nearest && (x != kHeroCellX || y != kHeroCellY))
                {
                    nearest = distance;
                    best = {x, y};
                }
            }
        }
        ViewportEntry entry;
        entry.kind = kViewportMonster;
        entry.id = id++;
        entry.type = demodata::kDemoTownNpcs[0].type;
        entry.x = entry.targetX = static_cast<std::uint8_t>(best.first);
        entry.y = entry.targetY = static_cast<std::uint8_t>(best.second);
        state.characters.add(*state.world, entry, state.pathFinder, state.attributeCopy);
        WorldCharacter* npc = state.characters.find(entry.id);
        ASSERT_NE(npc, nullptr);
        npc->alpha = npc->previousAlpha = 1.0f;
    }
    const auto both = kit.drawFrame(*scene, frame, true);
    showTexts(false);
    const auto bodiesOnly = kit.drawFrame(*scene, frame, true);
    state.characters.remove(400);
    state.characters.remove(401);
    const auto neither = kit.drawFrame(*scene, frame, true);
    ASSERT_TRUE(both && bodiesOnly && neither);
    const std::filesystem::path folder = demoDataFolder().parent_path();
    EXPECT_TRUE(writePng(folder / "npcs-behind-chat-and-notice.png", kWidth, kHeight, both->pixels));

    // Inside each row, a pixel where both a body and the row show is the row's, not the body's. A shadow's black is
    // left out: the dark backdrop over it leaves it black.
    for (const UiRect& row : rows)
    {
        int met = 0;
        int bodyOnTop = 0;
        for (int y = static_cast<int>(row.y); y < static_cast<int>(row.y + row.height); ++y)
        {
            for (int x = static_cast<int>(row.x); x < std::min(kWidth, static_cast<int>(row.x + row.width)); ++x)
            {
                const Pixel p{x, y};
                if (pixelAt(*textOnly, p) == pixelAt(*neither, p) || pixelAt(*bodiesOnly, p) == pixelAt(*neither, p) ||
                    sum(pixelAt(*bodiesOnly, p)) == 0)
                {
                    continue;
                }
                ++met;
                bodyOnTop += pixelAt(*both, p) == pixelAt(*bodiesOnly, p) ? 1 : 0;
            }
        }
        EXPECT_GT(met, 40) << "the body behind the row at " << row.y << " (see " << folder << ")";
        EXPECT_EQ(bodyOnTop, 0) << "the row at " << row.y;
    }
}

} // namespace
} // namespace zq::test

// How the world scene shows the social state: guild tags, balloon marks and the speaker test, the guild marks over
// the heads (not at alpha 0, not on kind 3, lower on a tall armour), the party members' life bars and the map
// names of the party window.
#include "graphics/SpriteBatch.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "scenes/world/WorldSceneSocial.hpp"
#include "tests/scenes/WorldSceneSocialFixture.hpp"
#include "ui/UiMouse.hpp"

#include <cmath>
#include <functional>

namespace zq::test
{
namespace
{

using Packed = std::array<std::uint8_t, 32>;

// Compares position alone, axis by axis, with a tolerance of 0.001; texture coordinates and colour
// are left to the caller. A NaN on any axis makes the result false.
bool near(const SpriteVertex& v, Vec3 p)
{
    return std::fabs(v.x - p.x) < 1e-3f && std::fabs(v.y - p.y) < 1e-3f && std::fabs(v.z - p.z) < 1e-3f;
}

/// "Reds" in slot 0 (the hero's and players 30 and 31), "Blues" in slot 1 (player 32).
void joinGuilds(SocialScene& on)
{
    WorldScene& scene = *on.scene;
    Packed red{};
    red.fill(0x44);
    scene.testState().guildRegistry.putGuild(300, "Reds", red);
    scene.testState().guildRegistry.putGuild(301, "Blues", Packed{});
    // The ids need not stand in the scene: the life bar test adds player 30 alone and still calls
    // this. The literals are spelled as uint16_t because a braced list in a range-for must have
    // one element type, and a plain 30 would be an int beside kOwnId.
    for (const std::uint16_t id : {kOwnId, std::uint16_t{30}, std::uint16_t{31}})
    {
        scene.testState().guildRegistry.setCharacterGuild(id, 0, kOwnId);
    }
    // The second argument is the slot, not the guild number 301 given above.
    scene.testState().guildRegistry.setCharacterGuild(32, 1, kOwnId);
}

TEST(WorldSceneSocialDisplay, balloonsGetGuildTagsMarksAndTheSpeakerTest)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    on.addPlayer(30, kHeroX + 2, kHeroY, 0);
    on.addPlayer(32, kHeroX + 3, kHeroY, 0);
    joinGuilds(on);
    scene.testState().guildRegistry.setMarkedGuild("Blues", kOwnId);

    struct Case
    {
        std::uint16_t id;
        std::optional<ChatBalloons::GuildTag> tag;
    };
    // The expected kind is 1 for the hero's own guild and 2 for the guild marked above. Id 33 was
    // neither added nor given a guild, so it covers the answer without a tag.
    for (const Case& c :
         {Case{kOwnId, ChatBalloons::GuildTag{"[Reds] ", 1}}, Case{30, ChatBalloons::GuildTag{"[Reds] ", 1}},
          Case{32, ChatBalloons::GuildTag{"[Blues] ", 2}}, Case{33, std::nullopt}})
    {
        // Through the callable the construction installed, as the balloons call it.
        const std::optional<ChatBalloons::GuildTag> tag = scene.testState().balloons.guildTagOf(c.id);
        // Must stop the test on a mismatch: the block below dereferences c.tag after testing only
        // tag.
        ASSERT_EQ(tag.has_value(), c.tag.has_value()) << c.id;
        if (tag)
        {
            EXPECT_EQ(tag->text, c.tag->text) << c.id;
            EXPECT_EQ(tag->kind, c.tag->kind) << c.id;
        }
    }

    UiCanvas& canvas = on.kit->canvas;
    canvas.recording = true;
    canvas.calls.clear();
    // Both ids are drawn at the same point, so the single recorded call must come from player 30;
    // 33 leaves nothing behind.
    scene.testState().balloons.drawMark(canvas, 30, 100.0f, 50.0f);
    scene.testState().balloons.drawMark(canvas, 33, 100.0f, 50.0f);
    ASSERT_EQ(canvas.calls.size(), 1u) << "only a character with a guild gets a mark";
    const UiCall& mark = canvas.calls.front();
    // Compared by address, which relies on the mark store handing out the same texture again for
    // the same slot and arguments.
    EXPECT_EQ(mark.texture, scene.testState().socialFlows->guildMarks.get(scene.testState().guildRegistry, 0, 1));
    // The mark hangs to the left of the balloon's corner: 100 - 21 = 79, and with a width of 16 it
    // ends at 95, five short of the corner. The box from markArea below is the same one relative
    // to that corner, hence its x of -21 and y of 0.
    EXPECT_EQ(mark.rect, (UiRect{79.0f, 50.0f, 16.0f, 16.0f}));
    EXPECT_EQ(mark.blend, 1);
    // Where the balloons keep the mark off the life bars: the box it is drawn in, beside the balloon's corner.
    EXPECT_EQ(scene.testState().balloons.markArea(30), (std::optional<UiRect>(UiRect{-21.0f, 0.0f, 16.0f, 16.0f})));
    EXPECT_EQ(scene.testState().balloons.markArea(33), std::nullopt);

    EXPECT_TRUE(scene.testState().balloons.mayShow(kOwnId));
    EXPECT_TRUE(scene.testState().balloons.mayShow(30));
    // The same player is asked before and after, so the changed answer comes from visibility
    // alone. Id 99 below covers a character that is not in the scene.
    scene.testState().characters.find(30)->visible = false;
    EXPECT_FALSE(scene.testState().balloons.mayShow(30));
    EXPECT_FALSE(scene.testState().balloons.mayShow(99));
}

TEST(WorldSceneSocialDisplay, guildMarksStandOverVisiblePlayersButNotAtAlphaZeroNorOnKindThree)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    on.addPlayer(30, kHeroX + 1, kHeroY, 0);
    on.addPlayer(31, kHeroX - 1, kHeroY, 0);
    on.addPlayer(32, kHeroX, kHeroY + 1, 0);
    joinGuilds(on);
    // A frame is drawn before anything is measured, because the mark's place is taken from the
    // body's drawn pose. The flags are set after it, so the frame cannot change them again.
    on.kit->drawFrame(scene, on.kit->frame());
    WorldCharacter& plain = *scene.testState().characters.find(30);
    WorldCharacter& faded = *scene.testState().characters.find(31);
    WorldCharacter& transformed = *scene.testState().characters.find(32);
    // All three are made visible and all have a guild, so a missing mark can only come from the
    // alpha or the kind set next.
    for (WorldCharacter* c : {&plain, &faded, &transformed})
    {
        c->visible = true;
    }
    faded.alpha = 0.0f;
    transformed.kind = CharacterTransformed;
    // Entry 26 is read further down, so the pose needs at least 27 entries.
    ASSERT_GT(plain.body->drawPose().size(), 26u);

    SpriteBatch& batch = on.kit->effects;
    // Empties the batch first, so the count and the vertices belong to this one call and not to
    // earlier ones.
    const auto marksNow = [&]
    {
        batch.clear();
        scene.prepareGuildMarks();
        return batch.quadCount();
    };
    // Four characters have a guild here; player 31 drops out by alpha and player 32 by kind, which
    // leaves two.
    EXPECT_EQ(marksNow(), 2) << "the hero's and player 30's";
    const Texture* texture = scene.testState().socialFlows->guildMarks.get(scene.testState().guildRegistry, 0, 1);
    ASSERT_FALSE(batch.runs().empty());
    EXPECT_EQ(batch.runs().front().texture, texture);
    EXPECT_EQ(batch.runs().front().blend, 3);
    EXPECT_EQ(batch.runs().front().samplerKind, 1);

    // Checks the vertices left by the latest marksNow call, so that call has to come first
    // whenever the body has changed. The expected corners come from guildMarkCorners itself: what
    // is tested is that the scene hands it the right pose entry, angles, position and low flag,
    // not its geometry.
    const auto expectCorners = [&](bool low)
    {
        const Hero& body = *plain.body;
        const std::array<Vec3, 4> corners =
            guildMarkCorners(body.drawPose()[26], body.angles, body.mountedPosition(), low);
        const std::vector<SpriteVertex>& vertices = batch.vertices();
        // Two quads of four vertices. A failure here leaves only the lambda, which is enough to
        // keep the indexing below in range.
        ASSERT_EQ(vertices.size(), 8u);
        constexpr std::array<std::array<float, 2>, 4> kUv{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
        for (std::size_t i = 0; i < 4; ++i)
        {
            // The hero's quad comes first, so player 30's vertices are 4 to 7.
            const SpriteVertex& v = vertices[4 + i];
            EXPECT_TRUE(near(v, corners[i])) << i << " low " << low;
            EXPECT_EQ(v.u, kUv[i][0]);
            EXPECT_EQ(v.v, kUv[i][1]);
            EXPECT_EQ(v.colour, 0xffffffffu);
        }
    };
    expectCorners(false);
    // This armour type is one that lowers the mark. The marks must be built again before the
    // check, since the batch still holds the corners for the old armour.
    plain.body->equipment.armor.type = 276;
    marksNow();
    expectCorners(true);

    // Without a guild, or invisible, no mark.
    scene.testState().guildRegistry.forgetCharacter(kOwnId);
    plain.visible = false;
    // Players 31 and 32 still have the alpha and kind set earlier, so with the hero and player 30
    // gone too nothing is left to mark.
    EXPECT_EQ(marksNow(), 0);
}

TEST(WorldSceneSocialDisplay, partyBarsStandOverLinkedMembersOnly)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    on.addPlayer(30, kHeroX + 2, kHeroY, 0, "Friend");
    on.addPlayer(31, kHeroX - 2, kHeroY, 0, "Hidden");
    scene.testState().characters.find(31)->visible = false;
    scene.testState().stateEffects[30] = 0x0008;
    PartyWindow& party = scene.testState().partyWindow->window;
    party.memberCount = 4;
    party.members[0].name = "Friend";
    // Members are tied to characters by name. "Tester" is the hero's, so this entry must link to
    // kOwnId, while "Away" matches nobody in the scene.
    party.members[1].name = "Tester";
    party.members[2].name = "Hidden";
    party.members[3].name = "Away";
    for (PartyMember& member : party.members)
    {
        member.lifeTenths = 7;
    }

    const FrameInfo frame = on.kit->frame();
    UiCanvas& canvas = on.kit->canvas;
    // Prepares the bars on a fresh canvas frame and counts them by their fill, recognised by its
    // width of exactly 42. A change to the bar's width has to be made here and in the balloon test
    // below.
    const auto barsNow = [&]
    {
        canvas.beginFrame(static_cast<std::int32_t>(frame.width), static_cast<std::int32_t>(frame.height));
        canvas.recording = true;
        canvas.calls.clear();
        scene.preparePartyHpBars(scene.camera(frame), 0.0f, UiMouse{});
        EXPECT_FALSE(canvas.clip) << "the clip is cleared again";
        return std::count_if(canvas.calls.begin(), canvas.calls.end(),
                             [](const UiCall& call)
                             { return call.kind == UiCall::Kind::FillRect && call.rect.width == 42.0f; });
    };
    EXPECT_EQ(barsNow(), 2);
    // A link is the character's id with bit 16 set, so player 30 gives 0x1001e and the hero
    // 0x10007. The extra bit keeps a link apart from 0, which means no character, whatever the id.
    EXPECT_EQ(party.members[0].worldLink, 0x10000 | 30);
    EXPECT_EQ(party.members[0].marked, 1);
    EXPECT_EQ(party.members[1].worldLink, 0x10000 | kOwnId);
    EXPECT_EQ(party.members[1].marked, 0);
    EXPECT_EQ(party.members[2].worldLink, 0) << "out of sight";
    EXPECT_EQ(party.members[3].worldLink, 0) << "out of view";

    // The hero's own bar goes while the hero is dead; a dying member's too.
    scene.testState().heroDeathState = 1;
    scene.testState().characters.find(30)->dying = 1;
    // Links are worked out anew on each call: the hero's, set by the first one, is back at 0 after
    // this one.
    EXPECT_EQ(barsNow(), 0);
    EXPECT_EQ(party.members[1].worldLink, 0);
}

// A party member standing beside the hero: neither its name (with its guild mark) nor the hero's own line lies on a
// life bar over their heads; the balloons rise above the bars.
TEST(WorldSceneSocialDisplay, balloonsKeepOffThePartyLifeBars)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    on.addPlayer(30, kHeroX + 1, kHeroY, 0, "Friend");
    joinGuilds(on);
    PartyWindow& party = scene.testState().partyWindow->window;
    party.memberCount = 2;
    party.members[0].name = "Friend";
    party.members[1].name = "Tester";
    party.members[0].lifeTenths = 10;
    party.members[1].lifeTenths = 10;
    const FrameInfo frame = on.kit->frame();
    // This first frame is not recorded; the balloons are added after it, and the next frame is the
    // one examined.
    on.kit->drawFrame(scene, frame);
    scene.testState().balloons.showName(30, "Friend", 0);
    ASSERT_TRUE(scene.testState().balloons.say(kOwnId, "Tester", 0, "hello there my companion", false));
    UiCanvas& canvas = on.kit->canvas;
    canvas.recording = true;
    canvas.calls.clear();
    on.kit->drawFrame(scene, frame);
    canvas.recording = false;
    std::vector<UiRect> bars;
    std::vector<UiRect> bands;
    const Texture* mark = scene.testState().socialFlows->guildMarks.get(scene.testState().guildRegistry, 0, 1);
    // With a null mark, any image drawn without a texture would be taken for a guild mark below.
    ASSERT_NE(mark, nullptr);
    for (const UiCall& call : canvas.calls)
    {
        if (call.kind == UiCall::Kind::FillRect && call.rect.width == 42.0f)
        {
            bars.push_back(call.rect);
        }
        else if (call.kind == UiCall::Kind::Image && call.texture == mark)
        {
            bands.push_back(call.rect); // the guild marks beside the names keep off the bars too
        }
        else if (call.kind == UiCall::Kind::FillRect && (call.colour == 0x96503214u || call.colour == 0x96321e0au ||
                                                         call.colour == 0x9600643cu || call.colour == 0x9600321eu))
        {
            // Balloon bands are told from other fills by these four colours alone, so a new band
            // colour must be added to the condition.
            bands.push_back(call.rect);
        }
    }
    ASSERT_EQ(bars.size(), 2u);
    // The minimum keeps the overlap loop from passing merely because no bands were collected.
    ASSERT_GE(bands.size(), 6u) << "the friend's name and the hero's name and line, and their marks";
    for (const UiRect& band : bands)
    {
        for (const UiRect& bar : bars)
        {
            EXPECT_FALSE(overlap(band, bar))
                << "a balloon band at " << band.x << ", " << band.y << " on a bar at " << bar.x << ", " << bar.y;
        }
    }
}

TEST(WorldSceneSocialDisplay, theCompactPartyListStandsAtTheRightEdgeOfTheVisibleView)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    scene.testState().partyWindow->window.memberCount = 1;
    scene.testState().partyWindow->window.members[0].name = "Tamsin";
    UiCanvas& canvas = on.kit->canvas;
    canvas.recording = true;

    // Every side window that narrows the view moves the list beside it, off the window's title.
    struct Case
    {
        const char* what;
        std::function<void(WorldScene&)> open;
        // The expected width of the visible view: 640 with nothing open, less 190 for each side
        // window standing beside another, so 450 for one and 260 for two.
        float edge;
    };
    const Case cases[] = {
        {"nothing open", [](WorldScene&) {}, 640.0f},
        {"quest dialog", [](WorldScene& s) { s.testState().questWindows.dialog.open = true; }, 450.0f},
        {"character window", [](WorldScene& s) { s.testState().characterWindow.open = true; }, 450.0f},
        {"inventory", [](WorldScene& s) { s.testState().inventory.isOpen = true; }, 450.0f},
        {"inventory and vault",
         [](WorldScene& s)
         {
             s.testState().inventory.isOpen = true;
             s.testState().npcWindow.open(2, false);
         },
         260.0f},
        {"inventory and character window",
         [](WorldScene& s)
         {
             s.testState().inventory.isOpen = true;
             s.testState().characterWindow.open = true;
         },
         260.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One scene serves all the cases, so the windows are closed first; otherwise the inventory
        // of one case would still narrow the view in the next.
        scene.testState().questWindows.dialog.open = false;
        scene.testState().characterWindow.open = false;
        scene.testState().inventory.isOpen = false;
        scene.testState().npcWindow.close();
        c.open(scene);
        // Confirms the view width itself before the list is placed, so a wrong width is not
        // reported as a misplaced name.
        ASSERT_EQ(scene.viewWidth(), c.edge);
        canvas.calls.clear();
        scene.prepareSocialWindows(UiMouse{}, on.kit->frame());
        const auto name = std::find_if(canvas.calls.begin(), canvas.calls.end(),
                                       [](const UiCall& call) { return call.text == "Tamsin"; });
        ASSERT_NE(name, canvas.calls.end());
        // The name starts 50 to the left of the view's edge: at 590, 400 or 210 for the three
        // widths.
        EXPECT_EQ(name->rect.x, c.edge - 50.0f);
    }
}

TEST(WorldSceneSocialDisplay, thePartyWindowNamesMapsByTheMapListElseByGameTexts)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    struct Case
    {
        int map;
        int text;
    };
    // These maps have no entry in the map list yet. Maps 2 and 9 take the text 30 above their
    // number, 17 and 20 the one 40 above, 10 has text 55, and 11, 12 and 16 share text 56.
    for (const Case& c :
         {Case{2, 32}, Case{9, 39}, Case{10, 55}, Case{11, 56}, Case{12, 56}, Case{16, 56}, Case{17, 57}, Case{20, 60}})
    {
        EXPECT_EQ(scene.mapNameOf(c.map), on.text(c.text)) << c.map;
    }
    MapInfo listed;
    listed.mapNumber = 12;
    listed.name = "Isle of Rain";
    // Added after map 12 has already been answered with text 56, so the name must be looked up in
    // the list at each call and a listed name must win over the text.
    on.kit->gameData.clientInfo.maps.push_back(listed);
    EXPECT_EQ(scene.mapNameOf(12), "Isle of Rain");
    EXPECT_EQ(scene.mapNameOf(1), "Field");

    // The open window shows each member's map by that name.
    scene.testState().partyWindow->window.open = true;
    scene.testState().partyWindow->window.memberCount = 1;
    scene.testState().partyWindow->window.members[0].name = "Tester";
    // Map 20 was not added to the list, so the window has to show the fallback, text 60.
    scene.testState().partyWindow->window.members[0].map = 20;
    UiCanvas& canvas = on.kit->canvas;
    canvas.recording = true;
    canvas.calls.clear();
    scene.prepareSocialWindows(UiMouse{}, on.kit->frame());
    EXPECT_TRUE(std::any_of(canvas.calls.begin(), canvas.calls.end(),
                            [&](const UiCall& call) { return call.text == on.text(60); }));
}

} // namespace
} // namespace zq::test

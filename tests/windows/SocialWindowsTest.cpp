// The world scene's side of the party and guild windows: messages, opening, the page keys, the buttons'
// requests, the box answers and the chat commands' refusals.
#include "net/SocialMessages.hpp"
#include "tests/windows/SocialFixture.hpp"
#include "tools/demodata/DemoData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{

using zq::GuildWindow;
using zq::SocialEvent;
using zq::SocialEventKind;
using Frame = std::vector<std::uint8_t>;

constexpr const char* kClick = "Sound/iButtonClick.wav";
constexpr const char* kWindow = "Sound/iCreateWindow.wav";

// Sets just the kind and the one-byte value. The tests add further fields such as amount, id or
// bytes to the returned event before they deliver it.
SocialEvent socialEvent(SocialEventKind kind, std::uint8_t value = 0)
{
    SocialEvent event;
    event.kind = kind;
    event.value = value;
    return event;
}

// Appends exactly field bytes: the text first, then zeros. "Ann" in a field of 10 becomes three
// letters and seven zeros, and a longer text would be cut at the field's end with no closing zero.
// The frame is taken and returned by value, so calls can be nested to append two fields in a row.
Frame withText(Frame frame, std::string_view text, std::size_t field)
{
    for (std::size_t i = 0; i < field; ++i)
    {
        frame.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    return frame;
}

// Drives the social code past the network and the mouse: events and ready-made mouse results go
// straight in, and the tests read back the windows, the boxes and the sent frames. sent() and
// playedSounds() hand over what gathered since their last call, so each check covers just the
// steps after the one before.
class SocialWindowsTest : public zq::test::SocialTest
{
protected:
    void onEvent(const SocialEvent& event) { social.onSocialEvent(event, context); }

    // Delivers a member list with value 1 and the amount 500, which arrives as the guild's score.
    // The order of the names matters: the tests put the master first, and a hero in front makes
    // heroIsMaster true.
    void guildList(std::vector<std::string> names)
    {
        SocialEvent event = socialEvent(SocialEventKind::GuildMembers, 1);
        event.amount = 500;
        for (std::string& name : names)
        {
            event.guildMembers.push_back(zq::GuildMemberEntry{std::move(name), 0, 0xff});
        }
        onEvent(event);
    }

    // Skips the hit test of the window and hands over its result directly. In the results used
    // here the first number is the row, the second field the row's button, the fourth the yes or
    // OK and the fifth the no or cancel.
    void guildMouse(GuildWindow::MouseResult result) { social.onGuildMouse(result, rules, context); }

    // Stands before rules because members are initialised in the order of their declaration and
    // rules is built from this list.
    std::vector<std::string> words{"Evil"};
    zq::NameRules rules{words, {}, "Bad", "Worse", false};
};

// The demo's own words in the party and guild windows, in the game's faces at 640 x 480: the empty windows' help
// lines end inside the panel, and a member's map (the demo's map names) ends before the place written beside it.
TEST_F(SocialWindowsTest, theDemoTextsOfThePartyAndGuildWindowsFitTheirPlaces)
{
    const std::vector<std::string> demo = zq::demodata::demoTexts();
    for (std::size_t id = 0; id < demo.size(); ++id)
    {
        // The position in the demo's list is the text id, so the windows look their lines up as
        // they would in the game's table.
        tables.text(static_cast<int>(id), demo[id]);
    }
    const std::unique_ptr<zq::UiCanvas> game = zq::test::defaultGameCanvas();
    // Returns the texts drawn since the last call and empties the whole record. Without the
    // clearing, the rows checked further down would be mixed with the help lines of the empty
    // windows.
    const auto texts = [&]
    {
        std::vector<zq::UiCall> found;
        for (const zq::UiCall& call : game->calls)
        {
            if (call.kind == zq::UiCall::Kind::Text)
            {
                found.push_back(call);
            }
        }
        game->calls.clear();
        return found;
    };
    const zq::ClientInfo clientInfo = zq::demodata::demoClientInfo();
    // Finds the name by map number, not by position in the list, and gives an empty text for a
    // number the list lacks.
    const auto mapName = [&](std::int32_t map)
    {
        for (const zq::MapInfo& m : clientInfo.maps)
        {
            if (static_cast<std::int32_t>(m.mapNumber) == map)
            {
                return m.name;
            }
        }
        return std::string();
    };
    party.open = true;
    party.prepare(*game, tables.gameData(), zq::UiMouse{}, "Hero", 640, mapName);
    guild.open = true;
    // The help shows once the member list came and is empty; before, the window waits for it and shows none.
    guild.setMembers({}, 0, "Hero");
    guild.prepare(*game, tables.gameData(), zq::UiMouse{}, registry, marks, -1, "Hero", 0.0);
    // Gathers the offending texts instead of stopping at one, so a failure prints all lines that
    // stick out. Both windows were prepared before, so their texts are checked together.
    std::vector<std::string> outside;
    for (const zq::UiCall& call : texts())
    {
        // A line may fill x 450 to 636. One that starts at 450 and is 190 wide would end at 640
        // and be reported.
        if (call.rect.x < 450.0f || call.rect.x + call.rect.width > 636.0f)
        {
            outside.push_back(call.text);
        }
    }
    EXPECT_EQ(outside, std::vector<std::string>{});

    std::vector<zq::PartyMember> members;
    // One member per map brings each map name onto the canvas in a single pass.
    for (const zq::MapInfo& m : clientInfo.maps)
    {
        zq::PartyMember member;
        member.name = "Member";
        member.map = static_cast<std::uint8_t>(m.mapNumber);
        // Three digits in both coordinates make a long place text, "255,255", which is also what
        // the search below looks for.
        member.x = 255;
        member.y = 255;
        members.push_back(member);
    }
    party.setMembers(members);
    party.prepare(*game, tables.gameData(), zq::UiMouse{}, "Hero", 640, mapName);
    const std::vector<zq::UiCall> rows = texts();
    for (const zq::MapInfo& m : clientInfo.maps)
    {
        const auto name = std::find_if(rows.begin(), rows.end(), [&](const zq::UiCall& c) { return c.text == m.name; });
        ASSERT_NE(name, rows.end()) << m.name;
        // All members share the same place text, so the row's y decides which one belongs to this
        // name.
        const auto place =
            std::find_if(rows.begin(), rows.end(),
                         [&](const zq::UiCall& c) { return c.text == "255,255" && c.rect.y == name->rect.y; });
        ASSERT_NE(place, rows.end()) << m.name;
        EXPECT_LT(name->rect.x + name->rect.width, place->rect.x) << m.name;
    }
}

// The counts set by hand stand for old lists. Opening must throw them away and ask anew: the guild
// falls back to -1, meaning no list has come yet, and the party to 0. Closing sends nothing.
TEST_F(SocialWindowsTest, openingAskForTheListsAndEachWindowClosesTheOther)
{
    guild.memberCount = 3;
    social.toggleGuild(context);
    EXPECT_TRUE(guild.open);
    EXPECT_EQ(guild.memberCount, -1);
    EXPECT_EQ(sent(), std::vector<Frame>{(Frame{0xC1, 0x03, 0x52})});

    party.memberCount = 2;
    social.toggleParty(context);
    EXPECT_TRUE(party.open);
    EXPECT_FALSE(guild.open);
    EXPECT_EQ(party.memberCount, 0);
    EXPECT_EQ(sent(), std::vector<Frame>{(Frame{0xC1, 0x03, 0x42})});

    social.toggleParty(context);
    EXPECT_FALSE(party.open);
    EXPECT_TRUE(sent().empty());

    // The number 3 in the kick request travels unchanged as the last byte of the frame.
    social.onPartyMouse(zq::PartyWindow::KickRequest{3, true}, true, context);
    EXPECT_EQ(sent(), std::vector<Frame>{(Frame{0xC1, 0x04, 0x43, 0x03})});
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kClick, kWindow}));
}

TEST_F(SocialWindowsTest, partyMessagesFillTheWindowAndReportResults)
{
    SocialEvent list = socialEvent(SocialEventKind::PartyList, 1);
    list.partyMembers.push_back(zq::PartyMemberEntry{"Hero", 1, 4, 100, 120, 300, 400});
    list.partyMembers.push_back(zq::PartyMemberEntry{"Ann", 2, 0, 10, 20, -1, -1});
    onEvent(list);
    ASSERT_EQ(party.memberCount, 2);
    EXPECT_EQ(party.members[0].map, 4);
    EXPECT_EQ(party.members[0].x, 100);
    EXPECT_EQ(party.members[0].y, 120);
    EXPECT_EQ(party.members[1].life, 4'294'967'295u) << "life is unsigned on the wire";

    SocialEvent levels = socialEvent(SocialEventKind::Party44);
    // The low four bits carry the life in tenths: 0x05 reads as 5 and 0x1A as 10, a full bar. The
    // high four bits must be masked off, or the second value would read as 26.
    levels.bytes = {0x05, 0x1A};
    onEvent(levels);
    EXPECT_EQ(party.members[0].lifeTenths, 5);
    EXPECT_EQ(party.members[1].lifeTenths, 10);

    SocialEvent invite = socialEvent(SocialEventKind::PartyRequest);
    // 0x1234 is 4660, hence the name "Char4660". The box keeps the id as its subject, and the
    // answer returns it high byte first as 0x12, 0x34, after the 0x01 for yes.
    invite.id = 0x1234;
    onEvent(invite);
    EXPECT_EQ(boxes.current.kind, 1);
    EXPECT_EQ(boxes.current.texts, (std::vector<std::string>{"Char4660 invites", "T425"}));
    EXPECT_EQ(boxes.current.subject, 0x1234);
    EXPECT_TRUE(social.onAnswer(zq::SocialBoxes::Answer{1, true, "", boxes.current.subject}, context));
    const std::vector<Frame> answer = sent();
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0], (Frame{0xC1, 0x06, 0x41, 0x01, 0x12, 0x34}));

    // These three results and the party's end after them leave just three message numbers, so one
    // of the four events adds none. The numbers are kept in order until takeMessages().
    for (const std::uint8_t result : {2, 5, 6})
    {
        onEvent(socialEvent(SocialEventKind::Party41, result));
    }
    onEvent(socialEvent(SocialEventKind::Party43));
    EXPECT_EQ(party.memberCount, 0);
    EXPECT_EQ(social.takeMessages(), (std::vector<std::int32_t>{499, 535, 502}));
}

// Covers the invitation with and without a list. A party or guild whose first name is not the
// hero's refuses with a message number and sends nothing, while with no list at all the request
// goes out.
TEST_F(SocialWindowsTest, theChatCommandsInviteOrRefuse)
{
    social.inviteToParty(7, context);
    ASSERT_EQ(sent().size(), 1u);
    SocialEvent list = socialEvent(SocialEventKind::PartyList, 1);
    list.partyMembers.push_back(zq::PartyMemberEntry{"Ann", 0, 0, 0, 0, 1, 1});
    list.partyMembers.push_back(zq::PartyMemberEntry{"Hero", 0, 0, 0, 0, 1, 1});
    onEvent(list);
    social.inviteToParty(7, context);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(social.takeMessages(), std::vector<std::int32_t>{257});

    social.inviteToGuild(7, context);
    const std::vector<Frame> invite = sent();
    ASSERT_EQ(invite.size(), 1u);
    // The target 7 fills two bytes, high byte first: 0x00, 0x07.
    EXPECT_EQ(invite[0], (Frame{0xC1, 0x05, 0x50, 0x00, 0x07}));
    guildList({"Ann"});
    social.inviteToGuild(7, context);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(social.takeMessages(), std::vector<std::int32_t>{255});
}

TEST_F(SocialWindowsTest, theMastersQuestionAnswersYesAndStaysOpenOrNoAndCloses)
{
    guild.open = true;
    party.open = true;
    // The question replaces the windows: both close, and closeCharacterWindows asks the owner of
    // the remaining ones to do the same.
    onEvent(socialEvent(SocialEventKind::Guild54));
    EXPECT_TRUE(guild.dialogOpen);
    EXPECT_EQ(guild.dialogKind, 0);
    EXPECT_FALSE(guild.open);
    EXPECT_FALSE(party.open);
    EXPECT_TRUE(social.closeCharacterWindows);

    // Yes sends 0x01 and leaves the dialog up, so the no that follows can be tested on the same
    // dialog. No sends 0x00 and closes it.
    guildMouse(GuildWindow::MouseResult{0, false, false, true, false});
    EXPECT_EQ(sent(), std::vector<Frame>{(Frame{0xC1, 0x04, 0x54, 0x01})});
    EXPECT_TRUE(guild.dialogOpen);
    guildMouse(GuildWindow::MouseResult{0, false, false, false, true});
    EXPECT_EQ(sent(), std::vector<Frame>{(Frame{0xC1, 0x04, 0x54, 0x00})});
    EXPECT_FALSE(guild.dialogOpen);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kClick, kWindow}));
}

TEST_F(SocialWindowsTest, creationSendsNameAndPackedMarkOrRefusesWithAnInformationBox)
{
    onEvent(socialEvent(SocialEventKind::Guild55));
    ASSERT_TRUE(guild.dialogOpen);
    ASSERT_EQ(guild.dialogKind, 1);
    const GuildWindow::MouseResult ok{0, false, false, true, false};

    // The name is acceptable here, so the refusal comes from the mark, which has no painted cell
    // yet.
    guild.nameField.setText("Lions");
    guildMouse(ok);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(boxes.current.kind, 7);
    EXPECT_EQ(boxes.current.texts, std::vector<std::string>{"T426"});
    // Empties the box by hand so that the next refusal is seen as the current one and not mistaken
    // for this one.
    boxes.current = {};

    struct Refusal
    {
        const char* name;
        std::vector<std::string> texts;
    };
    // One painted cell is enough for the mark to count as drawn, which leaves the name as the
    // reason for the refusals below.
    guild.mark[0] = 4;
    // The space in "Li ons" gives one text. "EvilOnes" contains the listed word "Evil" and gives
    // two, so a listed word is found inside a longer name too.
    for (const Refusal& r : {Refusal{"Li ons", {"T391"}}, Refusal{"EvilOnes", {"T392", "T393"}}})
    {
        guild.nameField.setText(r.name);
        guildMouse(ok);
        EXPECT_TRUE(sent().empty()) << r.name;
        EXPECT_EQ(boxes.current.texts, r.texts) << r.name;
        boxes.current = {};
    }

    // Two cells share a byte, the earlier one in the high half. Cells 0 and 1 hold 4 and 0x0B and
    // become 0x4B; cell 63 is the low half of byte 31, giving 0x0F. The 64 cells thus fit into 32
    // bytes.
    guild.mark[1] = 0x0B;
    guild.mark[63] = 0x0F;
    guild.nameField.setText("Lions");
    guildMouse(ok);
    // The length byte 0x2B is 43: three bytes of head, eight of name and 32 of mark.
    Frame expected = withText({0xC1, 0x2B, 0x55}, "Lions", 8);
    std::array<std::uint8_t, 32> packed{};
    packed[0] = 0x4B;
    packed[31] = 0x0F;
    expected.insert(expected.end(), packed.begin(), packed.end());
    EXPECT_EQ(sent(), std::vector<Frame>{expected});
    EXPECT_TRUE(guild.dialogOpen) << "open until the server answers";

    // Result 3 reports a message and leaves the dialog open for another try; result 1 closes it.
    onEvent(socialEvent(SocialEventKind::Guild56, 3));
    EXPECT_EQ(social.takeMessages(), std::vector<std::int32_t>{518});
    onEvent(socialEvent(SocialEventKind::Guild56, 1));
    EXPECT_FALSE(guild.dialogOpen);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kWindow});

    onEvent(socialEvent(SocialEventKind::Guild55));
    // Cancelling the creation sends a frame of its own without any content, unlike the master's
    // question, where no is a value in the same frame.
    guildMouse(GuildWindow::MouseResult{0, false, false, false, true});
    EXPECT_EQ(sent(), std::vector<Frame>{(Frame{0xC1, 0x03, 0x57})});
    EXPECT_FALSE(guild.dialogOpen);
}

TEST_F(SocialWindowsTest, removalAsksWithAMaskedBoxAndSendsNameAndTypedText)
{
    guildList({"Hero", "Ann", "Bob"});
    EXPECT_TRUE(guild.heroIsMaster);
    EXPECT_EQ(guild.score, 500u);
    // Row 1 is Ann. The hero leads the list and is the master, so the button asks about removing
    // her.
    guildMouse(GuildWindow::MouseResult{1, true, false, false, false});
    EXPECT_EQ(boxes.current.kind, 5);
    EXPECT_EQ(boxes.current.texts, (std::vector<std::string>{"T427", "T428"}));
    EXPECT_TRUE(social.onAnswer(zq::SocialBoxes::Answer{5, true, "1234567"}, context));
    // The length 0x17 is 23: three bytes of head and two fields of ten, the name and then the
    // typed text, both filled up with zeros.
    EXPECT_EQ(sent(), std::vector<Frame>{withText(withText({0xC1, 0x17, 0x53}, "Ann", 10), "1234567", 10)});
    // A no is still taken as handled, though nothing is sent. Kind 3 below belongs to the trade
    // flow, so false tells the caller to pass that answer on.
    EXPECT_TRUE(social.onAnswer(zq::SocialBoxes::Answer{5, false, ""}, context));
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(social.onAnswer(zq::SocialBoxes::Answer{3, true, ""}, context));

    // The button on the hero's own row, master or member, asks about leaving, not about removing a member.
    for (const char* master : {"Hero", "Ann"})
    {
        SCOPED_TRACE(master);
        boxes.current = {};
        // The comparison goes through std::string because master is a pointer and its text is what
        // counts. The hero stands in row 0 as master and in row 1 behind Ann.
        guildList({master, master == std::string("Hero") ? "Bob" : "Hero"});
        const int own = master == std::string("Hero") ? 0 : 1;
        guildMouse(GuildWindow::MouseResult{own, true, false, false, false});
        EXPECT_EQ(boxes.current.texts, (std::vector<std::string>{"T188", "T428"}));
        EXPECT_TRUE(social.onAnswer(zq::SocialBoxes::Answer{5, true, "1234567"}, context));
        EXPECT_EQ(sent(), std::vector<Frame>{withText(withText({0xC1, 0x17, 0x53}, "Hero", 10), "1234567", 10)});
    }
}

TEST_F(SocialWindowsTest, leavingAndRemovalMessagesCloseTheWindowAndDropLinks)
{
    std::array<std::uint8_t, 32> packed{};
    // Links the hero to a guild in slot 4, so that the leaving below has something to drop.
    registry.setSlot(4, 77, "Lions", packed);
    context.heroGuildIndex = 4;
    guildList({"Hero"});
    guild.open = true;
    // Result 2 leaves the window alone. Result 4 closes it, forgets the list, frees the registry
    // slot and raises heroGuildDropped. Result 9 adds no message of its own, as the two numbers
    // below show.
    onEvent(socialEvent(SocialEventKind::Guild53, 2));
    EXPECT_TRUE(guild.open);
    onEvent(socialEvent(SocialEventKind::Guild53, 4));
    EXPECT_FALSE(guild.open);
    EXPECT_EQ(guild.memberCount, -1);
    EXPECT_EQ(registry.slot(4).id, -1);
    EXPECT_TRUE(social.heroGuildDropped);
    onEvent(socialEvent(SocialEventKind::Guild53, 9));
    EXPECT_EQ(social.takeMessages(), (std::vector<std::int32_t>{513, 515}));

    guild.open = true;
    SocialEvent removed = socialEvent(SocialEventKind::Guild5D);
    // This event names a character by id. The id is put on droppedGuildLinks for the owner of the
    // characters to work off.
    removed.id = 321;
    onEvent(removed);
    EXPECT_FALSE(guild.open);
    EXPECT_EQ(social.droppedGuildLinks, std::vector<std::uint16_t>{321});
}

} // namespace

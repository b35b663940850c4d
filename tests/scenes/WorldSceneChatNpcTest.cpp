// The world scene's chat, emotes, NPC talk and answers, repair keys and target selection on the demo Data, with
// a recording session, canvas and audio: what is sent, what the chat shows, which sounds play.
#include "core/Input.hpp"
#include "core/Text.hpp"
#include "net/ActionRequests.hpp"
#include "net/NpcRequests.hpp"
#include "net/QuestStage.hpp"
#include "scenes/world/ChatNumbers.hpp"
#include "scenes/world/WorldSceneAcceptBox.hpp"
#include "scenes/world/WorldSceneAttack.hpp"
#include "scenes/world/WorldSceneChaosMix.hpp"
#include "scenes/world/WorldSceneChat.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneEventWindowState.hpp"
#include "scenes/world/WorldSceneGameMenu.hpp"
#include "scenes/world/WorldSceneGuildWindow.hpp"
#include "scenes/world/WorldSceneInfoPanel.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "scenes/world/WorldSceneQuestBook.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "tools/testserver/TestServer.hpp"
#include "ui/UiMouse.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

using Kind = SessionEventKind;
using Request = ServerSession::RecordedRequest;

constexpr std::uint16_t kOwnId = 7;

bool sent(const std::vector<Request>& requests, const OutgoingPacket& packet)
{
    return std::any_of(requests.begin(), requests.end(),
                       [&packet](const Request& request) { return request.bytes == packet.bytes; });
}

int linesWith(const WorldScene& scene, const std::string& text, ChatKind kind)
{
    const auto& lines = scene.testState().chatWindow.log.lines;
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const ChatLine& line) { return line.text == text && line.kind == kind; }));
}

struct ChatScene
{
    ChatScene()
    {
        kit = std::make_unique<SceneKit>(false);
        SessionTestAccess::setObjectIndex(kit->session, kOwnId);
        kit->gameData.texts[264] = "/refuse on";
        kit->gameData.texts[265] = "/refuse off";
        kit->gameData.texts[267] = "Whispers refused";
        kit->gameData.texts[268] = "Whispers allowed";
        kit->gameData.texts[479] = "Only known names";
        kit->gameData.texts[486] = "Number %d";
        kit->gameData.texts[570] = "(filtered)";
        kit->gameData.filterWords = {"badword"};
        scene = makeScene(*kit);
        enterWorld();
    }

    void enterWorld(std::uint8_t x = 100, std::uint8_t y = 100)
    {
        SessionEvent event(Kind::EnterWorld, 0, {});
        event.heroInfo.map = 0;
        event.heroInfo.x = x;
        event.heroInfo.y = y;
        kit->session.pushEvent(std::move(event));
        scene->handleSessionEvents();
        kit->drawFrame(*scene, kit->frame());
        kit->drawFrame(*scene, kit->frame());
        ASSERT_TRUE(scene->mapLoaded());
        kit->session.takeRecordedRequests();
    }

    /// Ticks of the world step (each lowers the flood countdown by one).
    void tick(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            scene->simulate(WorldScene::kTickSeconds);
        }
    }

    void say(const std::string& text, const std::string& whisperTo = {}) { scene->submitChatLine({text, whisperTo}); }

    void event(Kind kind, const std::string& name, const std::string& text, std::uint8_t noticeType = 0)
    {
        SessionEvent chat(kind, 0, {});
        chat.chatName = name;
        chat.chatText = text;
        chat.noticeType = noticeType;
        chat.noticeText = text;
        scene->handleChatEvent(chat);
    }

    std::vector<Request> requests() { return kit->session.takeRecordedRequests(); }

    /// How often the sound was played since the scene was built.
    int played(std::string_view path)
    {
        for (const Audio::SoundRequest& request : kit->audio.takeRecorded())
        {
            if (request.kind == Audio::SoundRequest::Kind::Play)
            {
                sounds.push_back(request.path);
            }
        }
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), path));
    }

    std::vector<std::string> sounds;
    std::unique_ptr<SceneKit> kit;
    std::unique_ptr<WorldScene> scene;
};

TEST(ChatLines, theFloodGuardDropsLinesTooCloseAndRepeatsTooSoonAndSaysSo)
{
    struct Case
    {
        const char* first;
        bool firstSent;
        const char* second;
        int ticksApart;
        std::string_view said; ///< the system line for the second one; empty when it was sent
    };
    // 0.5 s, 0.8 s, the same line after 1 s and after 2.8 s (ticks of 0.04 s); a local command that is not sent
    // holds the next line back all the same. A line held back says so in one line: gone without a word, it was
    // taken for sent.
    for (const Case c :
         {Case{"one", true, "two", 13, kChatLineTooSoon}, Case{"one", true, "two", 20, {}},
          Case{"one", true, "one", 19, kChatLineTooSoon}, Case{"one", true, "one", 25, kChatLineRepeated},
          Case{"one", true, "one", 69, kChatLineRepeated}, Case{"one", true, "one", 70, {}},
          Case{"/refuse on", false, "two", 13, kChatLineTooSoon}, Case{"/refuse on", false, "two", 20, {}}})
    {
        SCOPED_TRACE(testing::Message() << c.first << ", " << c.second << " " << c.ticksApart << " ticks apart");
        ChatScene on;
        on.say(c.first);
        ASSERT_EQ(sent(on.requests(), buildChat("Tester", c.first)), c.firstSent);
        on.tick(c.ticksApart);
        const std::size_t linesBefore = on.scene->testState().chatWindow.log.lines.size();
        on.say(c.second);
        EXPECT_EQ(sent(on.requests(), buildChat("Tester", c.second)), c.said.empty());
        const auto& lines = on.scene->testState().chatWindow.log.lines;
        std::vector<std::string> added;
        for (auto line = lines.begin(); line != lines.end() - static_cast<std::ptrdiff_t>(linesBefore); ++line)
        {
            EXPECT_EQ(line->kind, ChatKind::System);
            added.push_back(line->text);
        }
        EXPECT_EQ(added, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::string(c.said)});
    }

    // A line held back does not start the wait again: the next one goes out 0.8 s (or, the same line, 2.8 s) after
    // the last line that was sent.
    struct Held
    {
        const char* heldBack;
        int after;
        const char* next;
        int nextAfter;
    };
    for (const Held h : {Held{"two", 13, "three", 7}, Held{"one", 25, "one", 45}})
    {
        SCOPED_TRACE(testing::Message() << h.heldBack << " then " << h.next);
        ChatScene on;
        on.say("one");
        on.tick(h.after);
        on.say(h.heldBack);
        on.tick(h.nextAfter);
        on.say(h.next);
        const std::vector<Request> requests = on.requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [&](const Request& r) { return r.bytes == buildChat("Tester", h.next).bytes; }),
                  std::string(h.next) == "one" ? 2 : 1);
        EXPECT_FALSE(std::string(h.heldBack) != "one" && sent(requests, buildChat("Tester", h.heldBack)));
    }
}

TEST(ChatLines, escapeDiscardsTheChatLineSoTheNextLineGoesOutAlone)
{
    // Kept, the draft went out in front of the next line: a party line became "abc~party hello", heard by all.
    ChatScene on;
    const auto frame = [&on](int key, std::string text)
    {
        Input input;
        if (key != 0)
        {
            input.pressed[static_cast<std::size_t>(key)] = true;
            input.held[static_cast<std::size_t>(key)] = true;
        }
        input.text = std::move(text);
        on.scene->handleInput(input, on.kit->frame());
    };
    frame(keys::kReturn, {});
    frame(0, "abc");
    frame(keys::kEscape, {});
    EXPECT_FALSE(on.scene->testState().chatInput.open);
    EXPECT_FALSE(on.scene->testState().gameMenu->menu.visible) << "the first Escape is the line's";
    frame(keys::kReturn, {});
    EXPECT_EQ(on.scene->testState().chatInput.message.text, "");
    frame(0, "~party hello");
    frame(keys::kReturn, {});
    const std::vector<Request> requests = on.requests();
    EXPECT_TRUE(sent(requests, buildChat("Tester", "~party hello")));
    EXPECT_FALSE(sent(requests, buildChat("Tester", "abc~party hello")));
}

TEST(ChatLines, whispersSkipTheFloodGuardAndLowLevelsWhisperOnlyToRecentSenders)
{
    ChatScene on;
    on.scene->testState().character.level = 5;
    on.event(Kind::Whisper, "Friend", "hi there");
    EXPECT_EQ(linesWith(*on.scene, "hi there", ChatKind::Whisper), 1);
    on.say("public");
    on.requests();
    on.tick(2); // 0.08 s later: still inside the public line's guard
    on.say("psst", "Friend");
    EXPECT_TRUE(sent(on.requests(), buildWhisper("Friend", "psst")));
    EXPECT_EQ(linesWith(*on.scene, "psst", ChatKind::Whisper), 1);

    on.say("psst", "Stranger");
    EXPECT_TRUE(on.requests().empty());
    EXPECT_EQ(linesWith(*on.scene, "Only known names", ChatKind::Notice), 1);
    // A refused whisper does not make its target known: the next one is refused too.
    on.say("psst again", "Stranger");
    EXPECT_TRUE(on.requests().empty());
    EXPECT_EQ(linesWith(*on.scene, "Only known names", ChatKind::Notice), 2);
    // Nor does a whisper dropped while whispers are refused make its sender known.
    on.tick(70);
    on.say("/refuse on");
    on.event(Kind::Whisper, "Blocked", "hi there");
    on.tick(70);
    on.say("/refuse off");
    on.requests();
    on.say("psst", "Blocked");
    EXPECT_TRUE(on.requests().empty());
    EXPECT_EQ(linesWith(*on.scene, "Only known names", ChatKind::Notice), 3);
}

TEST(ChatLines, localCommandsForbiddenWordsEmptyLinesAndTheFilter)
{
    ChatScene on;
    // An empty public line is sent.
    on.say("");
    EXPECT_TRUE(sent(on.requests(), buildChat("Tester", "")));
    on.tick(70);
    // A forbidden word sends the replacement text.
    on.say("you badword");
    EXPECT_TRUE(sent(on.requests(), buildChat("Tester", "(filtered)")));
    on.tick(70);
    // "/filter" acts locally and is sent too.
    on.say("/filter apple");
    EXPECT_TRUE(sent(on.requests(), buildChat("Tester", "/filter apple")));
    EXPECT_EQ(on.scene->testState().chatWindow.log.filter[0], "apple");
    on.tick(70);
    // Refusal on: not sent, a notice; a whisper then leaves neither line nor sound.
    on.scene->testState().skillList.optionBlock[zq::SkillList::kOptionBitsByte] = 0x04;
    on.say("/refuse on");
    EXPECT_TRUE(on.requests().empty());
    EXPECT_EQ(linesWith(*on.scene, "Whispers refused", ChatKind::Notice), 1);
    const std::size_t linesBefore = on.scene->testState().chatWindow.log.lines.size();
    on.event(Kind::Whisper, "Friend", "hello?");
    EXPECT_EQ(on.scene->testState().chatWindow.log.lines.size(), linesBefore);
    EXPECT_EQ(on.played("Sound/iWhisper.wav"), 0);
    on.tick(70);
    on.say("/refuse off");
    on.event(Kind::Whisper, "Friend", "hello?");
    EXPECT_EQ(linesWith(*on.scene, "hello?", ChatKind::Whisper), 1);
    EXPECT_EQ(on.played("Sound/iWhisper.wav"), 1);
}

TEST(ChatLines, itemLookupsDeadHeroesAndPublisherNames)
{
    ChatScene on;
    WorldScene& scene = *on.scene;
    // "/" and an item's name opens its level table and sends nothing.
    on.say("/Short Sword");
    EXPECT_EQ(scene.testState().infoPanel->panel.state, 3);
    EXPECT_EQ(scene.testState().infoPanel->panel.itemType, 0);
    EXPECT_TRUE(on.requests().empty());
    EXPECT_EQ(on.played("Sound/iButtonClick.wav"), 1);

    // While dead, only lines beginning with text 260 stay back.
    on.kit->gameData.texts[260] = "!help";
    scene.testState().heroDeathState = 1;
    on.say("!help me");
    EXPECT_TRUE(on.requests().empty());
    on.tick(70);
    on.say("/refuse on");
    EXPECT_TRUE(sent(on.requests(), buildChat("Tester", "/refuse on")));
    EXPECT_FALSE(scene.testState().chatLine->whisperRefusal);
    scene.testState().heroDeathState = 0;

    // A publisher name sends only lines beginning with "!" or a backslash, and never a whisper (the echo stays).
    scene.testState().character.name = "korventA";
    on.tick(70);
    on.requests();
    on.say("hello");
    EXPECT_TRUE(on.requests().empty());
    on.tick(70);
    on.say("!hello");
    EXPECT_TRUE(sent(on.requests(), buildChat("korventA", "!hello")));
    scene.testState().character.level = 20;
    on.say("psst", "Someone");
    EXPECT_TRUE(on.requests().empty());
    EXPECT_EQ(linesWith(scene, "psst", ChatKind::Whisper), 1);
}

// A command text missing from the text table reads as empty: it matches no line, neither every line a dead hero
// types nor every line that starts with "/".
TEST(ChatLines, aCommandTextMissingFromTheTableMatchesNoLine)
{
    struct Case
    {
        int missing;
        int deathState;
        bool refusing;
        const char* line;
    };
    for (const Case c : {Case{260, 1, false, "hello"}, Case{264, 0, false, "/wave"}, Case{265, 0, true, "/wave"}})
    {
        ChatScene on;
        WorldScene& scene = *on.scene;
        on.kit->gameData.texts[static_cast<std::size_t>(c.missing)].clear();
        scene.testState().heroDeathState = c.deathState;
        scene.testState().chatLine->whisperRefusal = c.refusing;
        EXPECT_TRUE(scene.chatCommand(c.line)) << c.missing << ": the line is sent";
        EXPECT_EQ(scene.testState().chatLine->whisperRefusal, c.refusing) << c.missing;
    }
}

TEST(ChatEvents, prefixesPickPartyGuildAndBalloonOnlyLines)
{
    ChatScene on;
    on.event(Kind::Chat, "Ally", "@>word");
    EXPECT_EQ(linesWith(*on.scene, "word", ChatKind::Guild), 1);
    on.event(Kind::Chat, "Ally", "~word2");
    EXPECT_EQ(linesWith(*on.scene, "word2", ChatKind::Party), 1);
    // Out of view, a balloon-only line shows nothing; a plain line still reaches the chat.
    on.event(Kind::Chat, "Faraway", "#secret");
    EXPECT_EQ(linesWith(*on.scene, "secret", ChatKind::Normal), 0);
    on.event(Kind::Chat, "Faraway", "open");
    EXPECT_EQ(linesWith(*on.scene, "open", ChatKind::Normal), 1);
    on.event(Kind::WhisperFailed, {}, {});
    EXPECT_EQ(linesWith(*on.scene, on.kit->gameData.text(482), ChatKind::System), 1);
}

TEST(ChatEvents, theNumberNoticeReadsLikeStrtoll)
{
    struct Case
    {
        const char* text;
        std::int64_t value;
    };
    for (const Case c :
         {Case{"12ab", 12}, Case{" 12", 12}, Case{"+12", 12}, Case{"-7", -7}, Case{"ab", 0}, Case{"", 0}, Case{"-", 0},
          Case{"123456789012345678901234567890", INT64_MAX}, Case{"-9223372036854775808", INT64_MIN},
          Case{"-99999999999999999999", INT64_MIN}, Case{"9223372036854775807", INT64_MAX}})
    {
        EXPECT_EQ(readNoticeNumber(c.text), c.value) << c.text;
    }
    ChatScene on;
    on.event(Kind::Notice, {}, "12ab", 3);
    EXPECT_EQ(linesWith(*on.scene, "Number 12", ChatKind::Notice), 1);
}

TEST(ChatEvents, aScreenshotThatWasNotWrittenSaysWhyWithinTheTwoLinesOfAMessage)
{
    ChatScene on;
    const std::int64_t firstNew = on.scene->testState().chatWindow.log.nextSerial;
    on.scene->screenshotFailed("Screen(03_07-09_05)-0000.jpg", "the folder cannot be written");
    // The newest line comes first; a message wraps at blanks (dropped there) over two lines at most.
    std::vector<std::string> rows;
    for (const ChatLine& line : on.scene->testState().chatWindow.log.lines)
    {
        if (line.serial >= firstNew)
        {
            EXPECT_EQ(line.kind, ChatKind::Notice);
            rows.insert(rows.begin(), line.text);
        }
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0] + " " + rows[1], "Screenshot not saved: the folder cannot be written");
}

TEST(ChatEvents, theGuildNoticeGoesToTheBoardAndIntoTheGuildWindowsTwoLines)
{
    ChatScene on;
    on.kit->gameData.texts[483] = "Guild notice: %s";
    on.event(Kind::Notice, {}, "Meet at the castle", 2);
    ASSERT_FALSE(on.scene->testState().noticeBoard.lines.empty());
    EXPECT_EQ(on.scene->testState().noticeBoard.lines.back().text, "Guild notice: Meet at the castle");
    EXPECT_EQ(on.scene->testState().guildWindow->window.notice[0], "Meet at");
    EXPECT_EQ(on.scene->testState().guildWindow->window.notice[1], " the castle");
}

TEST(ChatEvents, noticesStandAboveTheFramedChatPanel)
{
    ChatScene on;
    on.scene->testState().noticeBoard.add("Camera 3D Enabled", false);
    UiCanvas& canvas = on.kit->canvas;
    for (const auto& [framed, top] : {std::pair{false, 300.0f}, std::pair{true, 20.0f}})
    {
        on.scene->testState().chatWindow.log.framed = framed;
        canvas.recording = true;
        canvas.calls.clear();
        on.kit->drawFrame(*on.scene, on.kit->frame());
        canvas.recording = false;
        const auto notice = std::find_if(canvas.calls.begin(), canvas.calls.end(),
                                         [](const UiCall& call) { return call.text == "Camera 3D Enabled"; });
        ASSERT_NE(notice, canvas.calls.end()) << framed;
        EXPECT_EQ(notice->rect.y, top) << framed;
    }
}

/// The calls of one frame drawn on the recording canvas.
std::vector<UiCall> recordFrame(ChatScene& on)
{
    UiCanvas& canvas = on.kit->canvas;
    canvas.recording = true;
    canvas.calls.clear();
    on.kit->drawFrame(*on.scene, on.kit->frame());
    canvas.recording = false;
    return canvas.calls;
}

// A window opened over the middle of the screen stands over the centred notices, which belong to the view.
TEST(ChatEvents, theVaultWindowStandsOverTheCentredNotices)
{
    ChatScene on;
    WorldScene& scene = *on.scene;
    on.event(Kind::Notice, {}, "Welcome to the demo world!", 0);
    scene.testState().npcWindow.open(2, false);
    scene.testState().inventory.otherWindow = 2;
    scene.testState().inventory.open(on.kit->audio, false);
    const std::vector<UiCall> calls = recordFrame(on);
    const auto notice = std::find_if(calls.begin(), calls.end(),
                                     [](const UiCall& call) { return call.text == "Welcome to the demo world!"; });
    const std::string& vaultTitle = on.kit->gameData.text(234);
    const auto title = std::find_if(calls.begin(), calls.end(),
                                    [&](const UiCall& call)
                                    { return call.kind == UiCall::Kind::Text && call.text.starts_with(vaultTitle); });
    ASSERT_NE(notice, calls.end());
    ASSERT_NE(title, calls.end());
    EXPECT_LT(notice - calls.begin(), title - calls.begin()) << "the notice is drawn under the vault window";
}

// The open chat line stands over the experience bar: neither the bar nor its number shows through the line.
TEST(ChatLines, theOpenChatLineHidesTheExperienceBarAndItsNumber)
{
    ChatScene on;
    HeroStats stats = on.kit->session.heroStats();
    stats.level = 1;
    stats.experience = 35;
    stats.nextExperience = 100;
    SessionTestAccess::setHeroStats(on.kit->session, stats);
    for (const bool open : {false, true})
    {
        SCOPED_TRACE(open ? "open" : "closed");
        on.scene->testState().chatInput.open = open;
        const std::vector<UiCall> calls = recordFrame(on);
        const auto bar = std::count_if(calls.begin(), calls.end(),
                                       [](const UiCall& call)
                                       { return call.kind == UiCall::Kind::FillRect && call.colour == 0xff57cceb; });
        const auto number = std::count_if(calls.begin(), calls.end(),
                                          [](const UiCall& call)
                                          { return call.kind == UiCall::Kind::Image && call.colour == 0xff99cfe8; });
        EXPECT_EQ(bar, open ? 0 : 1);
        EXPECT_EQ(number, open ? 0 : 1);
    }
}

// The chat's rows give way to a list window at the top left (the move list, the event timer) where they meet it:
// none shows beside it or runs on past its right edge, while the framed panel's rows beside it all stay, its upper
// ones too; with the window closed the rows under it are back.
TEST(ChatEvents, theChatRowsGiveWayToAListWindowAtTheTopLeftOnlyWhereTheyMeetIt)
{
    ChatScene on;
    WorldScene& scene = *on.scene;
    on.kit->gameData.clientInfo.teleportWindowEnabled = true;
    for (int i = 0; i < 40; ++i)
    {
        scene.testState().chatWindow.addMessage("Olle", "Row " + std::to_string(i) + " of the chat beside the window",
                                                ChatKind::Normal);
        scene.testState().chatWindow.addMessage({}, "Row " + std::to_string(i) + " pinned", ChatKind::Notice);
    }
    scene.testState().cornerWindows->teleportWindow.enabled = true;
    scene.testState().cornerWindows->teleportWindow.setEntries(
        {MoveListEntry{1, "Town", {-1, -1, -1, -1, 0}, 0, true},
         MoveListEntry{2, "Vale", {10, -1, -1, -1, 0}, 100, true}});
    const struct
    {
        const char* what;
        std::function<void(bool)> open;
        float right;
        std::function<float()> bottom;
    } lists[] = {
        {"move list", [&](bool open) { scene.testState().cornerWindows->teleportWindow.open = open; },
         5.0f + TeleportWindow::kWidth, [&] { return 5.0f + scene.testState().cornerWindows->teleportWindow.height; }},
        {"event timer", [&](bool open) { scene.testState().cornerWindows->eventTimer.open = open; },
         5.0f + EventTimerWindow::kWidth, [&] { return 5.0f + scene.testState().cornerWindows->eventTimer.height(); }},
    };
    for (const auto& list : lists)
    {
        // The unframed view at the top left, and a framed panel of 30 rows beside the list.
        for (const std::uint8_t view : {std::uint8_t{0x00}, std::uint8_t{0xA4}})
        {
            SCOPED_TRACE(std::string(list.what) + (view != 0 ? ", framed" : ", unframed"));
            scene.testState().chatWindow.log.setViewByte(view);
            const auto rows = [&](const std::vector<UiCall>& calls, bool under)
            {
                return std::count_if(calls.begin(), calls.end(),
                                     [&](const UiCall& call)
                                     {
                                         // Rows on the screen: a long unframed page runs on above it.
                                         return call.kind == UiCall::Kind::Text &&
                                                call.text.find("Row ") != std::string::npos &&
                                                call.rect.y + 13.0f > 0.0f &&
                                                (call.rect.x < list.right && call.rect.y < list.bottom()) == under;
                                     });
            };
            list.open(false);
            const std::vector<UiCall> closed = recordFrame(on);
            EXPECT_GT(rows(closed, true), 0) << "rows stand there while the window is closed";
            list.open(true);
            const std::vector<UiCall> open = recordFrame(on);
            EXPECT_EQ(rows(open, true), 0);
            EXPECT_EQ(rows(open, false), rows(closed, false)) << "the rows away from it all stay";
            if (view != 0)
            {
                const auto besideAndAbove =
                    std::count_if(open.begin(), open.end(),
                                  [&](const UiCall& call)
                                  {
                                      return call.kind == UiCall::Kind::Text &&
                                             call.text.find("of the chat") != std::string::npos &&
                                             call.rect.y < list.bottom();
                                  });
                EXPECT_GT(besideAndAbove, 0) << "the panel's upper rows beside the list";
            }
            list.open(false);
        }
    }
}

TEST(ChatEmotes, keywordsPickTheFirstRowAndMountsOutsideTownPlayNothing)
{
    ChatScene on;
    const auto text = [&on](int id) { return on.kit->gameData.text(id); };
    EXPECT_EQ(findEmote("^^", text), (Emote{115, 122}));
    EXPECT_EQ(findEmote("^^ ;", text), (Emote{109, 119}));
    EXPECT_EQ(findEmote("T_T", text), (Emote{107, 117}));
    EXPECT_EQ(findEmote(on.kit->gameData.text(344), text), (Emote{128, 128}));
    // The demo Data's keywords do not occur in plain chat.
    EXPECT_FALSE(findEmote("hello everybody, how are you?", text).has_value());

    // On a mount the hero acts a line out only in a safe zone (the demo town's square).
    struct Case
    {
        int helper;
        std::uint8_t x;
        std::uint8_t y;
        bool plays;
    };
    for (const Case c : {Case{418, 125, 127, true}, Case{419, 125, 127, true}, Case{418, 100, 100, false},
                         Case{419, 100, 100, false}, Case{-1, 100, 100, true}})
    {
        ChatScene riding;
        WorldScene& scene = *riding.scene;
        scene.testState().heroMovement.place(CharacterMovement::groundOf(*scene.testState().world), c.x, c.y, 0.0f);
        ASSERT_EQ(scene.heroInSafeZone(), c.x == 125) << c.x;
        scene.testState().heroLook.helperType = c.helper;
        riding.say("^^");
        const std::vector<Request> requests = riding.requests();
        ASSERT_TRUE(sent(requests, buildChat("Tester", "^^"))) << c.helper << " at " << int{c.x};
        bool acted = false;
        for (std::uint8_t direction = 0; direction < 8; ++direction)
        {
            acted = acted || sent(requests, buildAction(direction, 122));
        }
        EXPECT_EQ(acted, c.plays) << c.helper << " at " << int{c.x};
    }
}

// -- NPCs --------------------------------------------------------------------------------------------------

NpcEvent npcOf(NpcEventKind kind, int value = 0, int amount = 0)
{
    NpcEvent event;
    event.kind = kind;
    event.value = value;
    event.amount = amount;
    return event;
}

/// The backdrops of a speech balloon's rows in the recorded calls.
std::vector<UiRect> balloonBands(const std::vector<UiCall>& calls)
{
    std::vector<UiRect> bands;
    for (const UiCall& call : calls)
    {
        if (call.kind == UiCall::Kind::FillRect && (call.colour == 0x96503214u || call.colour == 0x96321e0au))
        {
            bands.push_back(call.rect);
        }
    }
    return bands;
}

struct NpcScene : ChatScene
{
    WorldCharacter& addNpc(std::uint16_t id, int type, std::uint8_t x, std::uint8_t y)
    {
        WorldCharacter* added = bringIntoView(*kit, *scene, id, type, x, y);
        EXPECT_NE(added, nullptr);
        return *added;
    }

    void npcEvent(const NpcEvent& npc)
    {
        SessionEvent event(Kind::NpcEvent, 0, {});
        event.npc = npc;
        scene->handleNpcEvent(event);
    }
};

TEST(ChatEvents, speechBalloonsGiveWayToTheChatRowsAtTheTopLeft)
{
    NpcScene on;
    WorldScene& scene = *on.scene;
    // An NPC up and to the left of the hero: its balloon would stand on the chat's rows.
    on.addNpc(310, 229, 94, 98);
    on.kit->drawFrame(*on.scene, on.kit->frame()); // the frame that finds it in view
    const auto anchor = scene.screenAnchor(310, scene.camera(on.kit->frame()), 0.0f);
    ASSERT_TRUE(anchor.has_value());
    ASSERT_LT(anchor->first, 120.0f);
    ASSERT_LT(anchor->second, 78.0f + 36.0f);
    const std::string line = "The mix worked, and the gate opens at dawn";
    for (int i = 0; i < 3; ++i)
    {
        scene.testState().chatWindow.addMessage("", line, ChatKind::System);
    }
    UiCanvas& canvas = on.kit->canvas;
    // The log's rows in the unframed view, the pinned lines in the framed one: both at the top left.
    for (const bool framed : {false, true})
    {
        scene.testState().chatWindow.log.framed = framed;
        ASSERT_TRUE(scene.testState().balloons.say(310, "Archer Vadi", 0, "Who will try the targets?", false));
        canvas.recording = true;
        canvas.calls.clear();
        on.kit->drawFrame(*on.scene, on.kit->frame());
        canvas.recording = false;
        std::vector<UiRect> rows;
        for (const UiCall& call : canvas.calls)
        {
            if (call.kind == UiCall::Kind::Text && line.find(call.text) == 0 && !call.text.empty())
            {
                rows.push_back(call.rect);
            }
        }
        const std::vector<UiRect> bands = balloonBands(canvas.calls);
        ASSERT_FALSE(rows.empty()) << framed;
        ASSERT_EQ(bands.size(), 3u) << framed; // the name and two halves of the line
        for (const UiRect& band : bands)
        {
            for (const UiRect& row : rows)
            {
                EXPECT_FALSE(overlap(band, row))
                    << framed << " a balloon band at " << band.y << " on a row at " << row.y;
            }
        }
    }

    // An open move list there is kept clear the same way, from the screen's edge on: no band of a balloon that would
    // stand at the screen's top shows beside it.
    on.addNpc(311, 229, 92, 98);
    on.kit->drawFrame(*on.scene, on.kit->frame());
    const auto high = scene.screenAnchor(311, scene.camera(on.kit->frame()), 0.0f);
    ASSERT_TRUE(high.has_value());
    ASSERT_LT(high->first, 100.0f);
    ASSERT_LT(high->second, 40.0f);
    on.kit->gameData.clientInfo.teleportWindowEnabled = true;
    scene.testState().cornerWindows->teleportWindow.enabled = true;
    scene.testState().cornerWindows->teleportWindow.open = true;
    scene.testState().chatWindow.log.framed = false;
    scene.testState().chatWindow.log.lines.clear();
    ASSERT_TRUE(scene.testState().balloons.say(311, "Archer Vadi", 0, "Who will try the targets?", false));
    canvas.recording = true;
    canvas.calls.clear();
    on.kit->drawFrame(*on.scene, on.kit->frame());
    canvas.recording = false;
    const std::vector<UiRect> bands = balloonBands(canvas.calls);
    ASSERT_GE(bands.size(), 3u) << "the high speaker's name and two halves of its line, and the first speaker's";
    const UiRect list{0.0f, 0.0f, 5.0f + TeleportWindow::kWidth,
                      5.0f + scene.testState().cornerWindows->teleportWindow.height};
    for (const UiRect& band : bands)
    {
        EXPECT_FALSE(overlap(band, list)) << "a balloon band at " << band.x << ", " << band.y;
    }
}

// A side window leaves the view left of 450: the balloon and the name of a speaker standing by its edge or under it
// stay in that view, not under the window.
TEST(ChatEvents, speechBalloonsAndNamesStayInTheViewTheSideWindowsLeave)
{
    NpcScene on;
    WorldScene& scene = *on.scene;
    on.addNpc(320, 229, 105, 100);
    on.addNpc(321, 229, 106, 100);
    scene.testState().inventory.open(on.kit->audio, false);
    ASSERT_EQ(scene.viewWidth(), 450.0f);
    on.kit->drawFrame(*on.scene, on.kit->frame());
    for (const std::uint16_t id : {std::uint16_t{320}, std::uint16_t{321}})
    {
        const auto anchor = scene.screenAnchor(id, scene.camera(on.kit->frame()), 0.0f);
        ASSERT_TRUE(anchor.has_value());
        EXPECT_GT(anchor->first, 400.0f) << "by the window's edge or under it";
    }
    ASSERT_TRUE(scene.testState().balloons.say(320, "Archer Vadi", 0, "Who will try the targets?", false));
    scene.testState().balloons.showName(321, "Vaultkeeper Tov", 0);
    const std::vector<UiRect> bands = balloonBands(recordFrame(on));
    ASSERT_EQ(bands.size(), 4u) << "the speaker's name and two halves of its line, and the other's name";
    for (const UiRect& band : bands)
    {
        EXPECT_LE(band.x + band.width, 450.0f + 1e-3f) << "a balloon band at " << band.x << ", " << band.y;
    }
}

TEST(NpcTalk, onlyTalkableTypesGetATalkRequest)
{
    NpcScene on;
    WorldCharacter& low = on.addNpc(300, 229, 101, 100);
    low.modelInfo.isNpc = true;
    WorldCharacter& high = on.addNpc(301, 230, 101, 101);
    high.modelInfo.isNpc = true;
    on.scene->talkToNpc(300);
    EXPECT_FALSE(sent(on.requests(), buildTalkToNpc(300)));
    on.scene->talkToNpc(301);
    EXPECT_TRUE(sent(on.requests(), buildTalkToNpc(301)));
    EXPECT_EQ(on.scene->testState().orderDelay, 12);
    // Listed with flag 0, type 229 may be talked to.
    on.kit->gameData.talkableNpcs = {{229, 0}};
    on.scene->talkToNpc(300);
    EXPECT_TRUE(sent(on.requests(), buildTalkToNpc(300)));
}

TEST(NpcTalk, theQuestStatesAreAskedForFirstOnlyUntilTheyCame)
{
    NpcScene on;
    WorldScene& scene = *on.scene;
    testserver::TestServer game(testserver::Role::GameServer); // the quest requests go to a game server only
    on.kit->session.connectToGameServer({"127.0.0.1", game.port()});
    on.addNpc(301, 230, 101, 101).modelInfo.isNpc = true;
    const auto frames = [&on]
    {
        std::vector<std::vector<std::uint8_t>> bytes;
        for (const Request& request : on.requests())
        {
            bytes.push_back(request.bytes);
        }
        return bytes;
    };
    const std::vector<std::uint8_t> ask = questStateRequest().bytes;
    const std::vector<std::uint8_t> talk = buildTalkToNpc(301).bytes;
    scene.talkToNpc(301);
    EXPECT_EQ(frames(), (std::vector<std::vector<std::uint8_t>>{ask, talk}));

    SessionEvent states(Kind::QuestStates, 0, {});
    states.questStates = {0x00};
    on.kit->session.pushEvent(std::move(states));
    scene.handleSessionEvents();
    ASSERT_TRUE(scene.testState().questBook->log.statesReceived());
    scene.talkToNpc(301);
    EXPECT_EQ(frames(), std::vector<std::vector<std::uint8_t>>{talk});
}

TEST(NpcAnswers, eachSubKindReachesItsWindow)
{
    NpcScene on;
    WorldScene& scene = *on.scene;
    WorldCharacter& smith = on.addNpc(302, 243, 101, 100);
    smith.modelInfo.isNpc = true;
    scene.talkToNpc(302);

    // Kind 0 shop of a repairing NPC: the NPC window in shop mode with repair, the inventory, two sounds.
    on.npcEvent(npcOf(NpcEventKind::WindowOpened, 0));
    EXPECT_EQ(scene.testState().npcWindow.mode(), 1);
    EXPECT_TRUE(scene.testState().npcWindow.canRepair);
    EXPECT_TRUE(scene.testState().inventory.isOpen);
    EXPECT_GE(on.played("Sound/iCreateWindow.wav"), 1);

    // Refused buy: only the pending flag clears.
    scene.testState().npcWindow.buyPending = true;
    on.npcEvent(npcOf(NpcEventKind::BuyAnswer, 255));
    EXPECT_FALSE(scene.testState().npcWindow.buyPending);
    EXPECT_EQ(on.played("Sound/pGetItem.wav"), 0);

    // A sale: the chat says what the item fetched, in the form a pick-up counts money in.
    scene.testState().inventory.money = 100;
    scene.testState().inventory.hand = HeldItem{{0, 3 << 3, 20, 0}, 20, ItemBoxKind::Inventory};
    scene.testState().inventory.waiting = true;
    on.npcEvent(npcOf(NpcEventKind::SellAnswer, 1, 1350));
    EXPECT_EQ(linesWith(scene, "Short Sword +3 sold for 1,250 " + on.kit->gameData.text(224) + ".", ChatKind::Notice),
              1);
    EXPECT_FALSE(scene.testState().inventory.hand.has_value());

    // Repair answer with money: the chat says what it cost, as it says what a sale fetched.
    on.npcEvent(npcOf(NpcEventKind::RepairAnswer, 0, 500));
    EXPECT_EQ(scene.testState().inventory.money, 500u);
    EXPECT_EQ(linesWith(scene, "Repaired for 850 " + on.kit->gameData.text(224) + ".", ChatKind::Notice), 1);
    EXPECT_EQ(on.played("Sound/iRepair.wav"), 1);

    // Closing the shop sends the close request and closes both windows.
    on.requests();
    scene.closeNpcWindow();
    EXPECT_TRUE(sent(on.requests(), buildCloseNpcDialog()));
    EXPECT_EQ(scene.testState().npcWindow.mode(), 0);
    EXPECT_FALSE(scene.testState().inventory.isOpen);

    // Kind 3 opens the chaos mix window, kind 4 the event menu, kind 5 the accept box.
    on.npcEvent(npcOf(NpcEventKind::WindowOpened, 3));
    EXPECT_TRUE(scene.testState().chaosMix->window.isOpen);
    EXPECT_EQ(scene.testState().inventory.otherWindow, 4);
    on.npcEvent(npcOf(NpcEventKind::MixClosed));
    EXPECT_FALSE(scene.testState().chaosMix->window.isOpen);
    scene.testState().characterWindow.open = true;
    on.npcEvent(npcOf(NpcEventKind::WindowOpened, 4));
    EXPECT_EQ(scene.testState().eventWindows->windows.menu.mode, 1);
    EXPECT_FALSE(scene.testState().characterWindow.open) << "the event menu takes the character window's place";
    EXPECT_TRUE(scene.testState().inventory.isOpen);
    on.npcEvent(npcOf(NpcEventKind::WindowOpened, 6));
    EXPECT_EQ(scene.testState().eventWindows->windows.menu.mode, 2);
    on.npcEvent(npcOf(NpcEventKind::WindowOpened, 5));
    EXPECT_TRUE(scene.testState().acceptBox->box.isOpen);

    // Kind 2 opens the vault; the price list replaces the scene's prices; other sub-kinds do nothing.
    on.npcEvent(npcOf(NpcEventKind::WindowOpened, 2));
    EXPECT_EQ(scene.testState().npcWindow.mode(), 2);
    NpcEvent prices = npcOf(NpcEventKind::PriceList);
    prices.prices.resize(2);
    on.npcEvent(prices);
    EXPECT_EQ(scene.testState().itemPrices.prices.size(), 2u);
    on.npcEvent(npcOf(NpcEventKind::VaultClosed));
    EXPECT_EQ(scene.testState().npcWindow.mode(), 0);
    EXPECT_FALSE(scene.testState().inventory.isOpen);
}

TEST(RepairKeys, rOutsideAShopTogglesOnlyFromLevel80)
{
    NpcScene on;
    WorldScene& scene = *on.scene;
    Input r;
    r.pressed[keys::letter('R')] = true;
    scene.testState().inventory.isOpen = true;
    scene.testState().character.level = 79;
    scene.toggleRepairMode(r);
    EXPECT_FALSE(scene.testState().inventory.repairMode);
    scene.testState().character.level = 80;
    scene.toggleRepairMode(r);
    EXPECT_TRUE(scene.testState().inventory.repairMode);
    // B toggles only inside a repairing shop.
    Input b;
    b.pressed[keys::letter('B')] = true;
    scene.toggleRepairMode(b);
    EXPECT_TRUE(scene.testState().inventory.repairMode);
}

TEST(TargetCursor, theTalkCursorCyclesSixFramesAtTenASecond)
{
    std::vector<int> frames;
    for (int ms = 0; ms < 1200; ms += 100)
    {
        frames.push_back(talkCursorFrame(static_cast<float>(ms)));
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(talkCursorFrame(99.0f), 0);
}

TEST(TargetCursor, aModalDialogOfTheNpcWindowOrTheEventBoxShowsThePlainCursorAndEscapeDismissesIt)
{
    NpcScene on;
    WorldScene& scene = *on.scene;
    ASSERT_NE(scene.testState().getCursor, scene.testState().cursor);
    const FrameInfo frame = on.kit->frame();
    const UiMouse mouse{320.0f, 200.0f, false, false, false};
    const auto cursorDrawn = [&]
    {
        on.kit->canvas.recording = true;
        on.kit->canvas.calls.clear();
        scene.testState().pointerOverInterface = false;
        scene.testState().groundItemHovered = true;
        scene.drawCursor(mouse, frame);
        on.kit->canvas.recording = false;
        return on.kit->canvas.calls.empty() ? nullptr : on.kit->canvas.calls.back().texture;
    };
    EXPECT_EQ(cursorDrawn(), scene.testState().getCursor) << "a hovered ground item, with no dialog up";

    struct Case
    {
        const char* what;
        std::function<void(bool)> set;
        bool npcDialog;
    };
    const Case cases[] = {
        {"money dialog", [&](bool open) { scene.testState().npcWindow.moneyDialogOpen = open; }, true},
        {"sell confirmation", [&](bool open) { scene.testState().npcWindow.sellConfirmOpen = open; }, true},
        {"number pad", [&](bool open) { scene.testState().npcWindow.pad.purpose = open ? 1 : 0; }, true},
        {"event message box",
         [&](bool open) { scene.testState().eventWindows->windows.dialog.box.mode = open ? 1 : 0; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.set(true);
        EXPECT_EQ(cursorDrawn(), scene.testState().cursor);
        c.set(false);
        EXPECT_EQ(cursorDrawn(), scene.testState().getCursor);
    }

    // With an NPC dialog up, Escape (nothing in the hand) passes the dialog by and opens the game menu.
    Input escape;
    escape.pressed[keys::kEscape] = true;
    escape.held[keys::kEscape] = true;
    scene.testState().npcWindow.moneyDialogOpen = true;
    ASSERT_FALSE(scene.testState().gameMenu->menu.visible);
    scene.handleInput(escape, frame);
    EXPECT_TRUE(scene.testState().gameMenu->menu.visible);
    EXPECT_TRUE(scene.testState().npcWindow.moneyDialogOpen);
}

TEST(TargetSelection, aLockedMonsterSurvivesMouseMovesUntilAButtonOrItsDeath)
{
    NpcScene on;
    WorldScene& scene = *on.scene;
    WorldCharacter& monster = on.addNpc(400, 2, 103, 100);
    scene.testState().skillList.optionBlock[zq::SkillList::kOptionBitsByte] = 0x01; // auto-attack
    scene.testState().selectedCharacter = 400;
    scene.testState().characterSelected = true;
    scene.testState().heroAttack->mode = 1;
    FrameInfo frame = on.kit->frame();
    for (const float x : {50.0f, 400.0f, 600.0f})
    {
        frame.mouseX = x;
        scene.pickUnderMouse(frame);
        EXPECT_TRUE(scene.testState().characterSelected) << x;
    }
    scene.testState().leftClickOnWorld = true;
    scene.pickUnderMouse(frame);
    scene.testState().leftClickOnWorld = false;
    EXPECT_FALSE(scene.testState().characterSelected);
    scene.testState().characterSelected = true;
    scene.testState().heroAttack->mode = 1;
    monster.dying = 1;
    scene.pickUnderMouse(frame);
    EXPECT_FALSE(scene.testState().characterSelected);
    EXPECT_EQ(scene.testState().heroAttack->mode, 0);
}

TEST(PartyQueries, aMemberMatchesByTheBeginningOfItsName)
{
    ChatScene on;
    WorldScene& scene = *on.scene;
    scene.testState().partyWindow->window.members[0].name = "Alpha";
    scene.testState().partyWindow->window.members[1].name = "Beta";
    EXPECT_FALSE(scene.isPartyMember("Alpha")); // no members counted yet
    scene.testState().partyWindow->window.memberCount = 2;
    for (const auto& [name, member] : {std::pair{"Alpha", true}, std::pair{"Alp", true}, std::pair{"Bet", true},
                                       std::pair{"Alphas", false}, std::pair{"lpha", false}})
    {
        EXPECT_EQ(scene.isPartyMember(name), member) << name;
    }
    // Without a support skill chosen, the party list offers nobody to the pick.
    scene.testState().partyWindow->window.members[0].worldLink = 0x10000 | 300;
    EXPECT_FALSE(scene.partyMemberAt(620.0f, 10.0f).has_value());
}

} // namespace
} // namespace zq::test

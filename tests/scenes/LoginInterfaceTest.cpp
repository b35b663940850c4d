// The login interface on the recording canvas, recorded sounds and a session whose connect server is a
// loopback test server: grouping and layout, the form and its fields, server clicks, submit, cancel, the exit
// countdown, and the reaction to every login event and result code.
#include "scenes/login/LoginInterface.hpp"

#include "core/Input.hpp"
#include "core/Settings.hpp"
#include "data/ClientInfo.hpp"
#include "data/GameData.hpp"
#include "graphics/Sprite.hpp"
#include "net/ServerSession.hpp"
#include "scenes/SilentServer.hpp"
#include "tests/net/NetTestWait.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "tools/testserver/LoginRoad.hpp"
#include "tools/testserver/ServerProtocol.hpp"
#include "tools/testserver/TestServer.hpp"
#include "ui/UiMouse.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

using zq::LoginInterface;
using zq::ServerListEntry;
using zq::SessionEvent;
using zq::UiCall;
using Kind = zq::SessionEventKind;
namespace keys = zq::keys;

const std::string kClick = "Sound/iButtonClick.wav";
const std::string kMove = "Sound/iButtonMove.wav";

zq::UiMouse clickAt(float x, float y)
{
    zq::UiMouse mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.clicked = true;
    return mouse;
}

zq::ClientInfo infoFor(std::uint16_t port)
{
    zq::ClientInfo info = zq::test::testClientInfo(zq::test::kTestClientVersion);
    info.connectPort = port;
    return info;
}

class LoginInterfaceTest : public zq::test::UiTest
{
protected:
    LoginInterfaceTest()
    {
        gameData.texts.resize(700);
        for (std::size_t i = 0; i < gameData.texts.size(); ++i)
        {
            gameData.texts[i] = "T" + std::to_string(i);
        }
        gameData.texts[380] = "Leaving in %d";
        session.setRequestRecording(true);
    }

    LoginInterface& make(std::string savedAccount = {})
    {
        settings.account = std::move(savedAccount);
        login = std::make_unique<LoginInterface>(textures, gameData, session, audio, settings);
        return *login;
    }

    // One input frame with the mouse (and its click) and the keys given.
    void frame(zq::UiMouse mouse, double time = 1.0)
    {
        login->handleInput(input, mouse, time);
        input.beginFrame();
    }
    void frame(double time = 1.0) { frame(zq::UiMouse{}, time); }

    void event(Kind kind, int code = 0, std::string text = {})
    {
        session.pushEvent(SessionEvent(kind, code, std::move(text)));
    }

    // A request of the given opcode and sub-code as a server received it.
    static bool is(const zq::testserver::ReceivedFrame& received, std::uint8_t opcode, std::uint8_t subCode)
    {
        return received.frame.size() >= 4 && received.frame[2] == opcode && received.frame[3] == subCode;
    }

    std::vector<std::string> logTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : login->messageLog.entries)
        {
            if (!entry.filler)
            {
                texts.push_back(entry.text);
            }
        }
        return texts;
    }

    // The login form, risen and ready, with the fields given.
    void atForm(const std::string& account, const std::string& password)
    {
        login->state = LoginInterface::kLoginForm;
        login->formY = LoginInterface::kFormShown;
        login->formPrevY = LoginInterface::kFormShown;
        login->accountField.setText(account);
        login->passwordField.setText(password);
    }

    // A wait of the session that started at 1000 ms and lasts `waitMs`: nothing said a millisecond before its end;
    // at its end a box that says the server does not answer, the server list kept, and a fresh connection that
    // tries again.
    void expectSaidAtTheWaitsEndAndTriedAgain(std::uint64_t waitMs)
    {
        session.update(1000 + waitMs - 1);
        frame();
        EXPECT_FALSE(login->messageBox.visible);

        session.update(1000 + waitMs);
        frame();
        EXPECT_TRUE(login->messageBox.visible);
        EXPECT_EQ(login->messageBox.lines, std::vector<std::string>{std::string(zq::kSilentServerText)});
        EXPECT_FALSE(login->quitAfterBox);
        EXPECT_EQ(login->state, LoginInterface::kServerList);
        EXPECT_TRUE(connectServer.acceptClient()) << "a fresh connection tries again";
    }

    zq::testserver::TestServer connectServer{zq::testserver::Role::ConnectServer};
    zq::ClientInfo info = infoFor(connectServer.port());
    zq::SimpleModulusKeys keys = zq::test::testKeys(0);
    zq::ServerSession session{info, keys, keys, 0, "machine", zq::test::noPing};
    zq::GameData gameData;
    zq::Settings settings;
    std::unique_ptr<LoginInterface> login;
};

TEST(LoginResultTextsTest, theTableAndItsFallback)
{
    const std::pair<int, int> cases[] = {{0, 407},   {2, 414},   {3, 415},   {4, 416},   {5, 417},   {8, 409},
                                         {9, 433},   {10, 410},  {11, 411},  {12, 412},  {13, 413},  {17, 435},
                                         {192, 597}, {208, 597}, {193, 598}, {209, 598}, {194, 599}, {210, 599},
                                         {7, 408},   {255, 408}, {-1, 408},  {14, 408}};
    for (const auto& [code, text] : cases)
    {
        EXPECT_EQ(zq::loginResultText(code), text) << code;
    }
    EXPECT_EQ(zq::replaceNumber("in %d s", 5), "in 5 s");
    EXPECT_EQ(zq::replaceNumber("%d and %d", -12), "-12 and %d");
    EXPECT_EQ(zq::replaceNumber("%", 3), "%");
    EXPECT_EQ(zq::replaceNumber("none", 3), "none");
    EXPECT_TRUE(zq::isLoginCharacter(U'!'));
    EXPECT_TRUE(zq::isLoginCharacter(U'~'));
    EXPECT_FALSE(zq::isLoginCharacter(U' '));
    EXPECT_FALSE(zq::isLoginCharacter(U'\x7f'));
    EXPECT_FALSE(zq::isLoginCharacter(U'\u00e4'));
}

TEST_F(LoginInterfaceTest, groupsRunDownwardWithGroupTwelveLastAndCodesFrom480Hidden)
{
    LoginInterface& ui = make();
    gameData.texts[541] = "North 2"; // ends in '2': the right column
    ui.setServerList(
        {{0, 10, "A"}, {25, 10, "B"}, {245, 10, "C"}, {479, 10, "D"}, {480, 10, "E"}, {21, 10, "F"}, {600, 10, "G"}});
    ASSERT_EQ(ui.groups.size(), 4u);
    EXPECT_EQ(ui.groups[0].code, 23);
    EXPECT_EQ(ui.groups[1].code, 1);
    EXPECT_EQ(ui.groups[2].code, 0);
    EXPECT_EQ(ui.groups[3].code, 12);
    EXPECT_TRUE(ui.groups[1].rightColumn);
    EXPECT_FALSE(ui.groups[0].rightColumn);
    ASSERT_EQ(ui.groups[1].servers.size(), 2u); // list order kept
    EXPECT_EQ(ui.groups[1].servers[0].name, "B");
    EXPECT_EQ(ui.groups[1].servers[1].name, "F");

    // Left column: three groups from min(220, 444 - 48); the right one (L - R - 1) rows down.
    EXPECT_TRUE(zq::test::sameRect(ui.groupRect(0), {285, 220, 70, 16}));
    EXPECT_TRUE(zq::test::sameRect(ui.groupRect(2), {285, 236, 70, 16}));
    EXPECT_TRUE(zq::test::sameRect(ui.groupRect(3), {285, 252, 70, 16}));
    EXPECT_TRUE(zq::test::sameRect(ui.groupRect(1), {510, 236, 70, 16}));

    canvas.beginFrame(640, 480);
    ui.draw(canvas, {}, 0.0f, 1.0);
    std::vector<std::string> labels;
    for (const UiCall& call : callsOf(UiCall::Kind::Text))
    {
        labels.push_back(call.text);
    }
    ASSERT_GE(labels.size(), 4u);
    EXPECT_EQ(labels[0], "T563");
    EXPECT_EQ(labels[3], "T559"); // group 12 shares its label text with group 19's
}

TEST_F(LoginInterfaceTest, theLeftColumnStartsAtTheSmallerOf220And444Less16PerGroup)
{
    LoginInterface& ui = make();
    for (int g = 0; g < 24; ++g)
    {
        gameData.texts[static_cast<std::size_t>(540 + g)] = "Group " + std::string(1, static_cast<char>('A' + g));
    }
    for (const int count : {1, 13, 14, 16, 23})
    {
        std::vector<ServerListEntry> servers;
        for (int g = 0; g < count; ++g)
        {
            servers.push_back({static_cast<std::uint16_t>(g == 12 ? 23 * 20 : g * 20), 0, "S"});
        }
        ui.setServerList(servers);
        ASSERT_EQ(ui.groups.size(), static_cast<std::size_t>(count));
        EXPECT_FLOAT_EQ(ui.groupRect(0).y, std::min(220.0f, 444.0f - 16.0f * static_cast<float>(count))) << count;
    }
}

TEST_F(LoginInterfaceTest, theSelectedGroupMovesInAndItsServersCentreOnItWithinTheScreen)
{
    LoginInterface& ui = make();
    ui.setServerList({{0, 10, "A"}, {1, 10, "B"}, {2, 10, "C"}, {20, 10, "D"}});
    ui.selectedGroup = 1; // group 0, the second button
    const zq::UiRect group = ui.groupRect(1);
    EXPECT_TRUE(zq::test::sameRect(group, {295, 236, 70, 16}));
    const float top = std::min((24.0f - 3.0f) * 20.0f, group.y - 30.0f + 8.0f);
    EXPECT_TRUE(zq::test::sameRect(ui.serverRect(0), {365, top, 134, 20}));
    EXPECT_TRUE(zq::test::sameRect(ui.serverRect(2), {365, top + 40, 134, 20}));
}

TEST_F(LoginInterfaceTest, serverNamesAreTintedByCodeLockAndLoad)
{
    // Away from the mouse g = 0.8: codes whose code mod 20 is 0 or 14 show (g, g, 0.7 g), other open servers
    // white-grey, locked ones (load bit 7) (g, 0.7 g, 0.5 g) and full ones (load 100) (g, 0.4 g, 0.4 g).
    LoginInterface& ui = make();
    ui.setServerList({{0, 10, "A"}, {14, 10, "B"}, {13, 10, "C"}, {15, 10, "D"}, {1, 0x80 | 10, "E"}, {2, 100, "F"}});
    ui.selectedGroup = 0;
    canvas.beginFrame(640, 480);
    ui.draw(canvas, {}, 0.0f, 1.0);
    const auto colourOf = [this](const std::string& name)
    {
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            if (call.text == name)
            {
                return call.colour;
            }
        }
        return 0u;
    };
    const auto rgb = [](float r, float g, float b)
    { return zq::packColour(zq::colourByte(r), zq::colourByte(g), zq::colourByte(b), 255); };
    EXPECT_EQ(colourOf("A"), rgb(0.8f, 0.8f, 0.56f));
    EXPECT_EQ(colourOf("B"), rgb(0.8f, 0.8f, 0.56f));
    EXPECT_EQ(colourOf("C"), rgb(0.8f, 0.8f, 0.8f));
    EXPECT_EQ(colourOf("D"), rgb(0.8f, 0.8f, 0.8f));
    EXPECT_EQ(colourOf("E"), rgb(0.8f, 0.56f, 0.4f));
    EXPECT_EQ(colourOf("F"), rgb(0.8f, 0.32f, 0.32f));
}

TEST_F(LoginInterfaceTest, aSavedAccountFillsTheAccountFieldAndFocusesThePassword)
{
    EXPECT_EQ(make("hero").focus, 1);
    EXPECT_EQ(login->accountField.text, "hero");
    EXPECT_EQ(make("").focus, 0);
    EXPECT_EQ(make("abcdefghijklmno").accountField.text, "abcdefghij"); // cut to ten
    EXPECT_TRUE(session.hasConnectServer());
}

TEST_F(LoginInterfaceTest, thePasswordShowsOneStarPerCodePointAndTheCaretOnlyWhileTyping)
{
    LoginInterface& ui = make();
    atForm("hero", "p\xc3\xa4ss"); // four code points, five bytes
    canvas.beginFrame(640, 480);
    ui.draw(canvas, {}, 1.0f, 0.25);
    bool stars = false;
    for (const UiCall& call : callsOf(UiCall::Kind::Text))
    {
        if (call.rect.y == 266.0f + 72.0f && call.rect.x == 295.0f)
        {
            stars = true;
            EXPECT_TRUE(call.text == "****" || call.text == "****_") << call.text;
        }
        EXPECT_EQ(call.text.find("p\xc3\xa4ss"), std::string::npos);
    }
    EXPECT_TRUE(stars);
    // Hidden below the screen once it has sunk out.
    ui.formY = 452.0f;
    ui.formPrevY = 452.0f;
    canvas.beginFrame(640, 480);
    ui.draw(canvas, {}, 1.0f, 0.25);
    for (const UiCall& call : callsOf(UiCall::Kind::Text))
    {
        EXPECT_NE(call.text, "T450");
    }
}

TEST_F(LoginInterfaceTest, escapeTogglesTheMenuButNotOverAMessageBoxAndItsExitItemCountsDown)
{
    LoginInterface& ui = make();
    ui.messageBox.show({"box"}, 0xffffffff, true);
    input.pressed[keys::kEscape] = true;
    frame();
    EXPECT_FALSE(ui.menu.visible);

    ui.messageBox.visible = false;
    input.pressed[keys::kEscape] = true;
    frame();
    EXPECT_TRUE(ui.menu.visible);
    playedSounds();
    frame(clickAt(300, 65)); // the first item, 381
    EXPECT_FALSE(ui.menu.visible);
    EXPECT_EQ(ui.exitCountdown, LoginInterface::kExitTicks);
    EXPECT_FALSE(session.hasConnectServer());
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick});
}

TEST_F(LoginInterfaceTest, everyGroupClickAsksTheConnectServerForAFreshList)
{
    LoginInterface& ui = make();
    ASSERT_TRUE(connectServer.acceptClient());
    ui.setServerList({{0, 10, "A"}, {20, 10, "B"}});
    for (int i = 0; i < 2; ++i)
    {
        const zq::UiRect g = ui.groupRect(1); // the selected group moves in by 10
        zq::UiMouse mouse = clickAt(g.x + 1, g.y + 1);
        ui.handleInput(input, mouse, 1.0);
        EXPECT_FALSE(mouse.clicked);
        const auto received = connectServer.receiveFrame();
        ASSERT_TRUE(received.has_value());
        EXPECT_EQ(received->frame, (std::vector<std::uint8_t>{0xC1, 0x04, 0xF4, 0x02}));
    }
    EXPECT_EQ(ui.selectedGroup, 1);
}

TEST_F(LoginInterfaceTest, serverClicksRefuseAFullServerIgnoreLockedOnesAndWaitTwoSecondsBetweenRequests)
{
    LoginInterface& ui = make();
    ui.setServerList({{0, 100, "Full"}, {1, 30, "Open"}, {2, 0x80 | 10, "Locked"}});
    ui.selectedGroup = 0;

    frame(clickAt(370, ui.serverRect(0).y + 1));
    ASSERT_TRUE(ui.messageBox.visible);
    EXPECT_EQ(ui.messageBox.lines, std::vector<std::string>{"T416"});
    EXPECT_FALSE(session.addressPending());
    ui.messageBox.visible = false;

    zq::UiMouse locked = clickAt(370, ui.serverRect(2).y + 1);
    ui.handleInput(input, locked, 1.0);
    EXPECT_TRUE(locked.clicked); // not used
    EXPECT_FALSE(session.addressPending());

    frame(clickAt(370, ui.serverRect(1).y + 1));
    EXPECT_TRUE(session.addressPending());
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"T470", "T471"}));
    EXPECT_FLOAT_EQ(ui.serverClickCooldown, 2.0f);

    zq::UiMouse again = clickAt(370, ui.serverRect(1).y + 1);
    ui.tick(1.9f);
    ui.handleInput(input, again, 1.0);
    EXPECT_FALSE(again.clicked); // used, but nothing more
    EXPECT_EQ(logTexts().size(), 2u);
    ui.tick(0.2f);
    frame(clickAt(370, ui.serverRect(1).y + 1));
    EXPECT_EQ(logTexts().size(), 4u);
}

TEST_F(LoginInterfaceTest, emptyFieldsNeverReachTheSessionAndASubmitSendsTheLogin)
{
    LoginInterface& ui = make();
    atForm("", "secret");
    input.pressed[keys::kReturn] = true;
    frame();
    ASSERT_TRUE(ui.messageBox.visible);
    EXPECT_EQ(ui.messageBox.lines, std::vector<std::string>{"T403"});
    EXPECT_EQ(ui.focus, 0);
    ui.messageBox.visible = false;

    atForm("hero", "");
    ui.focus = 0;
    frame(clickAt(330, 266 + 100)); // the OK button
    EXPECT_EQ(ui.messageBox.lines, std::vector<std::string>{"T404"});
    EXPECT_EQ(ui.focus, 1);
    EXPECT_TRUE(session.takeRecordedRequests().empty());
    ui.messageBox.visible = false;

    playedSounds();
    input.text = "pw!";
    input.pressed[keys::kReturn] = true;
    frame(5.5);
    EXPECT_EQ(ui.passwordField.text, "pw!");
    EXPECT_EQ(ui.state, LoginInterface::kWaiting);
    EXPECT_DOUBLE_EQ(ui.loginSentTime, 5.5);
    const auto requests = session.takeRecordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].encrypt);
    ASSERT_GE(requests[0].bytes.size(), 4u);
    EXPECT_EQ(requests[0].bytes[2], 0xF1);
    EXPECT_EQ(requests[0].bytes[3], 0x01);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"T472", "T473"}));
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kClick, kMove}));
    EXPECT_TRUE(ui.wantsTextInput() == false);
}

TEST_F(LoginInterfaceTest, fieldClicksAndTabMoveTheFocusAndOnlyLoginCharactersAreTyped)
{
    LoginInterface& ui = make();
    atForm("", "");
    frame(clickAt(300, 266 + 75));
    EXPECT_EQ(ui.focus, 1);
    input.pressed[keys::kTab] = true;
    frame();
    EXPECT_EQ(ui.focus, 0);
    input.text = "a b\xc3\xa4"
                 "c";
    frame();
    EXPECT_EQ(ui.accountField.text, "abc");
    EXPECT_TRUE(ui.wantsTextInput());
}

TEST_F(LoginInterfaceTest, lettersTypedInTheFrameOfATabOrAnEnterLandWhereTheyWereTyped)
{
    // At a low frame rate the letters, the Tab between the fields and the Enter come in one frame, in the order
    // SDL delivered them ("\t" stands for Tab, "\n" for Enter).
    struct Case
    {
        const char* what;
        int focus;
        std::string account;
        std::vector<std::string> strokes;
        std::string accountAfter;
        std::string passwordAfter;
        bool sent;
    };
    const Case cases[] = {
        {"account, Tab, password", 0, "", {"demo", "\t", "demo1234"}, "demo", "demo1234", false},
        {"account, Tab, password, Enter", 0, "", {"demo", "\t", "demo12", "\n"}, "demo", "demo12", true},
        {"Tab first: the letters go to the other field", 0, "", {"\t", "pw"}, "", "pw", false},
        {"a saved account: back with Tab, then forth", 1, "demo", {"\t", "x", "\t", "y"}, "demox", "y", false},
        {"nothing after the Enter counts", 1, "demo", {"demo1234", "\n", "zz", "\t", "q"}, "demo", "demo1234", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoginInterface& ui = make();
        atForm(c.account, "");
        ui.focus = c.focus;
        session.takeRecordedRequests();
        input.beginFrame();
        for (const std::string& stroke : c.strokes)
        {
            SDL_Event event{};
            if (stroke == "\t" || stroke == "\n")
            {
                event.type = SDL_KEYDOWN;
                event.key.state = SDL_PRESSED;
                event.key.keysym.scancode = stroke == "\t" ? SDL_SCANCODE_TAB : SDL_SCANCODE_RETURN;
            }
            else
            {
                event.type = SDL_TEXTINPUT;
                stroke.copy(event.text.text, sizeof(event.text.text) - 1);
            }
            input.handleEvent(event);
        }
        frame();
        EXPECT_EQ(ui.accountField.text, c.accountAfter);
        EXPECT_EQ(ui.passwordField.text, c.passwordAfter);
        EXPECT_EQ(ui.state, c.sent ? LoginInterface::kWaiting : LoginInterface::kLoginForm);
        EXPECT_EQ(session.takeRecordedRequests().size(), c.sent ? 1u : 0u);
    }
}

// Cancel takes a click from 12 s on, and only while nothing stands over it; it is lit under the mouse exactly when
// a click would take it, dimmed while it would not, and not drawn beside a box, which takes every click.
TEST_F(LoginInterfaceTest, cancelTakesAClickFromTwelveSecondsOnAndLightsOnlyThen)
{
    const zq::Texture* plain = textures.addFlat("Interface/cancel.jpg", 70, 20, 1, 0xff808080);
    const zq::Texture* lit = textures.addFlat("Interface/cancel2.jpg", 70, 20, 1, 0xffc0c0c0);
    enum class Over
    {
        Nothing,
        Menu,
        Box,
    };
    const struct
    {
        const char* what;
        double time;
        Over over;
        const zq::Texture* drawn; ///< the Cancel picture under the mouse; null: none drawn
        bool dimmed;
        bool cancels;
    } cases[] = {
        {"before 12 s", 111.9, Over::Nothing, plain, true, false},
        {"at 12 s exactly", 112.0, Over::Nothing, plain, true, false},
        {"after 12 s", 112.1, Over::Nothing, lit, false, true},
        {"under the menu", 113.0, Over::Menu, plain, true, false},
        {"beside a box", 113.0, Over::Box, nullptr, false, false},
    };
    LoginInterface& ui = make();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ui.state = LoginInterface::kWaiting;
        ui.loginSentTime = 100.0;
        ui.menu.visible = c.over == Over::Menu;
        ui.messageBox.visible = c.over == Over::Box;
        EXPECT_EQ(ui.cancelUsable(c.time), c.cancels);

        zq::UiMouse over;
        over.x = 290;
        over.y = 265;
        canvas.beginFrame(640, 480);
        ui.draw(canvas, over, 0.0f, c.time);
        std::vector<UiCall> cancels;
        for (const UiCall& call : callsOf(UiCall::Kind::Image))
        {
            if (call.texture == plain || call.texture == lit)
            {
                cancels.push_back(call);
            }
        }
        if (c.drawn == nullptr)
        {
            EXPECT_TRUE(cancels.empty());
        }
        else
        {
            ASSERT_EQ(cancels.size(), 1u);
            EXPECT_EQ(cancels[0].texture, c.drawn);
            EXPECT_EQ(cancels[0].colour == 0xffffffffu, !c.dimmed);
        }

        zq::UiMouse click = clickAt(290, 265);
        ui.handleInput(input, click, c.time);
        input.beginFrame();
        EXPECT_EQ(ui.state, c.cancels ? LoginInterface::kServerList : LoginInterface::kWaiting);
    }

    // The waiting box shows from 0.6 s on, its bar in steps of five.
    ui.state = LoginInterface::kWaiting;
    ui.menu.visible = false;
    ui.messageBox.visible = false;
    canvas.beginFrame(640, 480);
    ui.draw(canvas, {}, 0.0f, 100.5);
    EXPECT_TRUE(callsOf(UiCall::Kind::Image).empty());
    canvas.beginFrame(640, 480);
    ui.draw(canvas, {}, 0.0f, 107.6);
    const auto images = callsOf(UiCall::Kind::Image);
    ASSERT_GE(images.size(), 4u);
    EXPECT_FLOAT_EQ(images[2].rect.width, 100.0f); // 7.6 s of 15 -> 101 -> 100
}

// A game server that holds its answer to the login: Cancel lets that connection go (the server may log the account
// in when it answers, and hold it for that connection) and goes back to the server list on a fresh connect-server
// connection; no late answer moves the player on, and the next login, from the list, reaches the character list.
TEST_F(LoginInterfaceTest, aCancelledLoginLetsItsConnectionGoAndTheNextLoginGetsThrough)
{
    zq::testserver::TestServer game{zq::testserver::Role::GameServer,
                                    {keys, keys, zq::testserver::streamKeyFor(info.keyText, info.serial)}};
    LoginInterface& ui = make("hero");
    const auto pumpUntil = [&](const std::function<bool()>& done, double time)
    {
        return zq::nettest::waitUntil(
            [&]
            {
                session.update(1000);
                frame(time);
                return done();
            });
    };
    // From a fresh connect-server connection through the list and the server's address to the risen form.
    const auto throughTheList = [&]
    {
        ASSERT_TRUE(connectServer.acceptClient());
        connectServer.sendFrame(zq::testserver::serverListFrame({{0, 10, "Harbor", "127.0.0.1", game.port()}}));
        ASSERT_TRUE(pumpUntil([&] { return ui.groups.size() == 1; }, 1.0));
        ui.selectedGroup = 0;
        frame(clickAt(370, ui.serverRect(0).y + 1));
        ASSERT_TRUE(connectServer.receiveFrame().has_value()); // the address request
        connectServer.sendFrame(zq::testserver::addressFrame("127.0.0.1", game.port()));
        ASSERT_TRUE(pumpUntil([&] { return session.hasGameServer(); }, 1.0));
        ASSERT_TRUE(game.acceptClient());
        game.sendFrame(zq::testserver::joinFrame(1, 0x1234, info.versionDigits()));
        ASSERT_TRUE(pumpUntil([&] { return ui.state == LoginInterface::kLoginForm; }, 1.0));
        ui.serverClickCooldown = 0.0f;
    };
    const auto sendLogin = [&](double time)
    {
        input.text = "pw";
        input.pressed[keys::kReturn] = true;
        frame(time);
        ASSERT_EQ(ui.state, LoginInterface::kWaiting);
        std::optional<zq::testserver::ReceivedFrame> loginFrame;
        while ((loginFrame = game.receiveFrame()) && !LoginInterfaceTest::is(*loginFrame, 0xF1, 0x01))
        {
        }
        ASSERT_TRUE(loginFrame.has_value()) << "the login reached the server";
    };

    ASSERT_NO_FATAL_FAILURE(throughTheList());
    ASSERT_NO_FATAL_FAILURE(sendLogin(100.0));
    frame(clickAt(290, 265), 113.0);
    EXPECT_EQ(ui.state, LoginInterface::kServerList);
    EXPECT_FALSE(ui.messageBox.visible) << "the player asked for it: no box";
    EXPECT_TRUE(game.waitForClientClose()) << "the connection of the login is let go";
    EXPECT_FALSE(session.hasGameServer());
    // A late answer has no connection left to come by; one the session had already taken moves nobody and says
    // nothing, an acceptance as well as a refusal.
    for (const int late : {1, 0, 8})
    {
        SCOPED_TRACE(late);
        event(Kind::LoginResult, late);
        frame(114.0);
        for (int tick = 0; tick < 50; ++tick)
        {
            ui.tick(0.04f);
        }
        EXPECT_EQ(ui.state, LoginInterface::kServerList);
        EXPECT_FALSE(ui.listRequested());
        EXPECT_FALSE(ui.messageBox.visible);
        EXPECT_FALSE(ui.quitAfterBox);
    }

    ASSERT_NO_FATAL_FAILURE(throughTheList());
    ASSERT_NO_FATAL_FAILURE(sendLogin(200.0));
    game.sendFrame(zq::testserver::loginResultFrame(1), 0);
    ASSERT_TRUE(pumpUntil([&] { return ui.state == LoginInterface::kAccepted; }, 201.0));
    for (int tick = 0; tick < 100 && !ui.listRequested(); ++tick)
    {
        ui.tick(0.04f);
    }
    std::optional<zq::testserver::ReceivedFrame> asked;
    while ((asked = game.receiveFrame()) && !LoginInterfaceTest::is(*asked, 0xF3, 0x00))
    {
    }
    EXPECT_TRUE(asked.has_value()) << "the character list is asked for";
}

TEST_F(LoginInterfaceTest, theExitCountdownCountsFiveToOneThenQuits)
{
    LoginInterface& ui = make();
    ui.startExitCountdown();
    ui.startExitCountdown(); // already running: unchanged
    for (int i = 0; i < 49; ++i)
    {
        ui.tick(0.04f);
    }
    EXPECT_FALSE(ui.quit());
    ui.tick(0.04f);
    EXPECT_TRUE(ui.quit());
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"Leaving in 5", "Leaving in 4", "Leaving in 3", "Leaving in 2",
                                                    "Leaving in 1"}));
}

// The form comes back without the refused password, so that what is typed next is the whole of the next one (typed
// after the wrong one it made a second wrong one).
TEST_F(LoginInterfaceTest, everyRefusedResultShowsItsTextAndReturnsToTheFormFocusedByTheCodeWithoutThePassword)
{
    LoginInterface& ui = make();
    std::vector<std::pair<int, int>> cases(zq::loginResultTexts.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        cases[i] = {zq::loginResultTexts[i].code, zq::loginResultTexts[i].text};
    }
    cases.emplace_back(7, 408);
    cases.emplace_back(255, 408);
    for (const auto& [code, text] : cases)
    {
        ui.state = LoginInterface::kWaiting;
        ui.messageBox.visible = false;
        ui.quitAfterBox = false;
        ui.accountField.setText("hero");
        ui.passwordField.setText("wrong");
        event(Kind::LoginResult, code);
        playedSounds();
        frame();
        ASSERT_TRUE(ui.messageBox.visible) << code;
        EXPECT_EQ(ui.messageBox.lines, std::vector<std::string>{"T" + std::to_string(text)}) << code;
        EXPECT_EQ(ui.state, LoginInterface::kLoginForm) << code;
        EXPECT_EQ(ui.focus, code == 0 ? 1 : 0) << code;
        EXPECT_EQ(ui.quitAfterBox, code == 8) << code;
        EXPECT_EQ(playedSounds(), std::vector<std::string>{kMove}) << code;
        EXPECT_TRUE(ui.passwordField.text.empty()) << code;
        EXPECT_EQ(ui.passwordField.length, 0u) << code;
        EXPECT_EQ(ui.accountField.text, "hero") << code;
    }

    // The wrong password's box closed, the next one typed is all the field holds.
    ui.state = LoginInterface::kWaiting;
    ui.messageBox.visible = false;
    ui.quitAfterBox = false;
    ui.passwordField.setText("wrong");
    event(Kind::LoginResult, 0);
    frame();
    input.pressed[keys::kReturn] = true;
    frame();
    ASSERT_FALSE(ui.messageBox.visible);
    input.text = "pw";
    frame();
    EXPECT_EQ(ui.passwordField.text, "pw");
}

TEST_F(LoginInterfaceTest, versionMismatchAndAccountBlockEndTheProgramWhenTheBoxCloses)
{
    for (const int code : {6, 8})
    {
        LoginInterface& ui = make();
        ui.state = LoginInterface::kWaiting;
        event(Kind::LoginResult, code);
        frame();
        ASSERT_TRUE(ui.messageBox.visible);
        if (code == 6)
        {
            EXPECT_EQ(ui.messageBox.lines, (std::vector<std::string>{"T405", "T406"}));
        }
        EXPECT_FALSE(ui.quit());
        input.pressed[keys::kReturn] = true;
        frame();
        EXPECT_TRUE(ui.quit()) << code;
    }
    LoginInterface& ui = make();
    event(Kind::VersionMismatch);
    frame();
    EXPECT_TRUE(ui.quitAfterBox);
}

TEST_F(LoginInterfaceTest, anAcceptedLoginSavesTheAccountAndAsksForTheListOnceTheFormHasSunk)
{
    LoginInterface& ui = make();
    atForm("hero", "secret");
    ui.state = LoginInterface::kWaiting;
    event(Kind::LoginResult, 1);
    playedSounds();
    frame();
    EXPECT_EQ(settings.account, "hero");
    EXPECT_EQ(ui.state, LoginInterface::kAccepted);
    EXPECT_FALSE(ui.messageBox.visible);
    EXPECT_TRUE(playedSounds().empty());
    session.takeRecordedRequests();

    int ticks = 0;
    while (!ui.listRequested() && ticks < 100)
    {
        ui.tick(1.0f / 75.0f);
        ++ticks;
    }
    ASSERT_TRUE(ui.listRequested());
    EXPECT_GE(ui.formY, 451.0f);
    EXPECT_GT(ticks, 5); // it sank first
    const auto requests = session.takeRecordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes, (std::vector<std::uint8_t>{0xC1, 0x04, 0xF3, 0x00}));
    ui.tick(1.0f / 75.0f);
    EXPECT_TRUE(session.takeRecordedRequests().empty());

    // After the request, connection failures are the next scene's: they stay in the session for it.
    event(Kind::ConnectServerFailed);
    event(Kind::ConnectionLost);
    frame();
    EXPECT_FALSE(ui.messageBox.visible);
    EXPECT_EQ(ui.state, LoginInterface::kAccepted);
    EXPECT_EQ(session.takeEvents().size(), 2u);
}

TEST_F(LoginInterfaceTest, aRunningCountdownHoldsTheListRequest)
{
    LoginInterface& ui = make();
    ui.state = LoginInterface::kAccepted;
    ui.startExitCountdown();
    ui.tick(0.01f);
    EXPECT_FALSE(ui.listRequested());
}

// A server given up for its silence (the list, the address or the join answer that never came) is said as the
// other waits of the way in say it; a connection that was lost or refused, with text 402.
TEST_F(LoginInterfaceTest, lostConnectionsReturnToTheServerListWithAFreshConnectServerConnection)
{
    const std::string silent(zq::kSilentServerText);
    const std::string noAnswer(zq::ServerSession::kNoAnswerText);
    struct Case
    {
        Kind kind;
        std::string text;
        std::string said;
    };
    const Case cases[] = {
        {Kind::ConnectServerClosed, "closed by the server", "T402"},
        {Kind::GameServerFailed, "", "T402"},
        {Kind::ConnectionLost, "receive failed", "T402"},
        {Kind::ConnectServerClosed, noAnswer, silent},
        {Kind::GameServerFailed, noAnswer, silent},
        {Kind::ServerAddressTimeout, "", silent},
    };
    LoginInterface& ui = make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + c.text);
        ui.state = LoginInterface::kLoginForm;
        ui.selectedGroup = 0;
        ui.messageBox.visible = false;
        session.disconnect();
        event(c.kind, 0, c.text);
        frame();
        EXPECT_EQ(ui.messageBox.lines, std::vector<std::string>{c.said});
        EXPECT_EQ(ui.state, LoginInterface::kServerList);
        EXPECT_EQ(ui.selectedGroup, -1);
        EXPECT_TRUE(session.hasConnectServer());
        EXPECT_FALSE(ui.quitAfterBox);
    }
    // An unreachable connect server leaves nothing to retry.
    ui.messageBox.visible = false;
    event(Kind::ConnectServerFailed);
    frame();
    EXPECT_EQ(ui.messageBox.lines, std::vector<std::string>{"T402"});
    EXPECT_TRUE(ui.quitAfterBox);
}

// A connect server that accepts and never sends its list: after the session's wait for it, the player is told
// as for a lost connection and the interface connects again, instead of showing an empty list without a word.
TEST_F(LoginInterfaceTest, aConnectServerThatAcceptsAndSendsNoListIsSaidAndTriedAgain)
{
    make();
    ASSERT_TRUE(connectServer.acceptClient());
    // Our own list request reaching the server shows that the session has the accepting to handle.
    session.requestServerList();
    ASSERT_TRUE(connectServer.receiveFrame().has_value());
    session.update(1000);
    frame();
    expectSaidAtTheWaitsEndAndTriedAgain(zq::ServerSession::kFirstAnswerTimeoutMs);
}

// A connect server that sent its list and then never answers the address request: once the session gives the
// request up, the player is told as for a list that never comes and the interface connects again, instead of the
// list staying lit without a word.
TEST_F(LoginInterfaceTest, aConnectServerThatNeverAnswersTheAddressRequestIsSaidAndTriedAgain)
{
    LoginInterface& ui = make();
    ASSERT_TRUE(connectServer.acceptClient());
    session.requestServerList();
    ASSERT_TRUE(connectServer.receiveFrame().has_value());
    session.update(1000);
    frame();
    session.requestServerAddress(0x0010);
    ASSERT_TRUE(connectServer.receiveFrame().has_value());
    expectSaidAtTheWaitsEndAndTriedAgain(zq::ServerSession::kAddressTimeoutMs);
    EXPECT_EQ(ui.selectedGroup, -1);
}

// A joined game server that never answers the login: when the waiting bar is full the login is given up as Cancel
// gives it up (its connection let go, the server list again on a fresh connect-server connection) and the box says
// that the server does not answer, once. No answer that comes later logs in or speaks, whether the box is still up or
// closed. An answer within the wait says nothing of the kind.
TEST_F(LoginInterfaceTest, aLoginTheServerNeverAnswersIsGivenUpWhenTheBarIsFull)
{
    LoginInterface& ui = make();
    ASSERT_TRUE(connectServer.acceptClient());
    const auto submit = [&]
    {
        atForm("hero", "pw");
        input.pressed[keys::kReturn] = true;
        frame(100.0);
        ASSERT_EQ(ui.state, LoginInterface::kWaiting);
    };
    const struct
    {
        const char* what;
        int code;
        bool closedFirst; ///< the box is closed before the answer comes
    } lateAnswers[] = {
        {"accepted under the box", 1, false}, {"refused under the box", 0, false}, {"accepted after the box", 1, true},
        {"refused after the box", 0, true},   {"blocked after the box", 8, true},
    };
    for (const auto& late : lateAnswers)
    {
        SCOPED_TRACE(late.what);
        ASSERT_NO_FATAL_FAILURE(submit());
        for (int tick = 1; tick < LoginInterface::kLoginAnswerTicks; ++tick)
        {
            ui.tick(0.04f);
        }
        EXPECT_FALSE(ui.messageBox.visible);
        ui.tick(0.04f);
        ASSERT_TRUE(ui.messageBox.visible);
        EXPECT_EQ(ui.messageBox.lines, std::vector<std::string>{std::string(zq::kSilentServerText)});
        EXPECT_FALSE(ui.quitAfterBox);
        EXPECT_EQ(ui.state, LoginInterface::kServerList) << "given up as Cancel gives it up";
        EXPECT_TRUE(connectServer.acceptClient()) << "a fresh connection";
        if (late.closedFirst)
        {
            input.pressed[keys::kReturn] = true;
            frame(115.1);
            EXPECT_FALSE(ui.messageBox.visible);
        }
        event(Kind::LoginResult, late.code);
        frame(116.0);
        for (int tick = 0; tick < 2 * LoginInterface::kLoginAnswerTicks; ++tick)
        {
            ui.tick(0.04f);
        }
        EXPECT_EQ(ui.messageBox.visible, !late.closedFirst) << "no other box";
        EXPECT_EQ(ui.messageBox.lines, std::vector<std::string>{std::string(zq::kSilentServerText)});
        EXPECT_FALSE(ui.quitAfterBox);
        EXPECT_EQ(ui.state, LoginInterface::kServerList);
        EXPECT_FALSE(ui.listRequested());
        ui.messageBox.visible = false;
    }

    // Refused within the wait: the refusal's box, and nothing more.
    ASSERT_NO_FATAL_FAILURE(submit());
    for (int tick = 1; tick < LoginInterface::kLoginAnswerTicks; ++tick)
    {
        ui.tick(0.04f);
    }
    event(Kind::LoginResult, 0);
    frame(114.9);
    EXPECT_EQ(ui.messageBox.lines, std::vector<std::string>{"T407"});
    ui.messageBox.visible = false;
    for (int tick = 0; tick < 2 * LoginInterface::kLoginAnswerTicks; ++tick)
    {
        ui.tick(0.04f);
    }
    EXPECT_FALSE(ui.messageBox.visible);
}

// Every way back to the server list forgets the typed password and keeps the account and the focus: the next form
// starts with an empty password field, and what is typed there is the whole password; the field the player was in
// (the account, say after a refused account) keeps the focus.
TEST_F(LoginInterfaceTest, everyWayBackToTheServerListForgetsThePasswordAndKeepsTheFocus)
{
    enum class Way
    {
        Cancel,
        Silence,
        Event,
    };
    const struct
    {
        const char* what;
        Way way;
        Kind kind; ///< for Way::Event
    } ways[] = {
        {"Cancel", Way::Cancel, Kind::ConnectionLost},
        {"the login unanswered", Way::Silence, Kind::ConnectionLost},
        {"connection lost", Way::Event, Kind::ConnectionLost},
        {"game server failed", Way::Event, Kind::GameServerFailed},
        {"connect server closed", Way::Event, Kind::ConnectServerClosed},
        {"address unanswered", Way::Event, Kind::ServerAddressTimeout},
    };
    LoginInterface& ui = make();
    for (const auto& way : ways)
    {
        for (const int focus : {0, 1})
        {
            SCOPED_TRACE(std::string(way.what) + ", focus " + std::to_string(focus));
            ui.messageBox.visible = false;
            atForm("hero", "secret");
            ui.focus = 1;
            input.text = "9";
            input.pressed[keys::kReturn] = true;
            frame(100.0);
            ASSERT_EQ(ui.state, LoginInterface::kWaiting);
            ASSERT_EQ(ui.passwordField.text, "secret9");
            ui.focus = focus;
            switch (way.way)
            {
            case Way::Cancel:
                frame(clickAt(290, 265), 113.0);
                break;
            case Way::Silence:
                for (int tick = 0; tick < LoginInterface::kLoginAnswerTicks; ++tick)
                {
                    ui.tick(0.04f);
                }
                break;
            case Way::Event:
                event(way.kind);
                frame(101.0);
                break;
            }
            ASSERT_EQ(ui.state, LoginInterface::kServerList);
            EXPECT_TRUE(ui.passwordField.text.empty());
            EXPECT_EQ(ui.passwordField.length, 0u);
            EXPECT_EQ(ui.accountField.text, "hero");
            EXPECT_EQ(ui.focus, focus);

            ui.messageBox.visible = false;
            event(Kind::Joined);
            frame(120.0);
            ASSERT_EQ(ui.state, LoginInterface::kLoginForm);
            input.text = "pw";
            frame(120.1);
            EXPECT_EQ(ui.passwordField.text, focus == 1 ? "pw" : "");
            EXPECT_EQ(ui.accountField.text, focus == 1 ? "hero" : "heropw");
        }
    }
}

TEST_F(LoginInterfaceTest, theListAndTheJoinArriveAsEvents)
{
    LoginInterface& ui = make();
    SessionEvent list(Kind::ServerList, 0, "");
    list.servers = {{3, 5, "One"}};
    session.pushEvent(std::move(list));
    playedSounds();
    frame();
    ASSERT_EQ(ui.groups.size(), 1u);
    event(Kind::Joined);
    frame();
    EXPECT_EQ(ui.state, LoginInterface::kLoginForm);
    EXPECT_EQ(logTexts(), std::vector<std::string>{"T481"});
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kMove});
}

} // namespace

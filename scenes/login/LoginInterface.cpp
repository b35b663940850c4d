// Login interface: server list, login form, waiting box, menu and exit countdown.
#include "scenes/login/LoginInterface.hpp"

#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "core/Settings.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/TextureCache.hpp"
#include "net/ServerSession.hpp"
#include "platform/Log.hpp"
#include "platform/SecureWipe.hpp"
#include "scenes/SceneHelpers.hpp"
#include "scenes/SceneInterface.hpp"
#include "scenes/SceneSounds.hpp"
#include "scenes/SilentServer.hpp"
#include "ui/UiMouse.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zq
{

namespace
{

// Slots 0 to 23 hold the groups in descending code order, and the extra slot 24 is kept for
// kLastGroup, so that group comes last without a sort.
constexpr int kGroupSlots = 25;
constexpr int kShownGroups = 24;
constexpr int kLastGroup = 12;

constexpr std::uint32_t kFormText = 0xffd2e6ff;
constexpr std::uint32_t kShade = 0x80000000;
// The brightness of a button that does nothing yet.
constexpr float kUnusableGrey = 0.5f;

// The order must match kTexturePaths: the constructor fills mTextures by path index, and the
// drawing code picks pictures by these names.
enum TextureSlot : std::size_t
{
    kBox,
    kLevel,
    kMessageBox,
    kProgressBack,
    kProgress,
    kCancelButton,
    kCancelLit,
    kAccount,
    kOnButton,
    kOnButton2,
};

constexpr std::array<const char*, 10> kTexturePaths{
    "Logo/0Box.jpg",          "Interface/level01.jpg", "Interface/Message_box.jpg", "Interface/Progress_Back.jpg",
    "Interface/Progress.jpg", "Interface/cancel.jpg",  "Interface/cancel2.jpg",     "Logo/0Account_new.tga",
    "Logo/0On_Botton.jpg",    "Logo/0On_Botton2.jpg",
};

// Takes the rectangles of groupRect and serverRect, so a button is drawn, lit and clicked on the
// same area.
bool withinRect(const UiMouse& mouse, const UiRect& r)
{
    return mouse.within(r.x, r.y, r.width, r.height);
}

// Only tests the click. A caller that acts on it clears mouse.clicked itself, so nothing handled
// later takes the same click again.
bool clickedIn(const UiMouse& mouse, float left, float top, float width, float height)
{
    return mouse.clicked && mouse.within(left, top, width, height);
}

std::uint32_t rgb(float r, float g, float b)
{
    return packColour(colourByte(r), colourByte(g), colourByte(b), 255);
}

using scenes::grey;

// Centres by measured width: a text 40 wide around 320 starts at 300. The y is the top line passed
// through, not a centre.
void drawCentred(UiCanvas& canvas, float centreX, float y, std::string_view text, std::uint32_t colour,
                 std::uint32_t background = 0)
{
    canvas.drawText(centreX - canvas.textWidth(text) / 2.0f, y, text, colour, background);
}

void drawPicture(UiCanvas& canvas, const Texture* texture, float x, float y, float width, float height,
                 std::uint32_t colour, UiRect source, std::int32_t blend)
{
    canvas.drawImage(texture, x, y, width, height, colour, source, blend);
}

} // namespace

bool isLoginCharacter(char32_t codePoint)
{
    return codePoint >= 33 && codePoint <= 126;
}

// Codes 192 to 194 and 208 to 210 form pairs 16 apart that share a text. The size 18 also stands
// in the header's declaration, so a new row changes both.
const std::array<LoginResultText, 18> loginResultTexts{{
    {0, 407},
    {2, 414},
    {3, 415},
    {4, 416},
    {5, 417},
    {8, 409},
    {9, 433},
    {10, 410},
    {11, 411},
    {12, 412},
    {13, 413},
    {17, 435},
    {192, 597},
    {208, 597},
    {193, 598},
    {209, 598},
    {194, 599},
    {210, 599},
}};

// A linear search where the first match wins. A code without a row, such as 7, falls through to
// 408, so the box has a text id for every code.
int loginResultText(int code)
{
    for (const LoginResultText& entry : loginResultTexts)
    {
        if (entry.code == code)
        {
            return entry.text;
        }
    }
    return 408;
}

// Only the first "%d" is replaced: "%d of %d" with 3 becomes "3 of %d". The number is inserted as
// plain text and the string is never used as a format, so other percent signs do no harm.
std::string replaceNumber(std::string_view text, int n)
{
    std::string out(text);
    if (out.size() < 2)
    {
        return out;
    }
    const std::size_t at = out.find("%d");
    if (at == std::string::npos)
    {
        return out;
    }
    out.replace(at, 2, std::to_string(n));
    return out;
}

// The connection is started last, when the fields and pictures are ready. Its outcome arrives
// later as session events, which handleInput collects. From there the state runs from server list
// to form, to waiting, to accepted, and falls back to the list or the form on failure.
LoginInterface::LoginInterface(TextureCache& textures, const GameData& gameData, ServerSession& session, Audio& audio,
                               Settings& settings)
    : messageBox(textures), menu(textures, {kMenuQuit, kMenuBack}), accountField(kNameChars, false, isLoginCharacter),
      passwordField(kNameChars, true, isLoginCharacter), mGameData(gameData), mSession(session), mAudio(audio),
      mSettings(settings)
{
    for (std::size_t i = 0; i < kTexturePaths.size(); ++i)
    {
        mTextures[i] = textures.get(kTexturePaths[i], false);
    }
    accountField.setText(mSettings.account);
    // Focus 0 is the account field and 1 the password field. With a saved account only the
    // password is left to type.
    focus = accountField.text.empty() ? 0 : 1;
    mSession.connectToConnectServer();
}

LoginInterface::~LoginInterface()
{
    forgetPassword();
}

void LoginInterface::forgetPassword()
{
    // No copy of a password stays in freed memory or in a form the player left.
    platform::secureWipe(passwordField.text);
    // The field keeps its length apart from the text, so it has to be reset together with the
    // wiped string.
    passwordField.length = 0;
}

const std::string& LoginInterface::text(int id) const
{
    return mGameData.text(id);
}

// The form counts even while a plain message box covers it, as the state does not change under a
// box.
bool LoginInterface::wantsTextInput() const
{
    return (messageBox.visible && messageBox.prompt) || state == kLoginForm;
}

bool LoginInterface::cancelUsable(double time) const
{
    // The comparison is strict, so at exactly 12.0 s Cancel is still dead. handleInput and
    // drawWaiting both ask this method, which keeps the lit button and the accepted click in step.
    return state == kWaiting && time - loginSentTime > kCancelAfter && !messageBox.visible && !menu.visible;
}

void LoginInterface::showBox(std::vector<std::string> lines)
{
    messageBox.show(std::move(lines), kWhite, true);
}

// >>grouping and layout

void LoginInterface::setServerList(const std::vector<ServerListEntry>& servers)
{
    // Sorts by slot number instead of by comparison: each server goes straight to its group's
    // slot, then the used slots are moved into groups in order. Servers within a group keep the
    // order of the list.
    std::array<ServerGroup, kGroupSlots> slots{};
    std::array<bool, kGroupSlots> used{};
    for (const ServerListEntry& entry : servers)
    {
        const int g = entry.code / 20;
        if (g >= kShownGroups)
        {
            continue;
        }
        // Group 23 gets slot 0, group 0 gets slot 23 and group 12 gets slot 24. The slot that 12
        // would otherwise take, 11, stays empty and is skipped below.
        const auto slot = static_cast<std::size_t>(g == kLastGroup ? kShownGroups : kShownGroups - 1 - g);
        slots[slot].code = g;
        slots[slot].servers.push_back(entry);
        used[slot] = true;
    }
    groups.clear();
    for (std::size_t slot = 0; slot < slots.size(); ++slot)
    {
        // Unused slots leave no gap, so an index into groups is a position on the screen and not a
        // group code.
        if (!used[slot])
        {
            continue;
        }
        ServerGroup& group = slots[slot];
        // Group labels are texts 540 and up by code, except group 12, which has 559.
        // drawServerList repeats this choice, so both places must change together. A label ending
        // in '2' puts the group into the right column.
        const std::string& label = text(group.code == kLastGroup ? 559 : 540 + group.code);
        group.rightColumn = !label.empty() && label.back() == '2';
        groups.push_back(std::move(group));
    }
    // The selection is a position and survives a refreshed list as long as that position exists.
    // Past the end it is dropped, because serverRect and the server loops index groups with it
    // unchecked.
    if (selectedGroup >= static_cast<int>(groups.size()))
    {
        selectedGroup = -1;
    }
}

// Needs a valid index into groups. All groups are counted per column, since the position of one
// button depends on how many there are; before counts those above it in its own column.
UiRect LoginInterface::groupRect(std::size_t index) const
{
    int left = 0;
    int right = 0;
    int before = 0;
    const bool inRight = groups[index].rightColumn;
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        (groups[i].rightColumn ? right : left) += 1;
        if (i < index && groups[i].rightColumn == inRight)
        {
            ++before;
        }
    }
    float x = inRight ? 510.0f : 285.0f;
    if (static_cast<int>(index) == selectedGroup)
    {
        // The selected button moves 10 towards the middle to meet the server list: on the left it
        // then ends at 365, where the servers start, and on the right it starts at 500, just past
        // their end at 499.
        x += inRight ? -10.0f : 10.0f;
    }
    // Up to 14 left groups start at 220. More push the column up: 15 give 444 - 240 = 204.
    const float top = std::min(220.0f, 444.0f - 16.0f * static_cast<float>(left));
    // The right column is aligned to the bottom, ending one row above the last left button. With 5
    // left and 2 right groups the left rows run from 220 to 284, and the right ones stand at 252
    // and 268.
    const float y = inRight ? top + static_cast<float>(left - right - 1) * 16.0f + 16.0f * static_cast<float>(before)
                            : top + 16.0f * static_cast<float>(before);
    return {x, y, 70.0f, 16.0f};
}

// Needs a selected group: selectedGroup must not be -1 here, which the callers check first.
UiRect LoginInterface::serverRect(std::size_t index) const
{
    const auto& servers = groups[static_cast<std::size_t>(selectedGroup)].servers;
    const auto n = static_cast<float>(servers.size());
    const float groupY = groupRect(static_cast<std::size_t>(selectedGroup)).y;
    // The column is centred on the group button, whose middle is groupY + 8. Four servers beside a
    // button at 252 start at 220 and end at 300. The other limit keeps the last row inside the 480
    // high screen: ten servers start no lower than 280.
    const float top = std::min((24.0f - n) * 20.0f, groupY - 10.0f * n + 8.0f);
    return {365.0f, top + 20.0f * static_cast<float>(index), 134.0f, 20.0f};
}

// >>input

void LoginInterface::handleInput(const Input& input, UiMouse& mouse, double time)
{
    // Events go first, so a box or state change they bring already governs this frame's click and
    // keys.
    handleSessionEvents();
    if (messageBox.visible)
    {
        // The box is drawn over the menu, whose buttons would stand beside it answering nothing.
        menu.visible = false;
        const int result = messageBox.handleInput(mouse, input, mAudio);
        // quitAfterBox is set along with a box that reports a fatal result, and closing that box
        // then ends the program's stay here. After other boxes the player goes on in the state
        // underneath.
        if ((result == MessageBox::kOk || result == MessageBox::kCancel) && quitAfterBox)
        {
            mQuit = true;
        }
        return;
    }
    // Escape uses up the frame: letters and clicks that came with it do not reach the form or the
    // list.
    if (input.pressed[keys::kEscape])
    {
        menu.visible = !menu.visible;
        mAudio.play(kClickSound);
        return;
    }
    if (menu.visible)
    {
        const int item = menu.clickedItem(mouse);
        // Either item closes the menu, and -1 means that no item was hit. While the menu is up the
        // state below gets no input, even for clicks beside the buttons.
        if (item != -1)
        {
            mAudio.play(kClickSound);
            menu.visible = false;
            if (item == kMenuQuit)
            {
                startExitCountdown();
            }
        }
        return;
    }
    switch (state)
    {
    case kServerList:
        handleServerList(mouse);
        break;
    case kLoginForm:
        handleForm(input, mouse, time);
        break;
    case kWaiting:
        // This rectangle is the one drawWaiting draws Cancel in; move both together.
        if (cancelUsable(time) && clickedIn(mouse, 285.0f, 262.0f, 70.0f, 20.0f))
        {
            mouse.clicked = false;
            mAudio.play(kClickSound);
            // The login is still out: a server that answers it late would log this connection in behind the
            // player's back and may hold the account for it. The connection is let go with it, as the ways back let
            // theirs go, and the next login starts from the server list on a fresh one.
            backToServerList();
        }
        break;
    // An accepted login takes no input here: the form slides out and tick then asks for the
    // character list.
    default:
        break;
    }
}

// Groups are tested before servers, and one click does at most one thing. Clicking a group, even
// the selected one, also asks for a new list, which comes back through setServerList.
void LoginInterface::handleServerList(UiMouse& mouse)
{
    if (!mouse.clicked)
    {
        return;
    }
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        if (withinRect(mouse, groupRect(i)))
        {
            mouse.clicked = false;
            mAudio.play(kClickSound);
            selectedGroup = static_cast<int>(i);
            mSession.requestServerList();
            return;
        }
    }
    if (selectedGroup < 0)
    {
        return;
    }
    const std::vector<ServerListEntry>& servers = groups[static_cast<std::size_t>(selectedGroup)].servers;
    for (std::size_t i = 0; i < servers.size(); ++i)
    {
        const ServerListEntry& server = servers[i];
        // The load byte holds two things: bit 0x80 locks the server and the low seven bits are its
        // load. A locked server gives no sound and leaves the click unused.
        if ((server.load & 0x80) != 0 || !withinRect(mouse, serverRect(i)))
        {
            continue;
        }
        mouse.clicked = false;
        mAudio.play(kClickSound);
        // A load of 100 to 127 counts as full and is answered with a box on the spot, without
        // asking the connect server.
        if ((server.load & 0x7f) > 99)
        {
            showBox({text(416)});
        }
        else if (serverClickCooldown <= 0.0f)
        {
            // The address is asked for at most once in kServerCooldown seconds. A click in between
            // still sounds and is used up, but sends nothing; tick runs the time down.
            serverClickCooldown = kServerCooldown;
            mSession.requestServerAddress(server.code);
            messageLog.add("", text(470), ChatKind::Notice);
            messageLog.add("", text(kWaitText), ChatKind::Notice);
        }
        return;
    }
}

void LoginInterface::handleForm(const Input& input, UiMouse& mouse, double time)
{
    // The click areas hang on formY and use the same offsets as drawForm, so they travel with the
    // form while it slides in.
    const float y = formY;
    if (clickedIn(mouse, 293.0f, y + 50.0f, 124.0f, 20.0f))
    {
        mouse.clicked = false;
        focus = 0;
    }
    else if (clickedIn(mouse, 293.0f, y + 72.0f, 124.0f, 20.0f))
    {
        mouse.clicked = false;
        focus = 1;
    }

    // The keys and letters of the frame in the order they came: letters typed before a Tab belong to the field
    // that had the focus then, and those before an Enter go out with the login it sends; nothing after it counts.
    bool submitted = false;
    // With the focus on the account, "ab", Tab, "cd", Enter within one frame puts "ab" into the
    // account and "cd" into the password, and then submits both.
    input.walkPieces([](int key) { return key == keys::kTab || key == keys::kReturn || key == keys::kKeypadEnter; },
                     [&](const Input& piece)
                     {
                         if (!submitted)
                         {
                             (focus == 0 ? accountField : passwordField).handleInput(piece);
                         }
                     },
                     [&](int key)
                     {
                         if (submitted)
                         {
                             return;
                         }
                         mAudio.play(kClickSound);
                         if (key == keys::kTab)
                         {
                             focus = 1 - focus;
                             return;
                         }
                         submitLogin(time);
                         submitted = true;
                     });

    // The submit has already sent the login or opened a box. Going on could submit a second time
    // for a click on the button in the same frame.
    if (submitted)
    {
        return;
    }
    if (clickedIn(mouse, 323.0f, y + 95.0f, 70.0f, 19.0f))
    {
        mouse.clicked = false;
        mAudio.play(kClickSound);
        submitLogin(time);
    }
    else if (clickedIn(mouse, 285.0f, y + 180.0f, 70.0f, 20.0f))
    {
        mouse.clicked = false;
        mAudio.play(kClickSound);
        startExitCountdown();
    }
}

// An empty field opens a box and moves the focus there, and the form stays up with nothing sent.
// The account is checked first, so with both empty only its message appears.
void LoginInterface::submitLogin(double time)
{
    if (accountField.text.empty())
    {
        showBox({text(403)});
        focus = 0;
        return;
    }
    if (passwordField.text.empty())
    {
        showBox({text(404)});
        focus = 1;
        return;
    }
    // Milliseconds, so 12.5 s gives 12500. The step through 64 bits makes a large time wrap at 32
    // bits, where a direct conversion of a too large double would be undefined.
    const auto tick = static_cast<std::int64_t>(time * 1000.0);
    mSession.login(accountField.text, passwordField.text, static_cast<std::uint32_t>(tick));
    messageLog.add("", text(472), ChatKind::Notice);
    messageLog.add("", text(473), ChatKind::Notice);
    state = kWaiting;
    // Two clocks start here: loginSentTime, in frame time, drives the waiting box and Cancel,
    // while loginWait, in ticks, decides when the login is given up.
    loginSentTime = time;
    loginWait = kLoginAnswerTicks;
    mAudio.play(kMoveSound);
}

void LoginInterface::startExitCountdown()
{
    // A second request during the countdown neither restarts it nor disconnects again. The
    // connection goes at once, and tick sets mQuit when the count has run out.
    if (exitCountdown < 1)
    {
        mSession.disconnect();
        exitCountdown = kExitTicks;
    }
}

// >>session events

void LoginInterface::handleSessionEvents()
{
    // The character scene follows in the frame of the list request, and the list (with whatever else comes) is
    // its own: an answer that is back before this frame's input must wait in the session for it.
    if (mListRequested)
    {
        return;
    }
    for (const SessionEvent& event : mSession.takeEvents())
    {
        handleSessionEvent(event);
    }
}

// The box opens over a server list that is already reconnecting behind it, so closing it leaves
// the player ready to choose again.
void LoginInterface::restartConnection(std::string said)
{
    showBox({std::move(said)});
    backToServerList();
}

// The shared way back for Cancel, a lost connection and an unanswered login. Leaving kWaiting also
// makes a late LoginResult be ignored and lets tickLoginWait clear its count. The old groups stay
// on show until the next list replaces them.
void LoginInterface::backToServerList()
{
    state = kServerList;
    selectedGroup = -1;
    forgetPassword();
    mSession.disconnect();
    mSession.connectToConnectServer();
}

std::string LoginInterface::failureText(const SessionEvent& event) const
{
    // A server given up for its silence is said as every other wait of the way in says it.
    const bool silent =
        event.kind == SessionEventKind::ServerAddressTimeout || event.text == ServerSession::kNoAnswerText;
    return silent ? std::string(kSilentServerText) : text(kTextConnectionLostBox);
}

void LoginInterface::handleSessionEvent(const SessionEvent& event)
{
    switch (event.kind)
    {
    // No connection to the connect server means nothing to go back to, so closing this box quits.
    // The failures below start a fresh connection instead.
    case SessionEventKind::ConnectServerFailed:
        showBox({text(kTextConnectionLostBox)});
        quitAfterBox = true;
        break;
    case SessionEventKind::ConnectServerClosed:
    case SessionEventKind::GameServerFailed:
    case SessionEventKind::ConnectionLost:
    // A connect server that stopped answering the address request is given up as one that sends no list.
    case SessionEventKind::ServerAddressTimeout:
        restartConnection(failureText(event));
        break;
    case SessionEventKind::ServerList:
        setServerList(event.servers);
        break;
    case SessionEventKind::Joined:
        messageLog.add("", text(481), ChatKind::Notice);
        // Only the state changes here; tick sees it and slides the form in. The focus stays as it
        // was.
        state = kLoginForm;
        mAudio.play(kMoveSound);
        break;
    case SessionEventKind::VersionMismatch:
        showBox({text(405), text(406)});
        quitAfterBox = true;
        break;
    case SessionEventKind::LoginResult:
    {
        if (state != kWaiting)
        {
            break; // no login of ours is out: the answer moves nobody on
        }
        const int c = event.code;
        if (c == 1)
        {
            // The account name is remembered only once the server has accepted it; the constructor
            // reads it back into the field.
            mSettings.account = accountField.text;
            state = kAccepted;
            break;
        }
        if (c == 6)
        {
            showBox({text(405), text(406)});
            quitAfterBox = true;
        }
        else
        {
            showBox({text(loginResultText(c))});
            // Code 8 is the one refusal from the table that ends in quitting. Any other clears the
            // flag, so the player can try again.
            quitAfterBox = c == 8;
        }
        // The form comes back without the refused password: what is typed next is the whole of the next one.
        forgetPassword();
        state = kLoginForm;
        // Code 0 keeps the player at the password, with the account left as typed; the other
        // refusals lead back to the account field.
        focus = c == 0 ? 1 : 0;
        mAudio.play(kMoveSound);
        break;
    }
    default:
        break;
    }
}

// >>tick

void LoginInterface::tick(float dt)
{
    serverClickCooldown = std::max(serverClickCooldown - dt, 0.0f);
    // Time is counted in whole units of 1/600000 s, and 24000 of them make a tick of 0.04 s, 25 a
    // second. A frame of 1/60 s adds 10000, so the third frame reaches 30000, runs one tick and
    // carries 6000 over. Integers keep the remainder from drifting.
    tickAccumulator += std::llrint(static_cast<double>(dt) * 600000.0);
    while (tickAccumulator >= 24000)
    {
        tickAccumulator -= 24000;
        messageLog.tick();
        tickLoginWait();
        if (tickExitCountdown(exitCountdown, [this](int n)
                              { messageLog.add("", replaceNumber(text(kExitCountdownText), n), ChatKind::Notice); }))
        {
            mQuit = true;
        }
    }
    // The position before this step is kept for drawForm, which blends between the two.
    formPrevY = formY;
    if (state == kLoginForm)
    {
        // Each 0.04 s leaves two thirds of the distance to kFormShown: from 480 the form goes to
        // about 408.7. The power of dt makes two half steps equal one whole step, so the speed
        // does not hang on the frame rate.
        formY = std::pow(0.6666666f, dt * 25.0f) * (formY - kFormShown) + kFormShown;
    }
    else
    {
        // Outside the form state half of the distance to 452 is left after each 0.04 s: from 266
        // to 359, then to 405.5.
        formY = std::pow(0.5f, dt * 25.0f) * (formY - kFormOut) + kFormOut;
    }
    // The target 452 is only approached, so 451 counts as out; from 266 that takes about 0.32 s.
    // The list is requested once, and not during the exit countdown, whose start has already
    // dropped the connection.
    if (state == kAccepted && !mListRequested && exitCountdown <= 0 && formY >= 451.0f)
    {
        mSession.requestCharacterList();
        mListRequested = true;
    }
}

void LoginInterface::tickLoginWait()
{
    if (state != kWaiting)
    {
        loginWait = 0;
        return;
    }
    // Goes on only in the tick that brings the count from 1 to 0, so the login is given up once.
    // From 375 ticks that is 15 s after the request.
    if (loginWait <= 0 || --loginWait > 0)
    {
        return;
    }
    // A joined server that never answers the login. Once the box says so the login is given up in fact, as Cancel
    // gives it up: a late answer must not log the player in behind a box that said the server is gone.
    platform::logWarning("The game server did not answer the login in %.0f s",
                         static_cast<double>(kLoginAnswerTicks) * 0.04);
    restartConnection(std::string(kSilentServerText));
}

// >>drawing

void LoginInterface::draw(UiCanvas& canvas, const UiMouse& mouse, float alpha, double time)
{
    if (state == kServerList)
    {
        drawServerList(canvas, mouse);
    }
    // A login answered within 0.6 s never shows the waiting box. The form below is drawn in every
    // state and leaves itself out once it is off the screen.
    if (state == kWaiting && time - loginSentTime >= 0.6)
    {
        drawWaiting(canvas, mouse, time);
    }
    drawForm(canvas, mouse, alpha, time);
    messageLog.draw(canvas);
    menu.draw(canvas, mouse, mGameData);
    messageBox.draw(canvas, mouse, time); // over the menu: while it shows it takes all the input
}

void LoginInterface::drawServerList(UiCanvas& canvas, const UiMouse& mouse)
{
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        const UiRect r = groupRect(i);
        const std::uint32_t colour = grey(static_cast<int>(i) == selectedGroup ? 1.0f : 0.8f);
        drawPicture(canvas, mTextures[kBox], r.x, r.y, r.width, r.height, colour, {0, 0, 134, 30}, 1);
        drawCentred(canvas, r.x + 35.0f, r.y + 2.0f, text(groups[i].code == kLastGroup ? 559 : 540 + groups[i].code),
                    colour);
    }
    if (selectedGroup < 0)
    {
        return;
    }
    const std::vector<ServerListEntry>& servers = groups[static_cast<std::size_t>(selectedGroup)].servers;
    for (std::size_t i = 0; i < servers.size(); ++i)
    {
        const ServerListEntry& server = servers[i];
        const UiRect r = serverRect(i);
        const float g = withinRect(mouse, r) ? 1.0f : 0.8f;
        const bool locked = (server.load & 0x80) != 0;
        const int load = server.load & 0x7f;
        std::uint32_t colour = 0;
        if (locked)
        {
            colour = rgb(g, 0.7f * g, 0.5f * g);
        }
        else if (load < 100)
        {
            const int kind = server.code % 20;
            // Servers whose number within the group is 0 or 14 are tinted by less blue: code 34,
            // for example, is 14 in group 1.
            colour = kind == 0 || kind == 14 ? rgb(g, g, 0.7f * g) : rgb(g, g, g);
        }
        else
        {
            colour = rgb(g, 0.4f * g, 0.4f * g);
        }
        drawPicture(canvas, mTextures[kBox], r.x, r.y, r.width, r.height, colour, {0, 0, 134, 30}, 1);
        drawCentred(canvas, 432.0f, r.y + 1.0f, codePageToUtf8(server.name), colour);
        if (locked)
        {
            continue;
        }
        // One square stands for 5 of load, rounded down: 57 lights 11 of 20, and loads over 100
        // stop at 20.
        const int lit = std::min(load, 100) / 5;
        for (int j = 0; j < 20; ++j)
        {
            const float fj = static_cast<float>(j);
            // Along the bar red rises while green and blue fall, meeting at square 10. Squares
            // past the load are dark grey.
            const std::uint32_t square =
                j < lit ? rgb(fj * g * 0.1f, (20.0f - fj) * g * 0.1f, (20.0f - fj) * g * 0.1f) : grey(0.1f * g);
            drawPicture(canvas, mTextures[kLevel], 383.0f + 5.0f * fj, r.y + 14.0f, 3.0f, 3.0f, square, {}, 1);
        }
    }
}

void LoginInterface::drawWaiting(UiCanvas& canvas, const UiMouse& mouse, double time)
{
    drawPicture(canvas, mTextures[kMessageBox], 213.0f, 228.0f, 213.0f, 64.0f, 0xff7f7f7f, {}, 1);
    drawPicture(canvas, mTextures[kProgressBack], 220.0f, 240.0f, 200.0f, 16.0f, kWhite, {}, 2);
    // The clamp holds the bar empty for a time before the request and full from 15 s on, the same
    // length as kLoginAnswerTicks.
    const double elapsed = std::min(std::max(time - loginSentTime, 0.0), 15.0);
    // The bar grows in steps of 5: after 6.2 s it would be 82.7 wide and is drawn 80 wide.
    const float width = static_cast<float>(std::floor(elapsed / 15.0 * 200.0 / 5.0) * 5.0);
    if (width > 0.0f)
    {
        // The source is cut to the same width, so the picture is uncovered from the left and not
        // stretched.
        drawPicture(canvas, mTextures[kProgress], 220.0f, 240.0f, width, 16.0f, kWhite, {0, 0, width, 16.0f}, 2);
    }
    // Cancel lights only where a click would take it; before its time, or under the menu, it stands dimmed. A box
    // takes every click: Cancel is not drawn beside one.
    if (!messageBox.visible)
    {
        const bool usable = cancelUsable(time);
        const bool lit = usable && mouse.within(285.0f, 262.0f, 70.0f, 20.0f);
        drawPicture(canvas, mTextures[lit ? kCancelLit : kCancelButton], 285.0f, 262.0f, 70.0f, 20.0f,
                    usable ? kWhite : grey(kUnusableGrey), {}, 0);
    }
    drawCentred(canvas, 320.0f, 208.0f, text(kWaitText), kWhite, kShade);
}

void LoginInterface::drawForm(UiCanvas& canvas, const UiMouse& mouse, float alpha, double time)
{
    // Blends the last two tick positions: from 400 to 380 with alpha 0.5 the form is drawn at 390,
    // which keeps the slide smooth between steps.
    const float y = formPrevY + (formY - formPrevY) * alpha;
    if (y >= 451.0f)
    {
        return;
    }
    drawPicture(canvas, mTextures[kAccount], 195.0f, y, 250.0f, 216.0f, kWhite, {}, 1);
    canvas.drawText(227.0f, y + 50.0f, text(450), kFormText);
    canvas.drawText(227.0f, y + 72.0f, text(451), kFormText);
    // No caret blinks while the login is out or a box is up, as typing would not reach the fields
    // then.
    const bool caret = state == kLoginForm && !messageBox.visible;
    accountField.draw(canvas, 295.0f, y + 50.0f, kFormText, caret && focus == 0, time);
    passwordField.draw(canvas, 295.0f, y + 72.0f, kFormText, caret && focus == 1, time);
    if (mouse.within(323.0f, y + 95.0f, 70.0f, 19.0f))
    {
        drawPicture(canvas, mTextures[kOnButton], 323.0f, y + 95.0f, 70.0f, 19.0f, kWhite, {}, 1);
    }
    drawCentred(canvas, 357.0f, y + 100.0f, text(452), kWhite);
    if (mouse.within(285.0f, y + 180.0f, 70.0f, 20.0f))
    {
        drawPicture(canvas, mTextures[kOnButton2], 285.0f, y + 180.0f, 70.0f, 20.0f, kWhite, {}, 1);
    }
    drawCentred(canvas, 319.0f, y + 185.0f, text(453), kWhite);
}

} // namespace zq

// The 2D part of the login scene: server groups and servers, the account and password form, the waiting box,
// a message box, the Escape menu, the message log and the exit countdown; and its reaction to the session's
// events of the connect and login steps.
#pragma once

#include "graphics/UiCanvas.hpp"
#include "net/ServerListEntry.hpp"
#include "net/SessionEvent.hpp"
#include "scenes/ExitCountdown.hpp"
#include "ui/MenuBox.hpp"
#include "ui/MessageBox.hpp"
#include "ui/TextField.hpp"
#include "ui/chat/Notices.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class Audio;
class GameData;
class Input;
class ServerSession;
class Texture;
class TextureCache;
struct Settings;
struct UiMouse;

/// One group of the server list as shown: all servers whose code / 20 is `code`.
struct ServerGroup
{
    int code = 0;
    bool rightColumn = false;
    std::vector<ServerListEntry> servers; ///< in list order
};

/// Printable ASCII without the space (33 to 126): what account names and passwords may hold.
bool isLoginCharacter(char32_t codePoint);

/// A login result code and the game text shown for it.
struct LoginResultText
{
    int code = 0;
    int text = 0;
};
/// Searched in order; codes 1 (accepted) and 6 (version mismatch) are handled before it is consulted.
extern const std::array<LoginResultText, 18> loginResultTexts;
/// The game text for a result code: the table's, else 408.
int loginResultText(int code);

/// The text with its first "%d" replaced by the decimal digits of n ('-' first when negative); a text without
/// "%d" stays as it is.
std::string replaceNumber(std::string_view text, int n);

/// Owned by value by the login scene; main thread only. Everything is in the 640x480 interface space.
/// The password field's text is wiped (its bytes overwritten) when the interface is destroyed, at every way back to
/// the server list and when a login is refused; it is never logged or stored.
class LoginInterface
{
public:
    enum State : int
    {
        kServerList = 0,
        kLoginForm = 1,
        kWaiting = 2,
        kAccepted = 3,
    };

    static constexpr std::size_t kNameChars = 10;
    static constexpr float kFormHidden = 480.0f;
    static constexpr float kFormShown = 266.0f;
    static constexpr float kFormOut = 452.0f;
    /// Ticks of the exit countdown (2 s).
    static constexpr int kExitTicks = kExitCountdownTicks;
    static constexpr float kServerCooldown = 2.0f;
    /// Seconds after the login request before it may be cancelled. Cancel lets the game connection go with the
    /// login and goes back to the server list; a login answer that comes while no login waits is dropped.
    static constexpr double kCancelAfter = 12.0;
    /// Ticks (0.04 s) the login request waits for its answer: the waiting bar's full length (15 s). Then the login is
    /// given up as Cancel gives it up, and the box says that the server does not answer.
    static constexpr int kLoginAnswerTicks = 375;

    /// Loads its pictures, puts the saved account into the account field (focusing the password field when
    /// there is one) and starts the connection to the connect server.
    LoginInterface(TextureCache& textures, const GameData& gameData, ServerSession& session, Audio& audio,
                   Settings& settings);
    ~LoginInterface();
    LoginInterface(const LoginInterface&) = delete;
    LoginInterface& operator=(const LoginInterface&) = delete;

    void tick(float dt);
    /// Session events first, then the modal box, the menu and the current state's input.
    void handleInput(const Input& input, UiMouse& mouse, double time);
    void draw(UiCanvas& canvas, const UiMouse& mouse, float alpha, double time);

    /// Takes every pending session event and reacts to those of the connect and login steps.
    void handleSessionEvents();
    void handleSessionEvent(const SessionEvent& event);
    /// Rebuilds the groups: codes / 20 of 24 and above are dropped; groups in descending code order with
    /// group 12 last.
    void setServerList(const std::vector<ServerListEntry>& servers);
    void submitLogin(double time);
    void startExitCountdown();

    /// (message box visible with an input field) or the login form is up.
    bool wantsTextInput() const;
    /// The waiting box's Cancel takes a click at this frame time: from 12 s after the login request on, with
    /// nothing over it (a message box or the menu takes the click first). Only then is it lit under the mouse.
    bool cancelUsable(double time) const;
    bool listRequested() const { return mListRequested; }
    bool quit() const { return mQuit; }

    /// Group button i (an index into groups) and server button i of the selected group.
    UiRect groupRect(std::size_t index) const;
    UiRect serverRect(std::size_t index) const;
    /// Game text `id` (UTF-8), empty when missing.
    const std::string& text(int id) const;

    MessageBox messageBox;
    MenuBox menu;
    LoginMessageLog messageLog;
    std::int64_t tickAccumulator = 0;
    int exitCountdown = 0;
    int state = kServerList;
    std::vector<ServerGroup> groups;
    int selectedGroup = -1;
    float serverClickCooldown = 0.0f;
    double loginSentTime = 0.0;
    int loginWait = 0; ///< ticks left to wait for the login answer; 0 when it came or was given up
    float formY = kFormHidden;
    float formPrevY = kFormHidden;
    TextField accountField;
    TextField passwordField;
    int focus = 0;
    bool quitAfterBox = false;

private:
    void handleServerList(UiMouse& mouse);
    void handleForm(const Input& input, UiMouse& mouse, double time);
    // One tick of the wait for the login answer; when it runs out, the box says that the server does not answer.
    void tickLoginWait();
    // Failure of the connection: the box says it, and back to the server list with a fresh connect-server
    // connection.
    void restartConnection(std::string said);
    // Back to the server list with a fresh connect-server connection, the old one let go, and the password
    // forgotten: the next form starts without it.
    void backToServerList();
    // Overwrites the typed password and empties its field; the focus stays where the player left it.
    void forgetPassword();
    // What the box says for a connection given up: that the server does not answer, or that it was lost.
    std::string failureText(const SessionEvent& event) const;
    void showBox(std::vector<std::string> lines);
    void drawServerList(UiCanvas& canvas, const UiMouse& mouse);
    void drawWaiting(UiCanvas& canvas, const UiMouse& mouse, double time);
    void drawForm(UiCanvas& canvas, const UiMouse& mouse, float alpha, double time);

    const GameData& mGameData;
    ServerSession& mSession;
    Audio& mAudio;
    Settings& mSettings;
    // "Logo/0Box.jpg", "Interface/level01.jpg", "Interface/Message_box.jpg", "Interface/Progress_Back.jpg",
    // "Interface/Progress.jpg", "Interface/cancel.jpg", "Interface/cancel2.jpg", "Logo/0Account_new.tga",
    // "Logo/0On_Botton.jpg", "Logo/0On_Botton2.jpg"
    std::array<const Texture*, 10> mTextures{};
    bool mListRequested = false;
    bool mQuit = false;
};

} // namespace zq

// The interface gallery: pages of widgets drawn from fixtures, rendered for real in a hidden window so that
// their look can be checked by eye and at pixels.
#pragma once

#include "core/Audio.hpp"
#include "core/Image.hpp"
#include "core/Settings.hpp"
#include "ui/MapView.hpp"
#include "ui/MenuBox.hpp"
#include "ui/MessageBox.hpp"
#include "ui/NewCharacterBox.hpp"
#include "ui/OptionsWindow.hpp"
#include "ui/TextField.hpp"
#include "ui/WindowFrame.hpp"
#include "ui/chat/ChatBalloons.hpp"
#include "ui/chat/ChatInput.hpp"
#include "ui/chat/ChatWindow.hpp"
#include "ui/chat/Notices.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

namespace zq
{

class Audio;
class BodyRenderer;
class DataFolder;
class GameData;
class ModelLibrary;
class ModelRenderer;
class TextureCache;
class UiCanvas;
struct UiCall;
struct UiMouse;

namespace uigallery
{

/// The clear colour of every page (red, green, blue, alpha as 0..1).
inline constexpr std::array<float, 4> kClearColour{0.1f, 0.1f, 0.15f, 1.0f};
inline constexpr int kPageCount = 13;
/// The page of the chat display: it needs the canvas, audio and game data, so it has widgets of its own.
inline constexpr int kChatDisplayPage = 4;
/// The pages of the options window, the large map and the new character box.
inline constexpr int kOptionsPage = 5;
inline constexpr int kMapPage = 6;
inline constexpr int kNewCharacterPage = 7;
/// The clear colour of the options, map and new-character pages: mid-grey, so that both darker and lighter
/// art shows against it.
inline constexpr std::array<float, 4> kMidGrey{0.5f, 0.5f, 0.5f, 1.0f};
/// The clear colour a page is drawn over.
const std::array<float, 4>& clearColourOf(int page);
/// Where the large-map page puts the hero (map cells) and the new-character page the box's top.
inline constexpr float kGalleryHeroX = 128.0f;
inline constexpr float kGalleryHeroY = 128.0f;
inline constexpr float kGalleryNewCharacterTop = 40.0f;
/// The event windows' pages, drawn by drawEventPage: the ranking box with the event clock, and the event menu.
inline constexpr int kEventBoxPage = 8;
inline constexpr int kEventMenuPage = 9;
/// The NPC window pages: the shop holding goods, and the vault with the number pad open.
inline constexpr int kShopPage = 10;
inline constexpr int kVaultPadPage = 11;

/// The widgets the pages show, with their fixture contents.
struct GalleryWidgets
{
    GalleryWidgets(TextureCache& textures, const GameData& gameData);

    WindowFrame frame;
    MessageBox message;
    MessageBox prompt;
    MenuBox menu;
    TextField field;
    ChatInput chat;
    Settings settings;
    bool sceneSwitches[3] = {true, false, true};
    Audio audio;
    OptionsWindow options;
    MapView map;
    int mapSettings[2] = {10, 0};
    std::vector<MapMarker> markers;
    NewCharacterBox newCharacter;
};

/// The chat display's widgets with their fixture contents: the framed chat window holding lines of every kind
/// (the notices and system texts among the pinned lines), balloons over two stand-in speakers and two notices.
struct ChatDisplayWidgets
{
    ChatDisplayWidgets(TextureCache& textures, const UiCanvas& canvas, Audio& audio, const GameData& gameData);

    ChatWindow chat;
    ChatBalloons balloons;
    NoticeBoard notices;
};

/// The page of the HUD: the bar with its values, the status column and the reconnect box.
inline constexpr int kHudPage = 12;
/// What the HUD page shows: life at half, mana full, the AG gauge at a quarter, the reconnect box at half.
inline constexpr int kHudPageLife = 24;
inline constexpr int kHudPageMaxLife = 48;
inline constexpr float kHudPageReconnectProgress = 0.5f;

/// Where the two stand-in speakers stand on the chat display page (interface units).
inline constexpr std::array<std::array<float, 2>, 2> kSpeakerPoints{{{200.0f, 200.0f}, {420.0f, 200.0f}}};

/// Page 0: a right-hand window frame with title and close button, a two-line message box, a text field and
/// labels. Page 1: the world scene's menu box. Page 2: a masked prompt. (The boxes share their fixed place.)
/// Page 3: the open chat line with saved whisper names. (Page 4 is drawn by drawChatDisplayPage.) Page 5: the
/// options window's display page. Page 6: the large map of the demo map with the hero at its centre and a few
/// markers. Page 7: the new character box with the mouse button held (the pressed arrow art shows under the
/// mouse).
void drawPage(int page, UiCanvas& canvas, GalleryWidgets& widgets, const GameData& gameData, const UiMouse& mouse,
              double time);

/// The chat display page: the chat window with its pinned lines, the balloons and the notices.
void drawChatDisplayPage(UiCanvas& canvas, ChatDisplayWidgets& widgets, const UiMouse& mouse);

/// The shop or the vault page; they build their windows over the Data folder's game data themselves. The shop hands
/// its goods' item models to `models` (the item windows' layer 2, drawn with the item camera over the interface).
void drawNpcPage(int page, UiCanvas& canvas, TextureCache& textures, ModelLibrary& library, ModelRenderer& models,
                 BodyRenderer& body, const GameData& gameData, const UiMouse& mouse);
/// The HUD page: the bar with fixture values, a status column with every block and the reconnect box.
void drawHudPage(UiCanvas& canvas, TextureCache& textures, const GameData& gameData, const UiMouse& mouse);

/// Opens a hidden window of width x height under the current video driver, reads the pictures and texts of
/// the Data folder, draws the page with the mouse at (mouseX, mouseY) in interface units and returns the
/// captured frame (RGB, rows from the top). Empty when no window or GL context can be made. With `recorded`, the
/// canvas's drawing calls of the page are copied there (so that tests know where things were drawn).
std::optional<Image> renderPage(const std::filesystem::path& dataFolder, int page, int width, int height,
                                float mouseX = 0.0f, float mouseY = 0.0f, std::vector<UiCall>* recorded = nullptr);

} // namespace uigallery
} // namespace zq

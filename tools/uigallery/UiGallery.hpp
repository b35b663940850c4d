// The interface gallery: pages of widgets drawn from fixtures, rendered for real in a hidden window so that
// their look can be checked by eye and at pixels.
#pragma once

#include "app/core/Image.hpp"
#include "ui/MenuBox.hpp"
#include "ui/MessageBox.hpp"
#include "ui/TextField.hpp"
#include "ui/WindowFrame.hpp"
#include "ui/chat/ChatInput.hpp"

#include <array>
#include <filesystem>
#include <optional>

namespace zq
{

class GameData;
class TextureCache;
class UiCanvas;
struct UiMouse;

namespace uigallery
{

/// The clear colour of every page (red, green, blue, alpha as 0..1).
inline constexpr std::array<float, 4> kClearColour{0.1f, 0.1f, 0.15f, 1.0f};
inline constexpr int kPageCount = 4;

/// The widgets the pages show, with their fixture contents.
struct GalleryWidgets
{
    explicit GalleryWidgets(TextureCache& textures);

    WindowFrame frame;
    MessageBox message;
    MessageBox prompt;
    MenuBox menu;
    TextField field;
    ChatInput chat;
};

/// Page 0: a right-hand window frame with title and close button, a two-line message box, a text field and
/// labels. Page 1: the world scene's menu box. Page 2: a masked prompt. (The boxes share their fixed place.)
/// Page 3: the open chat line with saved whisper names.
void drawPage(int page, UiCanvas& canvas, GalleryWidgets& widgets, const GameData& gameData, const UiMouse& mouse,
              double time);

/// Opens a hidden window of width x height under the current video driver, reads the pictures and texts of
/// the Data folder, draws the page with the mouse at (mouseX, mouseY) in interface units and returns the
/// captured frame (RGB, rows from the top). Empty when no window or GL context can be made.
std::optional<Image> renderPage(const std::filesystem::path& dataFolder, int page, int width, int height,
                                float mouseX = 0.0f, float mouseY = 0.0f);

} // namespace uigallery
} // namespace zq

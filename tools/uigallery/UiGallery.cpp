// The interface gallery's pages and their rendering in a hidden window.
#include "tools/uigallery/UiGallery.hpp"

#include "core/Audio.hpp"
#include "core/DataFolder.hpp"
#include "data/GameData.hpp"
#include "data/Inventory.hpp"
#include "data/TextIds.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/RenderDevice.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "platform/SdlShim.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/uigallery/EventPages.hpp"
#include "ui/HudOverlays.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/HudBar.hpp"
#include "windows/ItemModels.hpp"

#include <SDL.h>

#include <exception>
#include <memory>

namespace zq::uigallery
{

namespace
{

// Draws one gallery page per call of renderPage, which makes the hidden window, the GL objects and
// the fixtures, picks a drawing function by page number, renders what it put on the canvas in a
// single pass and returns the captured frame. The constructors of the two widget structs fill in
// the contents, so the drawing functions mostly place and draw. The HUD, NPC and event pages get
// no GalleryWidgets and work from objects of their own. Pages share no state between calls, as
// everything is built anew each time.
constexpr std::uint32_t kWhite = 0xffffffff;

// The world scene's menu: its five game texts.
std::vector<int> worldMenuItems()
{
    return {kMenuQuit, kMenuOtherServer, kMenuOtherCharacter, kMenuOptions, kMenuBack};
}

void drawFirstPage(UiCanvas& canvas, GalleryWidgets& widgets, const UiMouse& mouse, double time)
{
    widgets.frame.draw(canvas, 450.0f, 0.0f, true);
    drawWindowTitle(canvas, 450.0f, 0.0f, "Gallery");
    // The tested area starts at the point where the button is drawn, 159 units right of the
    // frame's left edge at 450. Frame, test and button have to be moved together.
    const bool overClose = mouse.inside(609.0f, 4.0f, 24.0f, 24.0f);
    drawCloseButton(canvas, overClose ? widgets.frame.closeHighlighted : widgets.frame.close, 609.0f, 4.0f, kWhite);

    widgets.message.draw(canvas, mouse, time);

    drawBoxedText(canvas, 20.0f, 180.0f, "Name:");
    widgets.field.draw(canvas, 70.0f, 180.0f, 0xffd2e6ff, true, time);
    drawLabel(canvas, 20.0f, 220.0f, "A centred label", 160.0f, 1, TextStyle{0xff00ffff, 0xcc402020, true});
}

} // namespace

ChatDisplayWidgets::ChatDisplayWidgets(TextureCache& textures, const UiCanvas& canvas, Audio& audio,
                                       const GameData& gameData)
    : chat(textures, canvas, audio, gameData)
{
    chat.log.setViewByte(0x24);
    chat.place(false);
    chat.addMessage("Olle", "Anyone for the caves?", ChatKind::Normal);
    chat.addMessage("Tove", "Psst, over here", ChatKind::Whisper);
    chat.addMessage("Stig", "Party gathers at the gate", ChatKind::Party);
    chat.addMessage("Ingrid", "Guild hall at nine", ChatKind::Guild);
    chat.addMessage("", "The server restarts soon", ChatKind::Notice);
    chat.addMessage("", "You cannot carry more", ChatKind::System);
    chat.addMessage("Olle", "See you there", ChatKind::Normal);

    // Only id 2, the second speaker below, has a guild tag; id 1 gets nullopt, so both answers of
    // the lookup occur among the fixtures.
    balloons.guildTagOf = [](std::uint16_t id) -> std::optional<ChatBalloons::GuildTag>
    {
        if (id == 2)
        {
            return ChatBalloons::GuildTag{"[Owls] ", 1};
        }
        return std::nullopt;
    };
    balloons.say(1, "Al", 0, "Caves tonight, then?", false);
    balloons.say(2, "Bo", 3, "Count me in", false);

    notices.add("Autoclick Enabled", false);
    notices.add("The gates open in five minutes", true);
}

void drawChatDisplayPage(UiCanvas& canvas, ChatDisplayWidgets& widgets, const UiMouse& mouse)
{
    const ChatBalloons::Hero hero{false, true, "Gallery"};
    widgets.balloons.draw(
        canvas,
        [](std::uint16_t id) -> std::optional<std::pair<float, float>>
        {
            // Ids count from 1 while the points count from 0: id 1 is at (200, 200), id 2 at (420,
            // 200), and id 3 has no place. Id 0 must be refused before the subtraction, which
            // would wrap round to a huge index.
            if (id < 1 || id > kSpeakerPoints.size())
            {
                return std::nullopt;
            }
            const std::array<float, 2>& point = kSpeakerPoints[id - 1u];
            return std::pair{point[0], point[1]};
        },
        mouse, hero, 3);
    widgets.chat.draw(canvas, mouse, hero, 1.0f);
    widgets.chat.drawPinnedLines(canvas, hero);
    widgets.notices.draw(canvas, widgets.chat.log.framed);
}

// Fills the widgets for all the pages that drawPage handles, whichever one is about to be drawn.
// The audio object gets a reader that finds no file, so the options window has the Audio it needs
// without sounds being loaded.
GalleryWidgets::GalleryWidgets(TextureCache& textures, const GameData& gameData)
    : frame(textures), message(textures), prompt(textures), menu(textures, worldMenuItems()), field(10), chat(textures),
      audio([](std::string_view) { return std::optional<std::vector<std::uint8_t>>{}; }), options(textures),
      map(textures), newCharacter(textures, gameData)
{
    options.open();
    options.page = 3;
    settings.vsync = false;
    settings.frameRate = 144;
    map.setMode(0, demodata::demoMapAttributes(), 2);
    map.visible = true;
    // The first marker uses the same constants that drawPage passes as the hero's position, so the
    // two stay on one point when the constants change. Only the third marker carries a name.
    markers = {{0, kGalleryHeroX, kGalleryHeroY, 30.0f, ""},
               {1, 150.0f, 120.0f, 0.0f, ""},
               {3, 100.0f, 140.0f, 90.0f, "Ingrid"},
               {2, 160.0f, 160.0f, 0.0f, ""}};
    newCharacter.name.setText("Tove");
    // The chat line is opened while still empty, and its texts are put in afterwards.
    chat.toggleOrSubmit();
    chat.message.setText("Hello there, anyone for the caves?");
    chat.whisperName.setText("Ingrid");
    // Blank entries stand before, between and after the two names, so the page covers saved names
    // that are not packed at the front.
    chat.recentNames = {"", "Olle", "", "Tove", ""};
    message.show({"Welcome to the gallery.", "Every widget on one page."}, kWhite, true);
    prompt.showPrompt({"Enter the code"}, 7, kWhite);
    prompt.field.setText("1234");
    menu.visible = true;
    field.setText("Stellan");
}

void drawHudPage(UiCanvas& canvas, TextureCache& textures, const GameData& gameData, const UiMouse& mouse)
{
    HudBar bar(textures);
    bar.setButtonLit(2, true);
    HudValues values;
    values.life = kHudPageLife;
    values.maxLife = kHudPageMaxLife;
    values.mana = 80;
    values.maxMana = 80;
    values.ag = 10;
    values.maxAg = 40;
    values.level = 1;
    values.experience = 450;
    values.nextExperience = 1000;
    values.experienceScale = 1;
    values.heroX = 132;
    values.heroY = 47;
    bar.prepareFrame(canvas);
    bar.prepareValues(canvas, gameData, values, Vec2{mouse.x, mouse.y});

    // A few item definitions of their own: ammunition, a pet and a worn weapon.
    std::vector<ItemDefinition> definitions(420);
    // The item type is used directly as the index, so the table's 420 entries must stay above the
    // highest type defined here, 416. Types that are not defined keep a default entry.
    const auto define = [&](int type, const char* name)
    {
        ItemDefinition& definition = definitions[static_cast<std::size_t>(type)];
        definition.name = name;
        definition.width = 1;
        definition.height = 1;
        definition.durability = 20;
        definition.classRequirements = {1, 1, 1, 1};
    };
    define(0, "Kris");
    define(143, "Bolts");
    define(416, "Guardian");
    Inventory inventory(ItemDefinitions(definitions), &gameData);
    // Splits the type over two bytes: the low eight bits go into the first, and 0x80 in the last
    // stands for 256. Type 416 gives 160 and 0x80, type 143 gives 143 and 0. This holds types up
    // to 511 and durabilities up to 255.
    const auto packed = [](int type, int durability)
    {
        return ItemBytes{static_cast<std::uint8_t>(type & 0xFF), 0, static_cast<std::uint8_t>(durability),
                         static_cast<std::uint8_t>(type >= 256 ? 0x80 : 0)};
    };
    inventory.put(0, packed(143, 60));
    inventory.put(8, packed(416, 170));
    // Three points left of the 20 that define gives each item make this the worn weapon.
    inventory.put(3, packed(0, 3));
    // The fraction is given apart from the text and has to agree with it: 3 of 4 is 0.75.
    const QuestProgressLine quest{"Wolves 3/4", 0.75f};
    drawStatusColumn(canvas, &textures.white(), gameData, inventory, 2, 640.0f, 40, &quest);

    drawConnectionStatus(canvas, 1, kHudPageReconnectProgress);
}

// The test is a range, so it relies on the options, map and new character pages having consecutive
// numbers: 5 to 7 are grey, 4 and 8 are not. The returned reference stays valid because both
// colours are constants at namespace scope.
const std::array<float, 4>& clearColourOf(int page)
{
    return page >= kOptionsPage && page <= kNewCharacterPage ? kMidGrey : kClearColour;
}

void drawPage(int page, UiCanvas& canvas, GalleryWidgets& widgets, const GameData& gameData, const UiMouse& mouse,
              double time)
{
    switch (page)
    {
    case 0:
        drawFirstPage(canvas, widgets, mouse, time);
        break;
    case 1:
        widgets.menu.draw(canvas, mouse, gameData);
        break;
    case 2:
        widgets.prompt.draw(canvas, mouse, time);
        break;
    case 3:
        widgets.chat.draw(canvas, time);
        break;
    case kOptionsPage:
        widgets.options.draw(canvas, mouse, gameData, widgets.settings, widgets.audio, widgets.sceneSwitches, 60.0f);
        break;
    case kMapPage:
        widgets.map.draw(canvas, mouse, gameData, widgets.mapSettings, kGalleryHeroX, kGalleryHeroY, widgets.markers);
        break;
    // Takes the new character page and also any number without a case of its own. A new page
    // therefore needs a case here or a branch in renderPage, or it shows the new character box.
    default:
    {
        // The caller's mouse is const, so the held button is set on a copy and does not reach
        // other drawing.
        UiMouse held = mouse;
        held.held = true;
        widgets.newCharacter.draw(canvas, held, kGalleryNewCharacterTop, 2, true, time);
        break;
    }
    }
}

// If the video subsystem cannot start, there is nothing to undo and the function returns at once.
// Later failures leave the frame empty and still run through the clean-up at the end; exceptions
// are logged on the way.
std::optional<Image> renderPage(const std::filesystem::path& dataFolder, int page, int width, int height, float mouseX,
                                float mouseY, std::vector<UiCall>* recorded)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        return std::nullopt;
    }
    // SDL applies GL attributes when a window is created, so the context is requested first.
    platform::requestOpenGlContext();
    SDL_Window* window =
        SDL_CreateWindow("interface gallery", 0, 0, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    std::optional<Image> frame;
    if (window != nullptr)
    {
        try
        {
            // Locals go in reverse order: first the textures, canvas and renderers of the inner
            // block, then the context and the device. The window is destroyed only after the try
            // block, so it outlives everything that draws with it, even when an exception is
            // thrown.
            RenderDevice device(window, true);
            GraphicsContext context(device.environment());
            {
                const DataFolder data(dataFolder);
                GameData gameData;
                try
                {
                    // If the constructor throws, the assignment never happens and gameData keeps
                    // its default state, which the pages can then be given.
                    gameData = GameData(data, "Eng");
                }
                catch (const std::exception&)
                {
                    // Without game data the labels stay empty; the pictures still show.
                }
                const Samplers samplers(1);
                TextureCache textures(data);
                UiCanvas canvas(embeddedFont(1), 12.0f);
                canvas.setBoldFont(embeddedFont(2));
                // Built for every page, although only drawPage uses it, so an exception thrown
                // here costs any page its picture.
                GalleryWidgets widgets(textures, gameData);
                // The item models some pages show in their windows' cells, drawn over the interface.
                ModelLibrary library(data, textures);
                ModelRenderer models;
                BodyRenderer body(models, textures);
                models.beginFrame();

                canvas.beginFrame(width, height);
                // Has to be set before the page is drawn, since the calls are copied out straight
                // after it.
                canvas.recording = recorded != nullptr;
                UiMouse mouse;
                mouse.x = mouseX;
                mouse.y = mouseY;
                if (page == kChatDisplayPage)
                {
                    // Sounds are never played on the page: nothing is read.
                    Audio audio([](std::string_view) { return std::optional<std::vector<std::uint8_t>>{}; });
                    // Declared after the audio it holds on to by reference, so it is destroyed
                    // first.
                    ChatDisplayWidgets chatWidgets(textures, canvas, audio, gameData);
                    drawChatDisplayPage(canvas, chatWidgets, mouse);
                }
                else if (page == kEventBoxPage || page == kEventMenuPage)
                {
                    const EventPageWidgets eventWidgets(textures);
                    drawEventPage(page, canvas, eventWidgets, gameData, mouse);
                }
                else if (page == kShopPage || page == kVaultPadPage)
                {
                    drawNpcPage(page, canvas, textures, library, models, body, gameData, mouse);
                }
                else if (page == kHudPage)
                {
                    drawHudPage(canvas, textures, gameData, mouse);
                }
                else
                {
                    // A constant time keeps whatever depends on it the same from run to run.
                    drawPage(page, canvas, widgets, gameData, mouse, 0.25);
                }
                // The calls are copied before the upload and the pass, so the caller may get them
                // even when rendering fails and no frame is returned.
                if (recorded != nullptr)
                {
                    *recorded = canvas.calls;
                }
                canvas.upload();
                models.upload();

                // The capture is requested before the pass and fetched after presenting; the frame
                // to be kept has to lie between the two.
                device.requestCapture();
                context.beginPass(device.swapchain(), clearColourOf(page));
                canvas.render(samplers, textures.white(), -1);
                // Rendered after the canvas so that item models lie over the interface. Only the
                // shop page hands any models over; for the others this has nothing from the page
                // to draw.
                models.render(itemPreviewProjection(canvas, height, false), samplers, textures.white(), 2);
                context.endPass();
                device.present();
                frame = device.takeCapture();
            }
        }
        catch (const std::exception& error)
        {
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "The gallery cannot draw: %s", error.what());
        }
        SDL_DestroyWindow(window);
    }
    // Pairs with the SDL_InitSubSystem above. SDL counts these calls, so a caller that started
    // video itself keeps it running.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return frame;
}

} // namespace zq::uigallery

// The party and guild windows with their adapter over the recording canvas, audio and session.
#pragma once

#include "core/Text.hpp"
#include "data/GuildRegistry.hpp"
#include "tests/windows/InventoryFixture.hpp"
#include "ui/GuildMarkCache.hpp"
#include "ui/UiMouse.hpp"
#include "windows/GuildWindow.hpp"
#include "windows/PartyWindow.hpp"
#include "windows/SocialBoxes.hpp"
#include "windows/SocialWindows.hpp"

#include <string>
#include <vector>

namespace zq::test
{

inline UiMouse pointer(float x, float y, bool clicked = false, bool held = false)
{
    UiMouse mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.clicked = clicked;
    mouse.held = held;
    return mouse;
}

// Joins the windows, the boxes and their adapter to the session, audio, tables and canvas of the
// inventory fixture, so a test can act on a window and then look at what was drawn, played or
// sent.
class SocialTest : public InventoryTest
{
protected:
    SocialTest()
    {
        // Each text is its own number with a T in front, such as "T180", so a test can tell from a
        // drawn string which table entry was used.
        for (int id : {180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195,
                       196, 197, 220, 221, 255, 257, 391, 392, 393, 425, 426, 427, 428, 429, 483})
        {
            tables.text(id, "T" + std::to_string(id));
        }
        // Entry 418 is set apart because it needs a place for a name; a plain "T418" could not
        // show whether the name was filled in.
        tables.text(418, "%s invites");
    }

    /// Every picture its own flat texture, so that the recorded calls tell them apart.
    static bool addSocialArt(TextureCache& cache)
    {
        // Each picture adds 0x10 to the three colour channels, from 0x10 for the first to 0xa0 for
        // the tenth. No channel overflows into its neighbour, so the colours stay distinct and
        // opaque.
        std::uint32_t colour = 0xff101010;
        for (const char* path :
             {"Interface/exit_01.jpg", "Interface/exit_02.jpg", "Interface/Message_box2.jpg",
              "Interface/nis_btnarrow.jpg", "Interface/nis_back.jpg", "Interface/nis_bar.jpg", "Interface/ok.jpg",
              "Interface/ok2.jpg", "Interface/cancel.jpg", "Interface/cancel2.jpg"})
        {
            cache.addFlat(path, 32, 32, 1, colour);
            colour += 0x00101010;
        }
        // The result carries no information; it lets the call serve as the initialiser of `art`.
        return true;
    }

    /// The recorded texts whose string is `text`.
    std::vector<UiCall> textsNamed(std::string_view text) const
    {
        std::vector<UiCall> found;
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            if (call.text == text)
            {
                found.push_back(call);
            }
        }
        return found;
    }

    // Compares by pointer, so the texture must be the very one held by the cache and not another
    // with the same pixels.
    std::vector<UiCall> imagesOf(const Texture* texture) const
    {
        std::vector<UiCall> found;
        for (const UiCall& call : callsOf(UiCall::Kind::Image))
        {
            if (call.texture == texture)
            {
                found.push_back(call);
            }
        }
        return found;
    }

    // Clears the recording first, so that searches afterwards see this frame alone. Map names are
    // made from the number, for example "Map3".
    void preparePartyWindow(const UiMouse& mouse, std::string_view hero, float viewRight = 640)
    {
        canvas.calls.clear();
        party.prepare(canvas, tables.gameData(), mouse, hero, viewRight,
                      [](std::int32_t map) { return "Map" + std::to_string(map); });
    }

    void prepareGuildWindow(const UiMouse& mouse, std::string_view hero, int guildIndex = -1)
    {
        canvas.calls.clear();
        guild.prepare(canvas, tables.gameData(), mouse, registry, marks, guildIndex, hero, 0.0);
    }

    // Must stay above the windows: members are initialised in the order of declaration, and the
    // pictures have to be in the cache before the window constructors receive it.
    bool art = addSocialArt(textures);
    PartyWindow party{textures};
    GuildWindow guild{textures};
    SocialBoxes boxes{textures};
    GuildRegistry registry;
    GuildMarkCache marks;
    SocialWindows social;
    // Declared last because it is built from the windows, boxes and registry above. Character
    // names are made from the id, for example "Char7".
    SocialContext context{party,
                          guild,
                          boxes,
                          registry,
                          session,
                          audio,
                          tables.gameData(),
                          std::string_view("Hero"),
                          -1,
                          [](std::uint16_t id) { return "Char" + std::to_string(id); }};
};

} // namespace zq::test

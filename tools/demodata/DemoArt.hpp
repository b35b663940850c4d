// The demo interface's look, shared by its pictures: one palette of dark panels with bronze edges, and the
// pieces every window is made of (panels, buttons, slots, arrows, icons).
#pragma once

#include "tools/demodata/DemoPainter.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitCreatures.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace zq::demodata::art
{

inline constexpr Rgba kGold{214, 176, 98};
inline constexpr Rgba kGoldDark{112, 82, 40};
inline constexpr Rgba kBronze{150, 108, 56};
inline constexpr Rgba kInk{246, 236, 212};
inline constexpr Rgba kShadow{8, 6, 10};
inline constexpr Rgba kClear{0, 0, 0, 0};

/// A colour of a picture table (red, green, blue) as an opaque Rgba.
inline Rgba rgb(const std::array<std::uint8_t, 3>& c)
{
    return {c[0], c[1], c[2], 255};
}

/// The state a button is drawn in.
enum class State
{
    Normal,
    Lit,
    Pressed,
    Off,
};

/// A panel's body: `body` with a soft light from the top and a faint grain, seeded by `seed`.
void panelBody(Picture& p, float x, float y, float w, float h, Rgba body, std::uint32_t seed);
/// A bronze double edge around a rectangle (outer dark line, gold line, inner dark line).
void bronzeEdge(Picture& p, float x, float y, float w, float h);
/// An inset well: darker than `body`, sunk by a one-pixel bevel.
void well(Picture& p, float x, float y, float w, float h, Rgba body);
/// Small gold corner studs at the four corners of a rectangle.
void studs(Picture& p, float x, float y, float w, float h);
/// A rounded plate filling the picture: dark, gold and bronze rims around a grained `body`.
void plate(Picture& p, Rgba body, float radius, std::uint32_t seed);

/// A raised button filling the picture: `body` shaded from top to bottom with a bronze edge; lit is brighter,
/// pressed darker and sunk by a pixel, off greyed. The label is centred in the light ink with a dark outline.
Picture button(int w, int h, Rgba body, State state, std::string_view label, float labelSize = 11.0f);
/// Draws a symbol centred on (cx, cy).
using Icon = void (*)(Picture& p, float cx, float cy);

/// A round or square icon button for a 24-unit or 32-unit place; `icon` draws the symbol into the middle.
template <typename Icon> Picture iconButton(int size, Rgba body, State state, Icon icon);

/// An arrow head pointing left (towards -x), its tip at (x, y), `length` long and `width` across at its base.
void arrowLeft(Picture& p, float x, float y, float length, float width, Rgba c);
/// An arrow head pointing up, its tip at (x, y).
void arrowUp(Picture& p, float x, float y, float length, float width, Rgba c);

/// An entry of a picture table (its stored name, size and colour) with what paints it.
template <typename Entry> struct TableArt
{
    Entry picture;
    Picture (*paint)(const Entry&);
};

/// An entry's width and height as floats, for drawing.
template <typename Entry> float fw(const Entry& d)
{
    return static_cast<float>(d.width);
}
template <typename Entry> float fh(const Entry& d)
{
    return static_cast<float>(d.height);
}

/// A painter of a picture table from one that takes more than the entry: `Paint(entry, Args...)`.
template <auto Paint, auto... Args, typename Entry> Picture drawn(const Entry& d)
{
    return Paint(d, Args...);
}

/// A whole picture that `Whole` paints in a colour, painted once a process: every part cut from it shares the
/// colour.
template <auto Whole> const Picture& paintedOnce(Rgba colour)
{
    static const Picture painted = Whole(colour);
    return painted;
}

/// A painter of a picture table that cuts the entry, at its size, from (X, Y) of the whole `Whole` paints in the
/// entry's colour.
template <auto Whole, int X, int Y, typename Entry> Picture cut(const Entry& d)
{
    return paintedOnce<Whole>(rgb(d.rgb)).crop(X, Y, d.width, d.height);
}

/// Writes the pictures of a table under `folder`, each as `paint` draws its entry. They are drawn and stored once
/// a process (tests write the demo Data many times), so one table per entry type.
template <typename Art, typename Paint>
void writeTable(const std::filesystem::path& folder, const std::vector<Art>& table, Paint paint)
{
    static const std::vector<std::vector<std::uint8_t>> stored = [&]
    {
        std::vector<std::vector<std::uint8_t>> all;
        for (const Art& art : table)
        {
            all.push_back(storedPicture(art.picture.path, paint(art)));
        }
        return all;
    }();
    for (std::size_t i = 0; i < stored.size(); ++i)
    {
        testkit::writeFile((folder / table[i].picture.path).string(), stored[i]);
    }
}

template <typename Icon> Picture iconButton(int size, Rgba body, State state, Icon icon)
{
    Picture p(size, size, kClear);
    const float s = static_cast<float>(size);
    const float inset = state == State::Pressed ? 1.0f : 0.0f;
    const Rgba face = state == State::Lit ? shade(body, 1.35f) : state == State::Pressed ? shade(body, 0.8f) : body;
    p.roundedRect(0.5f, 0.5f, s - 1.0f, s - 1.0f, s * 0.22f, kGoldDark);
    p.roundedRect(1.5f, 1.5f, s - 3.0f, s - 3.0f, s * 0.2f, state == State::Lit ? kGold : kBronze);
    p.roundedRect(2.5f + inset, 2.5f + inset, s - 5.0f - inset, s - 5.0f - inset, s * 0.18f, shade(face, 0.7f));
    p.roundedRect(3.0f + inset, 3.0f + inset, s - 6.0f - inset, (s - 6.0f - inset) * 0.55f, s * 0.16f,
                  shade(face, 1.1f));
    icon(p, s / 2.0f + inset, s / 2.0f + inset);
    return p;
}

} // namespace zq::demodata::art

namespace zq::demodata
{

/// The HUD's part of the interface pictures (DemoHud.cpp), for the interface's writer.
Picture demoHudPicture(std::string_view path);
void writeDemoHud(const std::filesystem::path& folder);

/// The maces and the staff that bodies hold (DemoItems.cpp, for writeDemoBodies).
void writeDemoHeldWeapons(const std::filesystem::path& folder);

/// What a creature's head shows on its front.
enum class CreatureFace
{
    Monster, ///< slanted eyes and fangs
    Skull,   ///< dark sockets with a glow
    Person,  ///< eyes, brows and a mouth
    Bearded, ///< a person with a beard
    Crawler, ///< a row of small eyes and mandibles
    Stone,   ///< glowing slits
};

/// A creature's colours: skin, clothing or hide, dark detail, eyes; and its face.
struct CreatureLook
{
    Rgba skin;
    Rgba cloth;
    Rgba dark;
    Rgba eyes;
    CreatureFace face;
};

/// The shape of a person (an NPC) with a robe this long (0: trousers).
testkit::KitCreatureShape personShape(float robe);
/// Writes a kit creature at `path` with its painted skin `texture` + ".OZJ" in the same folder.
void writeCreature(const std::filesystem::path& folder, const char* path, const char* texture,
                   testkit::KitCreatureShape shape, const CreatureLook& look, std::uint32_t seed);

} // namespace zq::demodata

// The demo's HUD pictures: the bar along the bottom (painted whole, then cut into its three pieces and the
// orbs' fills), the side ornaments, the AG gauge, the lit menu buttons and the skill icons.
#include "tools/demodata/DemoArt.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/ByteWriter.hpp"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace zq::demodata
{

namespace
{

using namespace art;

// hudArt repeats these four colours as plain triples, so a change here needs the same change in
// its rows.
constexpr Rgba kBarBody{38, 32, 44, 255};
constexpr Rgba kLife{200, 30, 36, 255};
constexpr Rgba kPoison{60, 170, 50, 255};
constexpr Rgba kMana{40, 80, 210, 255};

// Where the code puts things on the bar (interface units, the bar's top at 432).
constexpr float kBarTop = 432.0f;
// The orbs' left edges serve twice: hudBar draws the sockets there and orbFill crops the bar
// there. orbFill cuts them to int while orb keeps the fraction, so they must stay whole numbers or
// a fill would sit beside its socket.
constexpr float kLifeOrbLeft = 97.0f;
constexpr float kManaOrbLeft = 489.0f;
// Width and height must agree with the 53 x 48 that hudArt gives the three orb pictures.
constexpr float kOrbWidth = 53.0f;
constexpr float kOrbHeight = 48.0f;

// A button's top left corner. The y counts from the top of the interface, so hudBar takes kBarTop
// off it before pasting: 452 becomes row 20 of the bar.
struct MenuIcon
{
    float x;
    float y;
};
// Party, character and inventory buttons (24 x 24) and the guild button (52 x 18), as the bar lays them out.
constexpr std::array<MenuIcon, 3> kMenuButtons{{{348.0f, 452.0f}, {379.0f, 452.0f}, {410.0f, 452.0f}}};
// On the bar this is (582, 27), so the 52 x 18 button ends at x 634 and row 45, inside the 640 x
// 48 picture.
constexpr MenuIcon kGuildButton{582.0f, 459.0f};

// Two figures side by side whose bodies meet at cx; the bluish tint of the second keeps them
// apart.
void partyIcon(Picture& p, float cx, float cy)
{
    p.ellipse(cx - 4, cy - 3, 3, 3, kInk);
    p.roundedRect(cx - 8, cy + 1, 8, 6, 3, kInk);
    p.ellipse(cx + 4, cy - 4, 3, 3, Rgba{200, 220, 255, 255});
    p.roundedRect(cx, cy, 8, 7, 3, Rgba{200, 220, 255, 255});
}

void characterIcon(Picture& p, float cx, float cy)
{
    p.ellipse(cx, cy - 4, 3.5f, 3.5f, kInk);
    p.roundedRect(cx - 5.5f, cy, 11, 8, 3.5f, kInk);
}

// The dark band goes on last because it must cross the seam between the round sack and its neck.
void inventoryIcon(Picture& p, float cx, float cy)
{
    p.ellipse(cx, cy + 2, 7, 5.5f, Rgba{200, 150, 90, 255});
    p.fillRect(cx - 3, cy - 6, 6, 4, Rgba{200, 150, 90, 255});
    p.fillRect(cx - 4.5f, cy - 3, 9, 1.5f, Rgba{90, 60, 30, 255});
}

// The order is that of kMenuButtons and of the indices 0 to 2 that hudArt passes to menuButton;
// reordering one alone puts an icon on the wrong button.
constexpr std::array<Icon, 3> kMenuIcons{partyIcon, characterIcon, inventoryIcon};

// The index must be 0 to 2: the array is read without a range check.
Picture menuButton(int index, State state)
{
    return iconButton(24, Rgba{80, 60, 90, 255}, state, kMenuIcons[static_cast<std::size_t>(index)]);
}

Picture guildButton(State state)
{
    return button(52, 18, Rgba{80, 60, 90, 255}, state, "Guild", 10.0f);
}

// A glass socket for an orb, or the orb with its liquid when `liquid` is given.
void orb(Picture& p, float left, const Rgba* liquid)
{
    // The widest ring has a radius of 24.5 about left + 26.5, so it spans left + 2 to left + 51
    // and fits the 53 units that orbFill cuts out.
    const float cx = left + kOrbWidth / 2.0f;
    const float cy = kOrbHeight / 2.0f + 1.0f;
    const float r = 22.0f;
    p.ellipse(cx, cy, r + 2.5f, r + 2.5f, kGoldDark);
    p.ellipse(cx, cy, r + 1.5f, r + 1.5f, kGold);
    p.ellipse(cx, cy, r, r, Rgba{14, 12, 18, 255});
    if (liquid != nullptr)
    {
        // The liquid stops half a unit short of the socket's edge, which leaves a thin dark line
        // inside the gold ring.
        p.ball(cx, cy, r - 0.5f, *liquid);
        // Ripples near the top of the liquid.
        p.ellipse(cx, cy - r * 0.55f, r * 0.6f, r * 0.12f, Rgba{255, 255, 255, 40});
    }
    else
    {
        // An empty socket gets just a faint glint at its upper left.
        p.ellipse(cx - 6, cy - 8, 7, 5, Rgba{255, 255, 255, 22});
    }
}

// The whole bar (640 x 48), its sockets empty or with the orbs filled.
Picture hudBar(const Rgba* life, const Rgba* mana)
{
    Picture p(640, 48, kShadow);
    panelBody(p, 0, 2, 640, 46, kBarBody, 61);
    // The three rules come after the body because the lowest, on row 2, lies over the body's first
    // row.
    p.fillRect(0, 0, 640, 1, kGoldDark);
    p.fillRect(0, 1, 640, 1, kGold);
    p.fillRect(0, 2, 640, 1, kGoldDark);
    // Rivets along the bar.
    for (float x = 12.0f; x < 640.0f; x += 64.0f)
    {
        // Rivets stand at x 12, 76, 140 and so on to 588. Those at 268, 332 and 396 disappear
        // under the experience groove, which must therefore be painted later.
        p.ellipse(x, 6, 1.6f, 1.6f, kGoldDark);
    }

    // The hero's place: a sunk window for the two coordinates.
    well(p, 6, 26, 62, 16, kBarBody);
    p.text(8, 13, "Position", 9, Rgba{190, 175, 140, 255}, Face::Regular);

    // A null liquid leaves the socket empty.
    orb(p, kLifeOrbLeft, life);
    orb(p, kManaOrbLeft, mana);

    // The experience groove (221..419 x 439..443) and the label of its segment count.
    p.fillRect(219, 5, 202, 8, kGoldDark);
    p.fillRect(220, 6, 200, 6, Rgba{10, 12, 18, 255});
    // Nine ticks, at x 240 to 400, part the 200 units into ten segments of 20.
    for (float x = 220.0f + 20.0f; x < 420.0f; x += 20.0f)
    {
        p.fillRect(x, 6, 1, 6, Rgba{40, 44, 56, 255});
    }
    p.text(160, 2, "Exp", 9, Rgba{190, 175, 140, 255}, Face::Regular);

    // The current skill's socket (304..336 x 444..480).
    well(p, 302, 11, 36, 37, kBarBody);
    // The frame runs one unit outside the well, from x 301 to 339, and so stays inside the middle
    // piece (256 to 384) when the bar is cut.
    p.frame(301, 10, 38, 38, kGoldDark);

    // The three menu buttons and the guild button, unlit.
    for (std::size_t i = 0; i < kMenuButtons.size(); ++i)
    {
        // These unlit buttons are part of the bar itself; the lit ones are pictures of their own,
        // painted by the same function at the same size so that they cover these exactly.
        p.paste(menuButton(static_cast<int>(i), State::Normal), static_cast<int>(kMenuButtons[i].x),
                static_cast<int>(kMenuButtons[i].y - kBarTop));
    }
    p.paste(guildButton(State::Normal), static_cast<int>(kGuildButton.x), static_cast<int>(kGuildButton.y - kBarTop));

    // The AG gauge's groove (551..566 x 438..474) and its label.
    p.fillRect(549, 5, 19, 40, kGoldDark);
    // The groove is a little larger than the 15 x 36 gauge: x 550 to 567 and rows 6 to 44 around
    // 551 to 566 and 6 to 42.
    p.fillRect(550, 6, 17, 38, Rgba{10, 12, 18, 255});
    p.text(570, 6, "AG", 9, Rgba{190, 175, 140, 255}, Face::Regular);

    // The panels behind the life, mana and AG figures.
    for (const float x : {80.0f, 500.0f, 556.0f})
    {
        // Drawn last, since the panels darken what is under them: the first overlaps the life orb,
        // the second lies within the mana orb's width and the third crosses the edge of the AG
        // groove.
        p.roundedRect(x, 34, 40, 13, 4, Rgba{0, 0, 0, 120});
    }
    return p;
}

const Picture& emptyBar()
{
    // Painted once, on the first call, and shared by hudPiece and orbFill, so the pieces and the
    // fills show the same bar behind them.
    static const Picture bar = hudBar(nullptr, nullptr);
    return bar;
}

Picture hudPiece(int left, int width)
{
    // The cuts in hudArt (0 + 256, 256 + 128, 384 + 256) cover the 640 units without gap or
    // overlap. The experience groove, x 219 to 421, crosses both seams, which is why the bar is
    // painted whole first.
    return emptyBar().crop(left, 0, width, 48);
}

// The bar's piece under an orb with the liquid in it.
Picture orbFill(const Rgba& liquid, float left)
{
    // The crop brings along the bar around the orb, so a fill laid over the bar at the same place
    // changes nothing outside the ring.
    Picture piece =
        emptyBar().crop(static_cast<int>(left), 0, static_cast<int>(kOrbWidth), static_cast<int>(kOrbHeight));
    // The left edge is 0 here because the piece has its own coordinates: the life orb's centre, x
    // 123.5 on the bar, is 26.5 in the piece, and 97 + 26.5 gives the same spot.
    orb(piece, 0.0f, &liquid);
    return piece;
}

// The ornament above each end of the bar (108 x 45, mirrored on the right): a bronze horn rising from the bar.
Picture sidePiece()
{
    Picture p(108, 45, kClear);
    const std::array<Point, 8> horn{{{0, 45}, {0, 18}, {10, 6}, {26, 1}, {22, 10}, {14, 22}, {40, 36}, {108, 45}}};
    p.polygon(horn, kGoldDark);
    const std::array<Point, 8> inner{{{2, 44}, {2, 19}, {11, 9}, {21, 5}, {18, 12}, {11, 23}, {38, 38}, {100, 44}}};
    // The smaller shape in the bar's colour leaves the darker gold of the first showing as a rim.
    p.polygon(inner, kBarBody);
    p.line({4, 20}, {16, 8}, 1.2f, kGold);
    p.ellipse(8, 34, 3, 3, kGold);
    return p;
}

// The AG gauge's fill (15 x 36): light, for the code's tint.
Picture agGauge()
{
    Picture p(15, 36, kShadow);
    // The gradient covers columns 1 to 13, so the first and last columns keep the dark ground as
    // edges.
    p.horizontalGradient(1, 0, 13, 36, Rgba{170, 170, 170, 255}, Rgba{255, 255, 255, 255});
    for (int y = 3; y < 36; y += 6)
    {
        p.fillRect(1, static_cast<float>(y), 13, 1, Rgba{120, 120, 120, 255});
    }
    return p;
}

// --- skill icons ------------------------------------------------------------------------------------------------

// What an icon shows.
enum class Symbol
{
    Flame,
    Frost,
    Blink,
    Ward,
    Wall,
    Slash,
    Arrows,
    Heal,
    Guard,
    Rally,
    Whirl,
    Rush,
    Lance,
    Quake,
    Arrow,
    // The fallback: skillAtlas gives it to a skill that kSkillIcons doesn't list.
    Rune,
};

// The skill number counts from 1, as the loop in skillAtlas does.
struct SkillIcon
{
    int skill;
    Symbol symbol;
    Rgba colour;
};

// The size must follow the list: too many rows fail to compile, while too few leave zeroed rows
// whose skill 0 matches nothing.
constexpr std::array<SkillIcon, 16> kSkillIcons{{
    {1, Symbol::Flame, {220, 90, 30, 255}},
    {2, Symbol::Frost, {90, 170, 240, 255}},
    {6, Symbol::Blink, {170, 110, 230, 255}},
    {16, Symbol::Ward, {120, 200, 230, 255}},
    {18, Symbol::Wall, {170, 150, 110, 255}},
    {19, Symbol::Slash, {220, 210, 200, 255}},
    {24, Symbol::Arrows, {120, 200, 90, 255}},
    {26, Symbol::Heal, {120, 230, 120, 255}},
    {27, Symbol::Guard, {90, 160, 240, 255}},
    {28, Symbol::Rally, {240, 180, 60, 255}},
    {41, Symbol::Whirl, {230, 220, 180, 255}},
    {43, Symbol::Rush, {230, 120, 80, 255}},
    {47, Symbol::Lance, {200, 200, 220, 255}},
    {49, Symbol::Quake, {170, 120, 70, 255}},
    {51, Symbol::Arrow, {150, 210, 250, 255}},
    {52, Symbol::Arrow, {240, 230, 200, 255}},
}};

// Draws around the centre (cx, cy) and keeps to about 12 units each way, which fits inside the
// frames of a 32 x 35 icon. A new symbol needs a case here, or its icon stays a bare framed cell.
void drawSymbol(Picture& p, Symbol symbol, float cx, float cy, Rgba c)
{
    const Rgba light = mix(c, Rgba{255, 255, 255, 255}, 0.5f);
    switch (symbol)
    {
    case Symbol::Flame:
    {
        const std::array<Point, 7> flame{{{cx, cy - 12},
                                          {cx + 7, cy},
                                          {cx + 6, cy + 7},
                                          {cx, cy + 10},
                                          {cx - 6, cy + 7},
                                          {cx - 7, cy},
                                          {cx - 2, cy - 5}}};
        p.polygon(flame, c);
        p.ellipse(cx, cy + 4, 3.5f, 5, Rgba{255, 230, 120, 255});
        break;
    }
    case Symbol::Frost:
        for (int k = 0; k < 3; ++k)
        {
            // Steps of 60 degrees; each line runs through the centre, so three lines make six
            // arms.
            const float a = static_cast<float>(k) * 1.0472f;
            p.line({cx - 11 * std::cos(a), cy - 11 * std::sin(a)}, {cx + 11 * std::cos(a), cy + 11 * std::sin(a)}, 2.4f,
                   c);
        }
        p.ellipse(cx, cy, 3, 3, light);
        break;
    case Symbol::Blink:
        p.ellipse(cx, cy, 10, 10, c);
        // The dark disc is set off towards the upper right and reaches about 10.6 units from the
        // centre, just past the disc of 10, so the ring opens there into a crescent.
        p.ellipse(cx + 3, cy - 2, 7, 7, Rgba{20, 16, 30, 255});
        p.ellipse(cx - 6, cy + 6, 2, 2, light);
        break;
    case Symbol::Ward:
        p.ellipse(cx, cy, 11, 11, c);
        p.ellipse(cx, cy, 8, 8, Rgba{20, 16, 30, 255});
        p.ellipse(cx, cy, 4, 4, light);
        break;
    case Symbol::Wall:
    // Shares the shield with Wall; the colours in kSkillIcons tell the two icons apart.
    case Symbol::Guard:
    {
        const std::array<Point, 5> shield{
            {{cx - 9, cy - 10}, {cx + 9, cy - 10}, {cx + 9, cy + 1}, {cx, cy + 12}, {cx - 9, cy + 1}}};
        p.polygon(shield, c);
        p.fillRect(cx - 1, cy - 8, 2, 16, light);
        break;
    }
    case Symbol::Slash:
    // Shares the blade with Slash, again told apart by colour.
    case Symbol::Rush:
        p.line({cx - 10, cy + 10}, {cx + 10, cy - 10}, 3, c);
        p.line({cx - 4, cy + 10}, {cx + 10, cy - 4}, 1.5f, light);
        p.fillRect(cx - 12, cy + 8, 6, 3, Rgba{160, 110, 60, 255});
        break;
    case Symbol::Arrows:
        for (const float dx : {-5.0f, 0.0f, 5.0f})
        {
            p.line({cx + dx, cy + 11}, {cx + dx, cy - 6}, 1.6f, c);
            arrowUp(p, cx + dx, cy - 11, 6, 5, light);
        }
        break;
    case Symbol::Heal:
        p.fillRect(cx - 3, cy - 10, 6, 20, c);
        p.fillRect(cx - 10, cy - 3, 20, 6, c);
        break;
    case Symbol::Rally:
        for (int k = 0; k < 8; ++k)
        {
            // Steps of 45 degrees, so eight rays go round the full circle.
            const float a = static_cast<float>(k) * 0.7854f;
            p.line({cx, cy}, {cx + 11 * std::cos(a), cy + 11 * std::sin(a)}, 2, c);
        }
        p.ellipse(cx, cy, 4, 4, light);
        break;
    case Symbol::Whirl:
        for (int k = 0; k < 3; ++k)
        {
            // Steps of 120 degrees; each arm's light tip bends on by 0.8 radians, about 46
            // degrees, the same way round, which gives the turning look.
            const float a = static_cast<float>(k) * 2.0944f;
            p.line({cx, cy}, {cx + 11 * std::cos(a), cy + 11 * std::sin(a)}, 3, c);
            p.line({cx + 11 * std::cos(a), cy + 11 * std::sin(a)},
                   {cx + 11 * std::cos(a + 0.8f), cy + 11 * std::sin(a + 0.8f)}, 2, light);
        }
        break;
    case Symbol::Lance:
        p.line({cx - 11, cy + 11}, {cx + 7, cy - 7}, 2.4f, Rgba{170, 120, 70, 255});
        arrowUp(p, cx + 8, cy - 12, 8, 6, c);
        break;
    case Symbol::Quake:
    {
        const std::array<Point, 6> crack{
            {{cx - 11, cy + 2}, {cx - 4, cy - 4}, {cx, cy + 3}, {cx + 5, cy - 5}, {cx + 11, cy + 1}, {cx, cy + 10}}};
        p.polygon(crack, c);
        p.fillRect(cx - 12, cy + 9, 24, 3, light);
        break;
    }
    case Symbol::Arrow:
        p.line({cx - 10, cy + 10}, {cx + 6, cy - 6}, 2, c);
        // The two short light strokes are the feathers at the tail; the triangle below is the head
        // at the upper right.
        p.line({cx - 10, cy + 10}, {cx - 6, cy + 12}, 2, light);
        p.line({cx - 10, cy + 10}, {cx - 12, cy + 6}, 2, light);
        p.polygon(std::array<Point, 3>{{{cx + 11, cy - 11}, {cx + 2, cy - 7}, {cx + 7, cy - 2}}}, light);
        break;
    case Symbol::Rune:
        p.ellipse(cx, cy, 9, 9, c);
        p.ellipse(cx, cy, 6, 6, Rgba{20, 16, 30, 255});
        p.fillRect(cx - 1, cy - 5, 2, 10, light);
        break;
    }
}

// Eight icons a row, each 32 x 35 in a cell of 32 x 36.
Picture skillAtlas()
{
    Picture p(256, 256, Rgba{20, 16, 30, 255});
    // The 56 skills fill eight columns and seven rows; 7 x 36 = 252 of the 256 rows, so an eighth
    // row would not fit.
    for (int skill = 1; skill <= 56; ++skill)
    {
        // Skill 19, for example, has 18 % 8 = 2 and 18 / 8 = 2, so its cell starts at (64, 72).
        const float x = static_cast<float>((skill - 1) % 8) * 32.0f;
        const float y = static_cast<float>((skill - 1) / 8) * 36.0f;
        Symbol symbol = Symbol::Rune;
        Rgba colour{150, 140, 170, 255};
        for (const SkillIcon& icon : kSkillIcons)
        {
            // The search doesn't stop at a match, so of two rows for one skill the later would
            // win.
            if (icon.skill == skill)
            {
                symbol = icon.symbol;
                colour = icon.colour;
            }
        }
        // The ground is a dark shade of the icon's own colour, so the symbol stands out on it; it
        // is 35 high and leaves the cell's last row unpainted.
        p.verticalGradient(x, y, 32, 35, shade(colour, 0.45f), shade(colour, 0.15f));
        p.frame(x, y, 32, 35, kGoldDark);
        p.frame(x + 1, y + 1, 30, 33, shade(colour, 0.7f));
        drawSymbol(p, symbol, x + 16, y + 16, colour);
    }
    return p;
}

using HudPainter = Picture (*)();

// Ties a picture's path, size and body colour to its painter.
struct HudArt
{
    DemoInterfacePicture picture;
    // It takes no arguments, so a painter can't see its row's size: a change of size must be made
    // in both places.
    HudPainter paint;
};

const std::vector<HudArt>& hudArt()
{
    // The lambdas capture nothing, which lets them convert to the plain function pointer. The
    // poison fill is cut at the life orb's place because it shows in that socket.
    static const std::vector<HudArt> table{
        {{"Interface/Menu01_new.OZJ", 256, 48, {38, 32, 44}}, [] { return hudPiece(0, 256); }},
        {{"Interface/Menu02.OZJ", 128, 48, {38, 32, 44}}, [] { return hudPiece(256, 128); }},
        {{"Interface/Menu03_new.OZJ", 256, 48, {38, 32, 44}}, [] { return hudPiece(384, 256); }},
        {{"Interface/Menu04.OZT", 108, 45, {38, 32, 44}}, sidePiece},
        {{"Interface/Menu_Red.OZJ", 53, 48, {200, 30, 36}}, [] { return orbFill(kLife, kLifeOrbLeft); }},
        {{"Interface/Menu_Green.OZJ", 53, 48, {60, 170, 50}}, [] { return orbFill(kPoison, kLifeOrbLeft); }},
        {{"Interface/Menu_Blue.OZJ", 53, 48, {40, 80, 210}}, [] { return orbFill(kMana, kManaOrbLeft); }},
        {{"Interface/Menu03_new_AG.OZJ", 15, 36, {255, 255, 255}}, agGauge},
        {{"Interface/Menu_Party.OZJ", 24, 24, {80, 60, 90}}, [] { return menuButton(0, State::Lit); }},
        {{"Interface/Menu_Character.OZJ", 24, 24, {80, 60, 90}}, [] { return menuButton(1, State::Lit); }},
        {{"Interface/Menu_Inventory.OZJ", 24, 24, {80, 60, 90}}, [] { return menuButton(2, State::Lit); }},
        {{"Interface/Guild.OZJ", 52, 18, {80, 60, 90}}, [] { return guildButton(State::Lit); }},
        {{"Interface/Skill.OZJ", 256, 256, {20, 16, 30}}, skillAtlas},
    };
    return table;
}

} // namespace

// Paints the picture anew on each call, after an exact match on the path. demoInterfacePicture
// comes here with the paths its own table lacks.
Picture demoHudPicture(std::string_view path)
{
    for (const HudArt& art : hudArt())
    {
        if (path == art.picture.path)
        {
            return art.paint();
        }
    }
    // An unknown path is no error: the caller gets a picture of one pixel.
    return Picture(1, 1);
}

void writeDemoHud(const std::filesystem::path& folder)
{
    // The lambda adapts the painters to writeTable, which hands over the table row that they don't
    // take.
    writeTable(folder, hudArt(), [](const HudArt& art) { return art.paint(); });
}

} // namespace zq::demodata

// The demo's interface pictures, drawn at generation time: window frames, boxes, buttons, slots, arrows, the
// chat frame and line, the number pad's keys, the map view's frame, the cursors and the digit strip.
#include "graphics/GameImage.hpp"
#include "tools/demodata/DemoArt.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/ByteWriter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zq::demodata
{

namespace
{

using namespace art;

using InterfaceArt = TableArt<DemoInterfacePicture>;

// A square button with an icon.
Picture iconArt(const DemoInterfacePicture& d, State state, Icon icon)
{
    return iconButton(d.width, rgb(d.rgb), state, icon);
}

Picture okArt(const DemoInterfacePicture& d, State state)
{
    return button(d.width, d.height, rgb(d.rgb), state, "OK");
}

Picture cancelArt(const DemoInterfacePicture& d, State state)
{
    return button(d.width, d.height, rgb(d.rgb), state, "Cancel");
}

// --- windows and boxes -----------------------------------------------------------------------------------------

constexpr int kWindowHeight = 433;
constexpr int kWindowUpper = 256;
// The row of the side window's title band's dark lower edge; its gold rule lies on the row above.
constexpr float kTitleBandBottom = 40.0f;

// The whole side window (190 x 433): a title band at the top, bronze edges, corner studs, a footer band where
// the close and repair buttons sit; the upper and lower pictures are its two parts.
Picture sideWindow(Rgba body)
{
    Picture p(190, kWindowHeight);
    panelBody(p, 0, 0, 190, kWindowHeight, body, 11);
    // Title band: the code lays a dark bar with the title over its upper part; the quest dialog writes a second line
    // (the quest's title) at y 22, one line high, which the band must hold above its lower rule.
    p.fillRect(3, 7, 184, kTitleBandBottom - 7, shade(body, 0.6f));
    p.fillRect(3, 7, 184, 1, kGold);
    p.fillRect(3, kTitleBandBottom - 1, 184, 1, kGold);
    p.fillRect(3, kTitleBandBottom, 184, 1, kGoldDark);
    // A diamond at each end, outside x 22 to 172 where the windows centre their title lines (150 units wide).
    for (const float x : {12.5f, 177.5f})
    {
        const std::array<Point, 4> diamond{{{x, 13}, {x + 5.5f, 20}, {x, 27}, {x - 5.5f, 20}}};
        p.polygon(diamond, kGoldDark);
        const std::array<Point, 4> inner{{{x, 15.5f}, {x + 3.5f, 20}, {x, 24.5f}, {x - 3.5f, 20}}};
        p.polygon(inner, kGold);
    }
    // Footer band behind the buttons.
    p.fillRect(3, 385, 184, 44, shade(body, 0.75f));
    p.fillRect(3, 385, 184, 1, kGoldDark);
    bronzeEdge(p, 0, 0, 190, kWindowHeight);
    studs(p, 0, 0, 190, kWindowHeight);
    return p;
}

// A gold rule with a diamond in the middle, on the panel's colour where it is drawn (y 225 of the window).
Picture divider(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, rgb(d.rgb));
    p.fillRect(6, 4, fw(d) - 12, 1, kGold);
    p.fillRect(6, 5, fw(d) - 12, 1, kGoldDark);
    const float c = fw(d) / 2;
    const std::array<Point, 4> diamond{{{c, 0.5f}, {c + 6, 5}, {c, 9.5f}, {c - 6, 5}}};
    p.polygon(diamond, kGold);
    return p;
}

void cross(Picture& p, float cx, float cy)
{
    p.line({cx - 5, cy - 5}, {cx + 5, cy + 5}, 2.6f, kInk);
    p.line({cx - 5, cy + 5}, {cx + 5, cy - 5}, 2.6f, kInk);
}

// The message box: a framed dark plate; also stretched into buttons and menu rows.
Picture box(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height);
    panelBody(p, 0, 0, fw(d), fh(d), rgb(d.rgb), 23);
    bronzeEdge(p, 0, 0, fw(d), fh(d));
    studs(p, 0, 0, fw(d), fh(d));
    return p;
}

// A row of a tall box: only the side edges, so that rows stack.
Picture boxMiddle(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height);
    panelBody(p, 0, 0, fw(d), fh(d), rgb(d.rgb), 29);
    p.fillRect(0, 0, 1, fh(d), kShadow);
    p.fillRect(1, 0, 1, fh(d), kGold);
    p.fillRect(2, 0, 1, fh(d), kGoldDark);
    p.fillRect(fw(d) - 1, 0, 1, fh(d), kShadow);
    p.fillRect(fw(d) - 2, 0, 1, fh(d), kBronze);
    p.fillRect(fw(d) - 3, 0, 1, fh(d), kGoldDark);
    return p;
}

// The top and bottom edge of a tall box (and of the chat frame).
Picture boxEdge(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kShadow);
    const Rgba rows[] = {kShadow, kGold, kBronze, kGold, kShadow};
    for (int y = 0; y < d.height && y < 5; ++y)
    {
        p.fillRect(1, static_cast<float>(y), fw(d) - 2, 1, rows[y]);
    }
    return p;
}

// --- the chat line and the chat frame --------------------------------------------------------------------------

// The chat line's two halves (133 x 29 each): a sunk field with bronze edges; the right half holds the whisper
// name's field behind a divider.
Picture chatLineLeft(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kShadow);
    p.fillRect(0, 0, fw(d), fh(d), shade(rgb(d.rgb), 1.0f));
    p.fillRect(0, 1, fw(d), 1, kGold);
    p.fillRect(0, fh(d) - 2, fw(d), 1, kGoldDark);
    p.fillRect(1, 1, 1, fh(d) - 2, kGold);
    well(p, 4, 5, fw(d) - 4, fh(d) - 10, rgb(d.rgb));
    return p;
}

Picture chatLineRight(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kShadow);
    p.fillRect(0, 0, fw(d), fh(d), rgb(d.rgb));
    p.fillRect(0, 1, fw(d), 1, kGold);
    p.fillRect(0, fh(d) - 2, fw(d), 1, kGoldDark);
    p.fillRect(fw(d) - 2, 1, 1, fh(d) - 2, kGoldDark);
    well(p, 0, 5, 50, fh(d) - 10, rgb(d.rgb));
    p.fillRect(51, 3, 2, fh(d) - 6, kBronze);
    well(p, 55, 5, fw(d) - 59, fh(d) - 10, rgb(d.rgb));
    return p;
}

// The whisper mark: a small speech bubble.
Picture whisperMark(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, Rgba{26, 20, 36, 255});
    p.roundedRect(1, 2, 13, 9, 4, rgb(d.rgb));
    const std::array<Point, 3> tail{{{4, 10}, {8, 10}, {3, 14}}};
    p.polygon(tail, rgb(d.rgb));
    for (const float x : {4.5f, 7.5f, 10.5f})
    {
        p.ellipse(x, 6.5f, 1.0f, 1.0f, Rgba{40, 24, 60, 255});
    }
    return p;
}

// The chat frame's side piece (5 x 40), its scroll track and thumb, the resize grip and the arrow.
Picture chatSide(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kShadow);
    p.fillRect(1, 0, 1, fh(d), kGold);
    p.fillRect(2, 0, 1, fh(d), kBronze);
    p.fillRect(3, 0, 1, fh(d), kGoldDark);
    return p;
}

Picture chatTrack(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, rgb(d.rgb));
    p.fillRect(2, 0, fw(d) - 4, fh(d), shade(rgb(d.rgb), 0.6f));
    p.fillRect(0, 0, 1, fh(d), kGoldDark);
    p.fillRect(fw(d) - 1, 0, 1, fh(d), kGoldDark);
    return p;
}

Picture chatThumb(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kShadow);
    p.horizontalGradient(1, 0, fw(d) - 2, fh(d), kGold, kGoldDark);
    p.fillRect(fw(d) / 2 - 0.5f, 0, 1, fh(d), Rgba{255, 236, 170, 255});
    return p;
}

Picture chatGrip(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kClear);
    p.roundedRect(0, 0, fw(d), fh(d), 3, kGoldDark);
    p.roundedRect(1, 1, fw(d) - 2, fh(d) - 2, 2, rgb(d.rgb));
    for (const float x : {7.0f, 11.0f, 15.0f})
    {
        p.fillRect(x, 4, 1, fh(d) - 8, kGold);
    }
    return p;
}

Picture chatArrow(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kShadow);
    p.fillRect(1, 1, fw(d) - 2, fh(d) - 2, rgb(d.rgb));
    p.bevel(1, 1, fw(d) - 2, fh(d) - 2, kGold, kGoldDark);
    arrowUp(p, fw(d) / 2, 3, fh(d) - 7, fw(d) - 5, kInk);
    return p;
}

// The chat window's three buttons (16 x 16): the chat filter, the size and the see-through switch.
template <typename Icon> Picture chatButton(const DemoInterfacePicture& d, Icon icon)
{
    Picture p(d.width, d.height, kShadow);
    p.verticalGradient(1, 1, 14, 14, shade(rgb(d.rgb), 1.3f), shade(rgb(d.rgb), 0.8f));
    p.bevel(1, 1, 14, 14, kGold, kGoldDark);
    icon(p);
    return p;
}

Picture chatFilterButton(const DemoInterfacePicture& d)
{
    return chatButton(d,
                      [](Picture& p)
                      {
                          p.roundedRect(3.5f, 4, 9, 6, 2.5f, kInk);
                          const std::array<Point, 3> tail{{{5, 9}, {8, 9}, {4.5f, 12}}};
                          p.polygon(tail, kInk);
                      });
}

Picture chatSizeButton(const DemoInterfacePicture& d)
{
    return chatButton(d,
                      [](Picture& p)
                      {
                          arrowUp(p, 8, 3, 4, 7, kInk);
                          p.fillRect(7.5f, 6, 1, 4, kInk);
                          const std::array<Point, 3> down{{{8, 13}, {4.5f, 9}, {11.5f, 9}}};
                          p.polygon(down, kInk);
                      });
}

Picture chatAlphaButton(const DemoInterfacePicture& d)
{
    return chatButton(d,
                      [](Picture& p)
                      {
                          p.ellipse(8, 8, 4.5f, 4.5f, kInk);
                          p.ellipse(8, 8, 3.0f, 3.0f, Rgba{60, 60, 80, 255});
                          p.fillRect(8, 4, 4, 8, Rgba{60, 60, 80, 255});
                          p.ellipse(8, 8, 4.5f, 4.5f, Rgba{246, 236, 212, 90});
                      });
}

// --- arrows and small buttons ----------------------------------------------------------------------------------

Picture arrowKey(const DemoInterfacePicture& d, State state)
{
    return iconButton(d.width, rgb(d.rgb), state,
                      [size = fw(d)](Picture& p, float cx, float cy)
                      { arrowLeft(p, cx - size * 0.2f, cy, size * 0.36f, size * 0.42f, kInk); });
}

void plus(Picture& p, float cx, float cy)
{
    p.fillRect(cx - 5, cy - 1.25f, 10, 2.5f, kInk);
    p.fillRect(cx - 1.25f, cy - 5, 2.5f, 10, kInk);
}

// A label plate (75 x 21) whose left end is rounded; the code writes over it and mirrors it.
Picture levelPlate(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kShadow);
    p.roundedRect(0.5f, 0.5f, fw(d) + 10, fh(d) - 1, 8, kGoldDark);
    p.roundedRect(1.5f, 1.5f, fw(d) + 10, fh(d) - 3, 7, kBronze);
    p.roundedRect(2.5f, 2.5f, fw(d) + 10, fh(d) - 5, 6, rgb(d.rgb));
    return p;
}

// --- slots -----------------------------------------------------------------------------------------------------

// An empty cell or key (32 x 32, drawn whole into 20-unit cells and 32-unit keys).
Picture itemBox(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kShadow);
    p.verticalGradient(1, 1, fw(d) - 2, fh(d) - 2, shade(rgb(d.rgb), 0.8f), shade(rgb(d.rgb), 1.15f));
    p.bevel(1, 1, fw(d) - 2, fh(d) - 2, shade(rgb(d.rgb), 0.45f), shade(rgb(d.rgb), 1.8f), 2);
    return p;
}

// A taken cell (its top left 20 x 21 shows in a bag cell, the whole in a pressed key): flat, sunk at the top left.
Picture usedBox(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, rgb(d.rgb));
    p.grain(0, 0, fw(d), fh(d), 0.03f, 37);
    p.fillRect(0, 0, fw(d), 1, shade(rgb(d.rgb), 0.4f));
    p.fillRect(0, 0, 1, fh(d), shade(rgb(d.rgb), 0.4f));
    return p;
}

// An equipment slot: a sunk well with the outline of what goes there.
template <typename Outline> Picture slotWith(const DemoInterfacePicture& d, Outline outline)
{
    Picture p(d.width, d.height, kShadow);
    p.verticalGradient(1, 1, fw(d) - 2, fh(d) - 2, shade(rgb(d.rgb), 0.8f), shade(rgb(d.rgb), 1.15f));
    p.bevel(1, 1, fw(d) - 2, fh(d) - 2, shade(rgb(d.rgb), 0.45f), shade(rgb(d.rgb), 1.8f), 2);
    outline(p, fw(d) / 2, fh(d) / 2, Rgba{255, 240, 210, 46});
    return p;
}

Picture helmSlot(const DemoInterfacePicture& d)
{
    return slotWith(d,
                    [](Picture& p, float cx, float cy, Rgba c)
                    {
                        p.ellipse(cx, cy - 1, 11, 11, c);
                        p.fillRect(cx - 11, cy - 1, 22, 10, c);
                        p.fillRect(cx - 2, cy + 1, 4, 10, Rgba{0, 0, 0, 60});
                    });
}

Picture armourSlot(const DemoInterfacePicture& d)
{
    return slotWith(d,
                    [](Picture& p, float cx, float cy, Rgba c)
                    {
                        const std::array<Point, 8> shirt{{{cx - 14, cy - 18},
                                                          {cx - 5, cy - 22},
                                                          {cx + 5, cy - 22},
                                                          {cx + 14, cy - 18},
                                                          {cx + 12, cy - 4},
                                                          {cx + 9, cy - 4},
                                                          {cx + 9, cy + 20},
                                                          {cx - 9, cy + 20}}};
                        p.polygon(shirt, c);
                        p.fillRect(cx - 12, cy - 18, 3, 14, c);
                    });
}

Picture pantsSlot(const DemoInterfacePicture& d)
{
    return slotWith(d,
                    [](Picture& p, float cx, float cy, Rgba c)
                    {
                        const std::array<Point, 7> legs{{{cx - 11, cy - 13},
                                                         {cx + 11, cy - 13},
                                                         {cx + 12, cy + 15},
                                                         {cx + 3, cy + 15},
                                                         {cx, cy - 2},
                                                         {cx - 3, cy + 15},
                                                         {cx - 12, cy + 15}}};
                        p.polygon(legs, c);
                    });
}

Picture glovesSlot(const DemoInterfacePicture& d)
{
    return slotWith(d,
                    [](Picture& p, float cx, float cy, Rgba c)
                    {
                        p.roundedRect(cx - 8, cy - 6, 14, 18, 4, c);
                        for (int f = 0; f < 4; ++f)
                        {
                            p.roundedRect(cx - 8 + 3.5f * static_cast<float>(f), cy - 14, 3, 10, 1.5f, c);
                        }
                        p.roundedRect(cx + 5, cy - 4, 6, 4, 2, c);
                    });
}

Picture bootsSlot(const DemoInterfacePicture& d)
{
    return slotWith(d,
                    [](Picture& p, float cx, float cy, Rgba c)
                    {
                        const std::array<Point, 6> boot{{{cx - 8, cy - 14},
                                                         {cx + 2, cy - 14},
                                                         {cx + 2, cy + 4},
                                                         {cx + 13, cy + 8},
                                                         {cx + 13, cy + 13},
                                                         {cx - 8, cy + 13}}};
                        p.polygon(boot, c);
                    });
}

Picture weaponSlot(const DemoInterfacePicture& d)
{
    return slotWith(d,
                    [](Picture& p, float cx, float cy, Rgba c)
                    {
                        p.line({cx, cy - 24}, {cx, cy + 12}, 5, c);
                        p.fillRect(cx - 9, cy + 10, 18, 3, c);
                        p.fillRect(cx - 1.5f, cy + 13, 3, 8, c);
                    });
}

Picture shieldSlot(const DemoInterfacePicture& d)
{
    return slotWith(d,
                    [](Picture& p, float cx, float cy, Rgba c)
                    {
                        const std::array<Point, 6> shield{{{cx - 13, cy - 18},
                                                           {cx + 13, cy - 18},
                                                           {cx + 13, cy},
                                                           {cx, cy + 20},
                                                           {cx - 13, cy},
                                                           {cx - 13, cy - 18}}};
                        p.polygon(shield, c);
                    });
}

Picture wingsSlot(const DemoInterfacePicture& d)
{
    return slotWith(d,
                    [](Picture& p, float cx, float cy, Rgba c)
                    {
                        for (const float side : {-1.0f, 1.0f})
                        {
                            const std::array<Point, 5> wing{{{cx + side * 2, cy - 4},
                                                             {cx + side * 24, cy - 14},
                                                             {cx + side * 22, cy - 2},
                                                             {cx + side * 16, cy + 10},
                                                             {cx + side * 4, cy + 4}}};
                            p.polygon(wing, c);
                        }
                    });
}

Picture petSlot(const DemoInterfacePicture& d)
{
    return slotWith(d,
                    [](Picture& p, float cx, float cy, Rgba c)
                    {
                        p.ellipse(cx, cy + 2, 6, 8, c);
                        p.ellipse(cx - 8, cy - 6, 7, 4, c);
                        p.ellipse(cx + 8, cy - 6, 7, 4, c);
                    });
}

Picture ringSlot(const DemoInterfacePicture& d)
{
    return slotWith(d,
                    [](Picture& p, float cx, float cy, Rgba c)
                    {
                        p.ellipse(cx, cy + 1, 6, 6, c);
                        p.ellipse(cx, cy + 1, 3.5f, 3.5f, Rgba{0, 0, 0, 90});
                        p.ellipse(cx, cy - 5, 2, 2, c);
                    });
}

Picture necklaceSlot(const DemoInterfacePicture& d)
{
    return slotWith(d,
                    [](Picture& p, float cx, float cy, Rgba c)
                    {
                        p.line({cx - 6, cy - 7}, {cx, cy + 3}, 1.5f, c);
                        p.line({cx + 6, cy - 7}, {cx, cy + 3}, 1.5f, c);
                        p.ellipse(cx, cy + 4, 3, 3, c);
                    });
}

// The money field (113 x 18): a sunk plate with a coin at its left end.
Picture moneyField(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kShadow);
    p.fillRect(1, 1, fw(d) - 2, fh(d) - 2, rgb(d.rgb));
    p.bevel(1, 1, fw(d) - 2, fh(d) - 2, shade(rgb(d.rgb), 0.5f), kGoldDark);
    return p;
}

Picture checkBox(const DemoInterfacePicture& d, bool ticked)
{
    Picture p(d.width, d.height, kShadow);
    p.fillRect(2, 2, fw(d) - 4, fh(d) - 4, rgb(d.rgb));
    p.bevel(2, 2, fw(d) - 4, fh(d) - 4, kGoldDark, kGold, 2);
    if (ticked)
    {
        const std::array<Point, 6> tick{{{5, 12}, {9, 9}, {11, 13}, {19, 4}, {21, 7}, {11, 19}}};
        p.polygon(tick, Rgba{120, 230, 110, 255});
    }
    return p;
}

// --- icon buttons of the windows (24 x 24) ----------------------------------------------------------------------

void coins(Picture& p, float cx, float cy)
{
    for (int i = 0; i < 3; ++i)
    {
        const float y = cy + 4.0f - 3.0f * static_cast<float>(i);
        p.ellipse(cx, y, 6, 2.6f, kGoldDark);
        p.ellipse(cx, y - 0.6f, 6, 2.4f, Rgba{240, 200, 80, 255});
    }
}

void hammer(Picture& p, float cx, float cy)
{
    p.line({cx - 5, cy + 6}, {cx + 3, cy - 2}, 2.2f, Rgba{170, 120, 70, 255});
    p.line({cx, cy - 7}, {cx + 7, cy}, 4.0f, Rgba{200, 205, 215, 255});
}

void padlock(Picture& p, float cx, float cy, bool open)
{
    p.ellipse(cx + (open ? 3.0f : 0.0f), cy - 3, 4.5f, 5, kInk);
    p.ellipse(cx + (open ? 3.0f : 0.0f), cy - 3, 2.5f, 3, Rgba{60, 40, 30, 255});
    p.roundedRect(cx - 6, cy - 2, 12, 9, 1.5f, Rgba{230, 190, 90, 255});
    p.fillRect(cx - 0.75f, cy + 1, 1.5f, 3, Rgba{60, 40, 30, 255});
}

void padlockShut(Picture& p, float cx, float cy)
{
    padlock(p, cx, cy, false);
}

void padlockOpen(Picture& p, float cx, float cy)
{
    padlock(p, cx, cy, true);
}

void bag(Picture& p, float cx, float cy)
{
    p.ellipse(cx, cy + 2, 6.5f, 5.5f, Rgba{190, 140, 80, 255});
    p.fillRect(cx - 3, cy - 6, 6, 4, Rgba{190, 140, 80, 255});
    p.fillRect(cx - 4, cy - 3, 8, 1.5f, Rgba{90, 60, 30, 255});
}

// The mix button (44 x 32): a cauldron.
Picture mixButton(const DemoInterfacePicture& d, State state)
{
    Picture p = button(d.width, d.height, rgb(d.rgb), state, "");
    const float cx = fw(d) / 2;
    p.ellipse(cx, 19, 10, 8, Rgba{40, 40, 46, 255});
    p.ellipse(cx, 13, 10, 3, Rgba{90, 220, 120, 255});
    p.fillRect(cx - 12, 11, 24, 2, Rgba{60, 60, 66, 255});
    p.ellipse(cx - 3, 7, 2, 2, Rgba{150, 255, 170, 200});
    p.ellipse(cx + 3, 4, 1.5f, 1.5f, Rgba{150, 255, 170, 160});
    return p;
}

// The number pad's entry bar (20 x 18, stretched): a sunk slot.
Picture entryBar(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kShadow);
    p.fillRect(1, 1, fw(d) - 2, fh(d) - 2, rgb(d.rgb));
    p.bevel(1, 1, fw(d) - 2, fh(d) - 2, Rgba{60, 60, 60, 255}, Rgba{230, 230, 230, 255});
    return p;
}

// --- the map view -----------------------------------------------------------------------------------------------

// The mini-map's frame (151 x 173) around a clear window at (23, 45)..(151, 173) where the map shows; the digits
// of the see-through setting go at (23, 32), the zoom steps down the left column.
Picture miniMapFrame(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kClear);
    const Rgba body = rgb(d.rgb);
    panelBody(p, 0, 14, fw(d), 31, body, 41);
    panelBody(p, 0, 45, 23, fh(d) - 45, body, 43);
    p.roundedRect(0, 14, fw(d), 12, 4, shade(body, 0.7f));
    bronzeEdge(p, 0, 14, fw(d), 31);
    p.fillRect(0, 45, 23, fh(d) - 45, shade(body, 0.9f));
    p.frame(0, 45, 23, fh(d) - 45, kGoldDark, 1);
    p.frame(21, 43, fw(d) - 21, fh(d) - 43, kShadow, 1);
    p.frame(22, 44, fw(d) - 22, fh(d) - 44, kGold, 1);
    p.text(35, 17, "Map", 11, kInk);
    p.text(35, 30, "See-through", 9, Rgba{200, 190, 160, 255}, Face::Regular);
    for (int i = 0; i <= 6; ++i)
    {
        p.ellipse(11.5f, 57.0f + 17.0f * static_cast<float>(i), 7, 6, shade(body, 0.55f));
    }
    return p;
}

// --- cursors (32 x 32, drawn into 24 units with the point 2 units in) ---------------------------------------------

constexpr float kTip = 32.0f * 2.0f / 24.0f;

void arrowPointer(Picture& p, Rgba face)
{
    const std::array<Point, 7> arrow{{{kTip, kTip},
                                      {kTip, kTip + 21},
                                      {kTip + 5.5f, kTip + 16},
                                      {kTip + 9.5f, kTip + 24},
                                      {kTip + 13, kTip + 22.5f},
                                      {kTip + 9, kTip + 14.5f},
                                      {kTip + 16, kTip + 14.5f}}};
    // A dark rim: the same arrow a little larger behind it.
    std::array<Point, 7> rim = arrow;
    for (Point& q : rim)
    {
        q.x += (q.x - kTip - 5.0f) * 0.12f;
        q.y += (q.y - kTip - 12.0f) * 0.1f;
    }
    p.polygon(rim, Rgba{10, 8, 6, 255});
    p.polygon(arrow, face);
}

Picture cursorArrow(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kClear);
    arrowPointer(p, Rgba{250, 246, 236, 255});
    p.line({kTip + 2, kTip + 4}, {kTip + 2, kTip + 15}, 1.2f, Rgba{255, 255, 255, 255});
    return p;
}

Picture cursorPushed(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kClear);
    arrowPointer(p, Rgba{240, 200, 120, 255});
    return p;
}

Picture cursorAttack(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kClear);
    // A sword pointing to the upper left.
    p.line({kTip + 1, kTip + 1}, {kTip + 18, kTip + 18}, 5.0f, Rgba{10, 8, 6, 255});
    p.line({kTip + 1, kTip + 1}, {kTip + 17, kTip + 17}, 3.0f, Rgba{225, 230, 240, 255});
    p.line({kTip + 12, kTip + 22}, {kTip + 22, kTip + 12}, 4.0f, Rgba{10, 8, 6, 255});
    p.line({kTip + 13, kTip + 21}, {kTip + 21, kTip + 13}, 2.4f, Rgba{214, 176, 98, 255});
    p.line({kTip + 18, kTip + 18}, {kTip + 24, kTip + 24}, 3.0f, Rgba{120, 70, 40, 255});
    return p;
}

Picture cursorDontMove(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kClear);
    arrowPointer(p, Rgba{250, 246, 236, 255});
    p.ellipse(21, 21, 8, 8, Rgba{200, 30, 30, 255});
    p.ellipse(21, 21, 5.5f, 5.5f, Rgba{0, 0, 0, 0});
    p.line({16, 26}, {26, 16}, 2.5f, Rgba{200, 30, 30, 255});
    return p;
}

Picture cursorGet(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kClear);
    // An open hand reaching down.
    p.roundedRect(7, 12, 15, 13, 5, Rgba{10, 8, 6, 255});
    p.roundedRect(8, 13, 13, 11, 4, Rgba{240, 210, 170, 255});
    for (int f = 0; f < 4; ++f)
    {
        const float x = 8.5f + 3.3f * static_cast<float>(f);
        p.roundedRect(x - 0.5f, 3, 3.6f, 12, 1.8f, Rgba{10, 8, 6, 255});
        p.roundedRect(x, 4, 2.6f, 11, 1.3f, Rgba{240, 210, 170, 255});
    }
    p.roundedRect(20, 14, 6, 4, 2, Rgba{240, 210, 170, 255});
    return p;
}

Picture cursorTalk(const DemoInterfacePicture& d)
{
    // Four frames in the 2 x 2 cells: a speech bubble whose dots light up one by one.
    Picture p(d.width, d.height, kClear);
    const int cell = d.width / 2;
    for (int f = 0; f < 4; ++f)
    {
        const float x = static_cast<float>((f % 2) * cell);
        const float y = static_cast<float>((f / 2) * cell);
        const float s = static_cast<float>(cell);
        p.roundedRect(x + s * 0.08f, y + s * 0.12f, s * 0.84f, s * 0.58f, s * 0.2f, Rgba{10, 8, 6, 255});
        p.roundedRect(x + s * 0.12f, y + s * 0.16f, s * 0.76f, s * 0.5f, s * 0.18f, Rgba{250, 246, 236, 255});
        const std::array<Point, 3> tail{
            {{x + s * 0.25f, y + s * 0.6f}, {x + s * 0.45f, y + s * 0.6f}, {x + s * 0.18f, y + s * 0.9f}}};
        p.polygon(tail, Rgba{250, 246, 236, 255});
        for (int dot = 0; dot < 3; ++dot)
        {
            const Rgba c = dot <= f % 3 ? Rgba{200, 120, 40, 255} : Rgba{190, 180, 170, 255};
            p.ellipse(x + s * (0.3f + 0.2f * static_cast<float>(dot)), y + s * 0.41f, s * 0.07f, s * 0.07f, c);
        }
    }
    return p;
}

Picture cursorRepair(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kClear);
    p.line({6, 26}, {18, 14}, 5.0f, Rgba{10, 8, 6, 255});
    p.line({6, 26}, {18, 14}, 3.0f, Rgba{170, 120, 70, 255});
    p.line({12, 6}, {26, 20}, 8.0f, Rgba{10, 8, 6, 255});
    p.line({12, 6}, {26, 20}, 6.0f, Rgba{200, 205, 215, 255});
    return p;
}

// A pointer straight down (a pin): the sit-down cursor, and the marker of the map view and the trade window.
Picture cursorSit(const DemoInterfacePicture& d)
{
    Picture p(d.width, d.height, kClear);
    const std::array<Point, 7> pin{{{16, 31}, {5, 17}, {11, 17}, {11, 2}, {21, 2}, {21, 17}, {27, 17}}};
    p.polygon(pin, Rgba{10, 8, 6, 255});
    const std::array<Point, 7> inner{
        {{16, 28.5f}, {8, 18.5f}, {12.5f, 18.5f}, {12.5f, 3.5f}, {19.5f, 3.5f}, {19.5f, 18.5f}, {24, 18.5f}}};
    p.polygon(inner, Rgba{255, 255, 255, 255});
    return p;
}

Picture cursorLean(const DemoInterfacePicture& d)
{
    Picture p = cursorSit(d);
    p.fillRect(3, 2, 3, 28, Rgba{10, 8, 6, 255});
    p.fillRect(3.5f, 2.5f, 2, 27, Rgba{190, 150, 100, 255});
    return p;
}

// --- the digit strip ----------------------------------------------------------------------------------------------

// The box that text drawn at (0, 0) covers with ink: left, top, right and bottom, in pixels.
struct InkBox
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

InkBox inkBox(std::string_view text, float size, Face face)
{
    const int side = static_cast<int>(std::ceil(size * 2.0f)) + 8;
    Picture scratch(side, side, kClear);
    scratch.text(4, 4, text, size, Rgba{255, 255, 255, 255}, face);
    InkBox box{static_cast<float>(side), static_cast<float>(side), 0.0f, 0.0f};
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
        {
            if (scratch.at(x, y).a > 96)
            {
                box.left = std::min(box.left, static_cast<float>(x - 4));
                box.top = std::min(box.top, static_cast<float>(y - 4));
                box.right = std::max(box.right, static_cast<float>(x - 3));
                box.bottom = std::max(box.bottom, static_cast<float>(y - 3));
            }
        }
    }
    return box;
}

// Sixteen cells along the top half: the digits 0 to 9 in white on clear ground (the code tints them). The code
// draws a cell 8 or 9 units wide and steps 0.7 of that per digit, so each figure fills most of its cell's height,
// stands on one baseline with the others and keeps to the middle of the cell's width. The figures are the title
// face's, which share one height (the text face's rise and fall); each is drawn four times larger and a little
// bolder, then sampled down narrower than drawn, with a dark outline.
Picture digitStrip(const DemoInterfacePicture& d)
{
    constexpr float kLarger = 4.0f;
    constexpr float kWidthKept = 0.75f;
    constexpr int kSamples = 4; // per pixel each way
    // The strokes are thickened by drawing the figure this many drawn pixels apart, across and down.
    constexpr int kBoldAcross = 7;
    constexpr int kBoldDown = 2;
    constexpr std::string_view kDigits = "0123456789";
    Picture p(d.width, d.height, Rgba{255, 255, 255, 0});
    const int cell = d.width / 16;
    const int half = d.height / 2;
    // The figures' height in the cell: all of it but the outline above and below and a spare row.
    const float inkHeight = static_cast<float>(half) - 3.0f;
    constexpr float kProbe = 40.0f;
    const InkBox probe = inkBox(kDigits, kProbe, Face::Title);
    const float size = kProbe * inkHeight * kLarger / (probe.bottom - probe.top);
    const InkBox all = inkBox(kDigits, size, Face::Title);
    const float unit = (all.bottom - all.top) / inkHeight; // drawn pixels per cell pixel, up and down
    const float top = std::round((static_cast<float>(half) - inkHeight) / 2.0f);
    const int side = static_cast<int>(std::ceil(size * 2.0f)) + 8;
    std::vector<float> coverage(static_cast<std::size_t>(cell * half));
    const auto coverageAt = [&](int x, int y)
    { return x < 0 || y < 0 || x >= cell || y >= half ? 0.0f : coverage[static_cast<std::size_t>(y * cell + x)]; };
    for (int digit = 0; digit < 10; ++digit)
    {
        const std::string_view text = kDigits.substr(static_cast<std::size_t>(digit), 1);
        Picture large(side, side, kClear);
        for (int bold = 0; bold < kBoldAcross * kBoldDown; ++bold)
        {
            large.text(4.0f + static_cast<float>(bold % kBoldAcross), 4.0f + static_cast<float>(bold / kBoldAcross),
                       text, size, Rgba{255, 255, 255, 255}, Face::Title);
        }
        const InkBox ink = inkBox(text, size, Face::Title);
        const float width = (ink.right + static_cast<float>(kBoldAcross - 1) - ink.left) / unit * kWidthKept;
        const float left = std::round((static_cast<float>(cell) - width) / 2.0f);
        for (int y = 0; y < half; ++y)
        {
            for (int x = 0; x < cell; ++x)
            {
                float sum = 0.0f;
                for (int j = 0; j < kSamples; ++j)
                {
                    for (int i = 0; i < kSamples; ++i)
                    {
                        const float u = static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / kSamples;
                        const float v = static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / kSamples;
                        const float sx = 4.0f + ink.left + (u - left) * unit / kWidthKept;
                        const float sy = 4.0f + all.top + (v - top) * unit;
                        sum += static_cast<float>(
                                   large.at(static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy))).a) /
                               255.0f;
                    }
                }
                coverage[static_cast<std::size_t>(y * cell + x)] = sum / (kSamples * kSamples);
            }
        }
        for (int y = 0; y < half; ++y)
        {
            for (int x = 0; x < cell; ++x)
            {
                const float around = std::max({coverageAt(x, y), coverageAt(x - 1, y), coverageAt(x + 1, y),
                                               coverageAt(x, y - 1), coverageAt(x, y + 1)});
                p.blend(digit * cell + x, y, Rgba{0, 0, 0, 200}, around);
                p.blend(digit * cell + x, y, Rgba{255, 255, 255, 255}, coverageAt(x, y));
            }
        }
    }
    return p;
}

// --- the new character box -------------------------------------------------------------------------------------------

constexpr float kBoxWidth = 213.0f;

// The whole box (213 x 375): a title, a clear window where the character turns, the name and class rows with the
// class arrows at (149, 196) and (170, 196), and Cancel and OK at (21, 349) and (121, 349).
Picture newCharacterBox(Rgba body)
{
    Picture p(213, 375, kClear);
    panelBody(p, 0, 0, kBoxWidth, 375, body, 53);
    bronzeEdge(p, 0, 0, kBoxWidth, 375);
    studs(p, 0, 0, kBoxWidth, 375);
    p.fillRect(3, 6, kBoxWidth - 6, 24, shade(body, 0.6f));
    p.centredText(kBoxWidth / 2, 18, "New Character", 14, kGold, Face::Title);
    // The window where the chosen class stands: clear, in a gold frame.
    p.frame(14, 36, kBoxWidth - 28, 134, kGold, 1);
    for (int y = 37; y < 169; ++y)
    {
        for (int x = 15; x < static_cast<int>(kBoxWidth) - 15; ++x)
        {
            p.set(x, y, kClear);
        }
    }
    p.text(18, 180, "Name", 11, kInk, Face::Bold);
    p.text(18, 200, "Class", 11, kInk, Face::Bold);
    well(p, 68, 177, 130, 17, body);
    for (const auto& [x, left] : {std::pair{149.0f, true}, std::pair{170.0f, false}})
    {
        p.roundedRect(x, 196, 20, 19, 4, kGoldDark);
        p.roundedRect(x + 1, 197, 18, 17, 3, kBronze);
        if (left)
        {
            arrowLeft(p, x + 5, 205.5f, 9, 10, kInk);
        }
        else
        {
            const std::array<Point, 3> right{{{x + 15, 205.5f}, {x + 6, 200.5f}, {x + 6, 210.5f}}};
            p.polygon(right, kInk);
        }
    }
    p.fillRect(14, 228, kBoxWidth - 28, 1, kGoldDark);
    p.text(18, 240, "Pick a class and a name,", 10, Rgba{200, 200, 190, 255}, Face::Regular);
    p.text(18, 254, "then press OK.", 10, Rgba{200, 200, 190, 255}, Face::Regular);
    p.paste(button(72, 21, Rgba{120, 46, 40, 255}, State::Normal, "Cancel"), 21, 349);
    p.paste(button(72, 21, Rgba{46, 96, 60, 255}, State::Normal, "OK"), 121, 349);
    return p;
}

Picture classArrowPressed(const DemoInterfacePicture& d, bool left)
{
    Picture p(d.width, d.height, kShadow);
    p.roundedRect(0, 0, 20, 19, 4, kGoldDark);
    p.roundedRect(1, 1, 18, 17, 3, rgb(d.rgb));
    if (left)
    {
        arrowLeft(p, 6, 10.5f, 9, 10, Rgba{255, 250, 220, 255});
    }
    else
    {
        const std::array<Point, 3> right{{{16, 10.5f}, {7, 5.5f}, {7, 15.5f}}};
        p.polygon(right, Rgba{255, 250, 220, 255});
    }
    return p;
}

// Sizes as the code draws them (a part drawn by a fraction of the padded size is that part's size; a picture
// drawn whole by fractions of 1 is a power of two); the colour is each picture's body.
const std::vector<InterfaceArt>& interfaceArt()
{
    static const std::vector<InterfaceArt> table{
        {{"Interface/Item_Back01.OZJ", 190, 256, {40, 34, 46}}, cut<sideWindow, 0, 0>},
        {{"Interface/Item_Back02.OZJ", 190, 177, {40, 34, 46}}, cut<sideWindow, 0, kWindowUpper>},
        {{"Interface/Trading_line.OZJ", 190, 10, {35, 30, 40}}, divider},
        {{"Interface/exit_01.OZJ", 24, 24, {120, 40, 34}}, drawn<iconArt, State::Normal, cross>},
        {{"Interface/exit_02.OZJ", 24, 24, {120, 40, 34}}, drawn<iconArt, State::Lit, cross>},
        {{"Interface/Message_box.OZJ", 213, 64, {34, 38, 58}}, box},
        {{"Interface/Message_box1.OZJ", 213, 40, {34, 38, 58}}, boxMiddle},
        {{"Interface/Message_box2.OZJ", 213, 5, {34, 38, 58}}, boxEdge},
        {{"Interface/ok.OZJ", 70, 21, {46, 96, 60}}, drawn<okArt, State::Normal>},
        {{"Interface/ok2.OZJ", 70, 21, {46, 96, 60}}, drawn<okArt, State::Lit>},
        {{"Interface/cancel.OZJ", 70, 21, {120, 46, 40}}, drawn<cancelArt, State::Normal>},
        {{"Interface/cancel2.OZJ", 70, 21, {120, 46, 40}}, drawn<cancelArt, State::Lit>},
        {{"Interface/dialogue1.OZJ", 133, 29, {26, 28, 40}}, chatLineLeft},
        {{"Interface/dialogue2.OZJ", 133, 29, {26, 28, 40}}, chatLineRight},
        {{"Interface/dialogue2_1.OZJ", 15, 16, {200, 160, 240}}, whisperMark},
        {{"Interface/back1.OZJ", 32, 32, {90, 62, 36}}, drawn<arrowKey, State::Normal>},
        {{"Interface/back2.OZJ", 32, 32, {90, 62, 36}}, drawn<arrowKey, State::Lit>},
        {{"Interface/back3.OZJ", 32, 32, {90, 62, 36}}, drawn<arrowKey, State::Pressed>},
        {{"Interface/MiniMap.OZT", 151, 173, {44, 38, 50}}, miniMapFrame},
        {{"Interface/FontTest.OZT", 256, 32, {255, 255, 255}}, digitStrip},
        {{"Interface/Cursor.OZT", 32, 32, {250, 246, 236}}, cursorArrow},
        {{"Interface/CursorPush.OZT", 32, 32, {240, 200, 120}}, cursorPushed},
        {{"Interface/CursorAttack.OZT", 32, 32, {225, 230, 240}}, cursorAttack},
        {{"Interface/CursorDontMove.OZT", 32, 32, {200, 30, 30}}, cursorDontMove},
        {{"Interface/CursorGet.OZT", 32, 32, {240, 210, 170}}, cursorGet},
        {{"Interface/CursorTalk.OZT", 64, 64, {250, 246, 236}}, cursorTalk},
        {{"Interface/CursorRepair.OZT", 32, 32, {200, 205, 215}}, cursorRepair},
        {{"Interface/CursorSitDown.OZT", 32, 32, {255, 255, 255}}, cursorSit},
        {{"Interface/CursorLeanAgainst.OZT", 32, 32, {255, 255, 255}}, cursorLean},
        {{"Interface/Level_box.OZJ", 75, 21, {30, 26, 36}}, levelPlate},
        {{"Interface/level_01.OZJ", 24, 24, {70, 92, 60}}, drawn<iconArt, State::Normal, plus>},
        {{"Interface/level_02.OZJ", 24, 24, {70, 92, 60}}, drawn<iconArt, State::Pressed, plus>},
        {{"Interface/Item_box.OZJ", 32, 32, {30, 30, 38}}, itemBox},
        {{"Interface/InventoryBox2.OZJ", 32, 32, {56, 52, 70}}, usedBox},
        {{"Interface/Item_Fairy.OZJ", 40, 40, {30, 30, 38}}, petSlot},
        {{"Interface/Item_Wing.OZJ", 60, 40, {30, 30, 38}}, wingsSlot},
        {{"Interface/Item_Cap.OZJ", 40, 40, {30, 30, 38}}, helmSlot},
        {{"Interface/Item_Upper.OZJ", 40, 60, {30, 30, 38}}, armourSlot},
        {{"Interface/Item_Lower.OZJ", 40, 40, {30, 30, 38}}, pantsSlot},
        {{"Interface/Item_Weapon01.OZJ", 40, 60, {30, 30, 38}}, weaponSlot},
        {{"Interface/Item_Weapon02.OZJ", 40, 60, {30, 30, 38}}, shieldSlot},
        {{"Interface/Item_Gloves.OZJ", 40, 40, {30, 30, 38}}, glovesSlot},
        {{"Interface/Item_Boots.OZJ", 40, 40, {30, 30, 38}}, bootsSlot},
        {{"Interface/Item_NeckLace.OZJ", 20, 20, {30, 30, 38}}, necklaceSlot},
        {{"Interface/Item_Ring.OZJ", 20, 20, {30, 30, 38}}, ringSlot},
        {{"Interface/Item_Money.OZJ", 113, 18, {22, 20, 26}}, moneyField},
        {{"Interface/accept_box01.OZJ", 24, 24, {30, 30, 38}}, drawn<checkBox, false>},
        {{"Interface/accept_box02.OZJ", 24, 24, {30, 30, 38}}, drawn<checkBox, true>},
        {{"Interface/Money_01.OZJ", 24, 24, {90, 62, 36}}, drawn<iconArt, State::Normal, coins>},
        {{"Interface/Money_02.OZJ", 24, 24, {90, 62, 36}}, drawn<iconArt, State::Pressed, coins>},
        {{"Interface/repair_01.OZJ", 24, 24, {90, 62, 36}}, drawn<iconArt, State::Normal, hammer>},
        {{"Interface/repair_02.OZJ", 24, 24, {90, 62, 36}}, drawn<iconArt, State::Lit, hammer>},
        {{"Interface/buy_01.OZJ", 24, 24, {90, 62, 36}}, drawn<iconArt, State::Normal, bag>},
        {{"Interface/buy_02.OZJ", 24, 24, {90, 62, 36}}, drawn<iconArt, State::Lit, bag>},
        {{"Interface/sell_01.OZJ", 24, 24, {90, 62, 36}}, drawn<iconArt, State::Normal, coins>},
        {{"Interface/lock_01.OZJ", 24, 24, {90, 62, 36}}, drawn<iconArt, State::Normal, padlockShut>},
        {{"Interface/lock_02.OZJ", 24, 24, {90, 62, 36}}, drawn<iconArt, State::Lit, padlockShut>},
        {{"Interface/lock_03.OZJ", 24, 24, {90, 62, 36}}, drawn<iconArt, State::Normal, padlockOpen>},
        {{"Interface/lock_04.OZJ", 24, 24, {90, 62, 36}}, drawn<iconArt, State::Lit, padlockOpen>},
        {{"Interface/mix_button1.OZJ", 44, 32, {90, 62, 36}}, drawn<mixButton, State::Normal>},
        {{"Interface/mix_button2.OZJ", 44, 32, {90, 62, 36}}, drawn<mixButton, State::Lit>},
        {{"Interface/bar.OZJ", 20, 18, {200, 200, 200}}, entryBar},
        {{"Interface/nis_vframe.OZJ", 5, 40, {26, 28, 40}}, chatSide},
        {{"Interface/nis_back.OZJ", 13, 13, {26, 28, 40}}, chatTrack},
        {{"Interface/nis_bar.OZJ", 11, 11, {214, 176, 98}}, chatThumb},
        {{"Interface/nis_rsframe.OZT", 22, 12, {60, 50, 40}}, chatGrip},
        {{"Interface/nis_btnarrow.OZJ", 13, 13, {90, 62, 36}}, chatArrow},
        {{"Interface/nis_btnchat.OZJ", 16, 16, {60, 70, 110}}, chatFilterButton},
        {{"Interface/nis_btnsize.OZJ", 16, 16, {60, 70, 110}}, chatSizeButton},
        {{"Interface/nis_btnalpha.OZJ", 16, 16, {60, 70, 110}}, chatAlphaButton},
        {{"Logo/New_Character01.OZT", 213, 256, {40, 34, 46}}, cut<newCharacterBox, 0, 0>},
        {{"Logo/New_Character02.OZT", 213, 119, {40, 34, 46}}, cut<newCharacterBox, 0, 256>},
        {{"Logo/New_Character001.OZJ", 20, 19, {200, 150, 70}}, drawn<classArrowPressed, true>},
        {{"Logo/New_Character002.OZJ", 20, 19, {200, 150, 70}}, drawn<classArrowPressed, false>},
        {{"Logo/New_Character_Cancel.OZJ", 72, 21, {120, 46, 40}}, drawn<cancelArt, State::Lit>},
        {{"Logo/New_Character_Ok.OZJ", 72, 21, {46, 96, 60}}, drawn<okArt, State::Lit>},
    };
    return table;
}

} // namespace

Picture demoInterfacePicture(std::string_view path)
{
    for (const InterfaceArt& art : interfaceArt())
    {
        if (path == art.picture.path)
        {
            return art.paint(art.picture);
        }
    }
    return demoHudPicture(path);
}

std::array<int, 3> demoInterfaceColour(std::string_view path, float x, float y)
{
    // Stored and read back once per picture, as the game reads it: a test asks for many texels.
    static std::mutex mutex;
    static std::map<std::string, Image, std::less<>> decoded;
    const std::lock_guard lock(mutex);
    auto found = decoded.find(path);
    if (found == decoded.end())
    {
        const std::vector<std::uint8_t> bytes = storedPicture(path, demoInterfacePicture(path));
        const bool alpha = path.ends_with(".OZT");
        std::optional<Image> image = alpha ? decodeOzt(bytes) : decodeOzj(bytes);
        found = decoded.emplace(std::string(path), image ? std::move(*image) : Image{}).first;
    }
    const Image& image = found->second;
    if (image.width <= 0 || image.height <= 0)
    {
        return {};
    }
    const int px = std::clamp(static_cast<int>(std::floor(x)), 0, image.width - 1);
    const int py = std::clamp(static_cast<int>(std::floor(y)), 0, image.height - 1);
    const std::uint8_t* texel = image.pixels.data() + (static_cast<std::size_t>(py) * image.width + px) * 4;
    return {texel[0], texel[1], texel[2]};
}

void writeDemoInterface(const std::filesystem::path& folder)
{
    writeTable(folder, interfaceArt(), [](const InterfaceArt& art) { return art.paint(art.picture); });
    writeDemoHud(folder);
}

} // namespace zq::demodata

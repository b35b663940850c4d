// The demo interface's shared pieces.
#include "tools/demodata/DemoArt.hpp"

#include <array>

namespace zq::demodata::art
{

// Paints the building blocks of the demo interface into a Picture that the caller supplies, except
// for button, which makes and returns its own. Nothing is kept between calls, so a result depends
// only on the arguments and on what the picture already holds. The pieces are layered from back to
// front: later calls cover earlier ones, so a body has to be painted before its edge or studs.
void panelBody(Picture& p, float x, float y, float w, float h, Rgba body, std::uint32_t seed)
{
    p.verticalGradient(x, y, w, h, shade(body, 1.18f), shade(body, 0.88f));
    p.grain(x, y, w, h, 0.04f, seed);
}

void bronzeEdge(Picture& p, float x, float y, float w, float h)
{
    // Three one-pixel rings, each inset by one and so two smaller in width and height; the edge
    // takes up three pixels on every side.
    p.frame(x, y, w, h, kShadow, 1.0f);
    p.bevel(x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f, kGold, kBronze, 1.0f);
    p.frame(x + 2.0f, y + 2.0f, w - 4.0f, h - 4.0f, kGoldDark, 1.0f);
}

void well(Picture& p, float x, float y, float w, float h, Rgba body)
{
    p.fillRect(x, y, w, h, shade(body, 0.55f));
    // The dark colour comes first here, where a raised edge passes its light one first; that order
    // makes the well look sunken.
    p.bevel(x, y, w, h, shade(body, 0.3f), shade(body, 1.5f), 1.0f);
}

void studs(Picture& p, float x, float y, float w, float h)
{
    for (const auto& [cx, cy] : std::array<std::array<float, 2>, 4>{
             {{x + 4.5f, y + 4.5f}, {x + w - 4.5f, y + 4.5f}, {x + 4.5f, y + h - 4.5f}, {x + w - 4.5f, y + h - 4.5f}}})
    {
        p.ellipse(cx, cy, 2.2f, 2.2f, kGoldDark);
        p.ellipse(cx - 0.4f, cy - 0.4f, 1.5f, 1.5f, kGold);
    }
}

void plate(Picture& p, Rgba body, float radius, std::uint32_t seed)
{
    const auto w = static_cast<float>(p.width());
    const auto h = static_cast<float>(p.height());
    p.roundedRect(0, 0, w, h, radius, kShadow);
    // Each layer leaves one pixel of the last one showing, and the radius shrinks with the inset
    // to keep the corners concentric: 8 gives 8, 7, 6, 5.
    p.roundedRect(1, 1, w - 2, h - 2, radius - 1, kGold);
    p.roundedRect(2, 2, w - 4, h - 4, radius - 2, kGoldDark);
    p.roundedRect(3, 3, w - 6, h - 6, radius - 3, body);
    p.grain(3, 3, w - 6, h - 6, 0.04f, seed);
}

Picture button(int w, int h, Rgba body, State state, std::string_view label, float labelSize)
{
    // The shadow fill survives as a one-pixel outline, since everything below starts at 1.
    Picture p(w, h, kShadow);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    Rgba face = body;
    Rgba ink = kInk;
    switch (state)
    {
    case State::Lit:
        face = shade(body, 1.45f);
        ink = Rgba{255, 250, 220, 255};
        break;
    case State::Pressed:
        face = shade(body, 0.75f);
        break;
    case State::Off:
        face = mix(body, Rgba{70, 70, 70, 255}, 0.7f);
        ink = Rgba{150, 150, 150, 255};
        break;
    case State::Normal:
        break;
    }
    // Only the label moves when pressed; the face stays put and swaps its bevel colours instead.
    const float sink = state == State::Pressed ? 1.0f : 0.0f;
    p.verticalGradient(1.0f, 1.0f, fw - 2.0f, fh - 2.0f, shade(face, 1.3f), shade(face, 0.7f));
    p.fillRect(2.0f, 2.0f, fw - 4.0f, (fh - 4.0f) * 0.45f, Rgba{255, 255, 255, 28});
    if (state == State::Pressed)
    {
        p.bevel(1.0f, 1.0f, fw - 2.0f, fh - 2.0f, kGoldDark, kGold, 1.0f);
    }
    else
    {
        p.bevel(1.0f, 1.0f, fw - 2.0f, fh - 2.0f, state == State::Lit ? Rgba{255, 226, 150, 255} : kGold, kGoldDark,
                1.0f);
    }
    if (!label.empty())
    {
        p.outlinedText(fw / 2.0f + sink, fh / 2.0f + sink, label, labelSize, ink, Rgba{20, 12, 6, 220});
    }
    return p;
}

void arrowLeft(Picture& p, float x, float y, float length, float width, Rgba c)
{
    const std::array<Point, 3> head{{{x, y}, {x + length, y - width / 2.0f}, {x + length, y + width / 2.0f}}};
    p.polygon(head, c);
}

void arrowUp(Picture& p, float x, float y, float length, float width, Rgba c)
{
    // y grows downwards, so the base lies at y + length: tip (10, 20), length 8 and width 6 give
    // (13, 28) and (7, 28).
    const std::array<Point, 3> head{{{x, y}, {x + width / 2.0f, y + length}, {x - width / 2.0f, y + length}}};
    p.polygon(head, c);
}

} // namespace zq::demodata::art

// The party panel, its compact list and the life bars over members' heads.
#include "windows/PartyWindow.hpp"

#include "core/Audio.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/WindowSounds.hpp"
#include "windows/WindowStyle.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace zq
{

namespace
{

constexpr std::uint32_t kInfoColour = 0xffd2e6ff;
constexpr float kPartyRowStep = 35.0f;
constexpr float kCompactStep = 19.0f;

// Tests bits 16 to 23 of the link. The cast to unsigned makes the shift bring in zeros for a
// negative link, and the mask drops the top byte: 0x00010203 gives 1 and counts as found,
// 0x00020203 gives 2 and does not.
bool linkFound(std::int32_t link)
{
    return ((static_cast<std::uint32_t>(link) >> 16) & 0xffu) == 1;
}

} // namespace

PartyWindow::PartyWindow(TextureCache& textures)
    : frame(textures), edgeTexture(textures.get("Interface/Message_box2.jpg", false))
{
}

// Copies field by field because `lifeTenths`, `worldLink` and `marked` arrive through
// `setLifeLevels` and `linkMember`, and assigning the whole struct would overwrite them. Those
// three stay with the row, not the person: after a reordered list they fit the new occupant only
// once both methods have run again.
void PartyWindow::setMembers(std::span<const PartyMember> list)
{
    // The minimum is taken as `size_t`, before narrowing, so a long list cannot wrap the count. An
    // empty list gives 0; the old rows stay in the array, and the loops stop at `memberCount`.
    memberCount = static_cast<std::int32_t>(std::min<std::size_t>(kMaxMembers, list.size()));
    for (std::size_t i = 0; i < static_cast<std::size_t>(memberCount); ++i)
    {
        PartyMember& member = members[i];
        const PartyMember& from = list[i];
        member.name = from.name;
        member.number = from.number;
        member.map = from.map;
        member.x = from.x;
        member.y = from.y;
        member.life = from.life;
        member.maxLife = from.maxLife;
    }
}

void PartyWindow::setLifeLevels(std::span<const std::uint8_t> levels)
{
    for (const std::uint8_t level : levels)
    {
        // The high four bits pick the row and the low four the tenths: 0x2C (44) sets row 2 to
        // min(12, 10) = 10, while 0x50 (80) gives row 5 and is skipped. The bound is the array
        // size, not `memberCount`, so a level may arrive before its member.
        if (level / 16 < kMaxMembers)
        {
            members[level / 16].lifeTenths = std::min(level % 16, 10);
        }
    }
}

void PartyWindow::linkMember(std::int32_t index, std::int32_t link, bool marked)
{
    // Must come before the casts below, which would turn a negative index into a huge one.
    if (index < 0 || index >= kMaxMembers)
    {
        return;
    }
    members[static_cast<std::size_t>(index)].worldLink = link;
    members[static_cast<std::size_t>(index)].marked = marked ? 1 : 0;
}

bool PartyWindow::isLeader(std::string_view heroName) const
{
    // The count is tested first because row 0 keeps its last name after an empty list. Names
    // compare byte for byte, so `heroName` must be in the same Windows-1252 form as the stored
    // names.
    return memberCount > 0 && members[0].name == heroName;
}

// `index` is not checked here; callers pass a row below `memberCount`.
bool PartyWindow::mayKick(int index, std::string_view heroName) const
{
    return isLeader(heroName) || members[static_cast<std::size_t>(index)].name == heroName;
}

// Changes nothing in the panel: a removal or a close is reported through `kick` and
// `closeRequest`. Both are only ever set here, so the caller must reset them between calls.
bool PartyWindow::handleMouse(UiMouse& mouse, std::string_view heroName, KickRequest& kick, bool& closeRequest,
                              Audio& audio) const
{
    if (!open)
    {
        return false;
    }
    const bool result = mouse.withinFloored(450, 0, 190, 433);
    for (int i = 0; i < memberCount; ++i)
    {
        // The same rectangle and the same `mayKick` test as in `prepareOpen`, so the two must
        // change together. Row 2 has its button at y = 55 + 70 = 125. Clearing `clicked` lets one
        // click trigger one button at most.
        if (mouse.clicked && mayKick(i, heroName) && mouse.withinFloored(590, 55 + kPartyRowStep * i, 24, 24))
        {
            mouse.clicked = false;
            audio.play(kClickSound, 1.0f);
            kick.member = i;
            kick.requested = true;
        }
    }
    if (mouse.clicked && mouse.withinFloored(475, 395, 24, 24))
    {
        mouse.clicked = false;
        closeRequest = true;
    }
    return result;
}

bool PartyWindow::overCompactList(const UiMouse& mouse, float viewRight) const
{
    if (open || memberCount <= 0)
    {
        return false;
    }
    // From the top edge's art to the bottom one's, and from the art's left end to the rows' hover edge.
    const float left = viewRight - 50;
    // With three members the bottom is 5 + 57 + 3 = 65, so the area runs from y 2 to 65.
    const float bottom = 5 + kCompactStep * static_cast<float>(memberCount) + 3;
    return mouse.inside(left - 5, 2, 55, bottom - 2);
}

void PartyWindow::prepare(UiCanvas& canvas, const GameData& data, const UiMouse& mouse, std::string_view heroName,
                          float viewRight, const MapName& mapName) const
{
    if (open)
    {
        prepareOpen(canvas, data, mouse, heroName, mapName);
    }
    else
    {
        prepareCompact(canvas, mouse, viewRight);
    }
}

void PartyWindow::prepareOpen(UiCanvas& canvas, const GameData& data, const UiMouse& mouse, std::string_view heroName,
                              const MapName& mapName) const
{
    frame.draw(canvas, 450, 0, false);
    drawWindowTitle(canvas, 450, 0, data.text(190));
    if (memberCount == 0)
    {
        constexpr std::array<float, 7> kHelpRows{50, 65, 80, 100, 115, 130, 145};
        for (std::size_t k = 0; k < kHelpRows.size(); ++k)
        {
            canvas.drawText(470, kHelpRows[k], data.text(191 + static_cast<int>(k)), kHelpColour, 0);
        }
    }
    for (int i = 0; i < memberCount; ++i)
    {
        const PartyMember& member = members[static_cast<std::size_t>(i)];
        const float b = kPartyRowStep * static_cast<float>(i);
        // The stored bytes are converted only for drawing; comparisons use them raw.
        const std::string name = codePageToUtf8(member.name);
        if (i == 0)
        {
            drawBoldText(canvas, 470, b + 52, name, kWhite, 0xff962828);
        }
        else
        {
            drawBoldText(canvas, 470, b + 52, name, 0xffffe6d2, 0);
        }
        // Calling an empty `std::function` throws, so a missing `mapName` leaves the map blank.
        canvas.drawText(490, b + 60, mapName ? mapName(member.map) : std::string(), kInfoColour, 0);
        canvas.drawText(540, b + 60, std::to_string(member.x) + "," + std::to_string(member.y), kInfoColour, 0);
        canvas.fillRect(489, b + 69, 92, 5, 0xff000033);
        // A maximum of 0 would divide by zero; such a row shows just the empty bar. Otherwise life
        // is capped at the maximum, so the fill never passes 90 units: 50 of 200 gives 22.5.
        if (member.maxLife > 0)
        {
            // In 64 bits: life and its maximum use the whole 32-bit range.
            const std::uint64_t shown = std::min(member.life, member.maxLife);
            const double width = 90.0 * static_cast<double>(shown) / static_cast<double>(member.maxLife);
            canvas.fillRect(490, b + 70, static_cast<float>(width), 3, 0xff000fe1);
        }
        canvas.drawText(515, b + 77, "( " + std::to_string(member.life) + " / " + std::to_string(member.maxLife) + " )",
                        kInfoColour, 0);
        if (mayKick(i, heroName))
        {
            drawCloseButton(canvas, frame.close, 590, b + 55, kWhite);
            if (mouse.withinFloored(590, b + 55, 24, 24))
            {
                if (mouse.held)
                {
                    drawCloseButton(canvas, frame.closeHighlighted, 590, b + 55, kWhite);
                }
                canvas.drawText(590, b + 42, data.text(189), kWhite, 0xff000000);
            }
        }
    }
    drawCloseButton(canvas, frame.close, 475, 395, kWhite);
    if (mouse.withinFloored(475, 395, 24, 24))
    {
        drawBoxedText(canvas, 475, 382, data.text(221));
    }
}

// Draw order matters: hover background, life bar, state tint, then the name on top so that no tint
// covers it.
void PartyWindow::prepareCompact(UiCanvas& canvas, const UiMouse& mouse, float viewRight) const
{
    if (memberCount == 0)
    {
        return;
    }
    const float left = viewRight - 50;
    for (int i = 0; i < memberCount; ++i)
    {
        const PartyMember& member = members[static_cast<std::size_t>(i)];
        const float top = 5 + kCompactStep * static_cast<float>(i);
        const bool found = linkFound(member.worldLink);
        if (found)
        {
            // Both edges count here, unlike the buttons.
            const bool hover = mouse.inside(left - 3, top, 53, kCompactStep);
            canvas.fillRect(left - 3, top, 50, kCompactStep, hover ? 0xcc808080 : 0xb31a1a1a);
        }
        canvas.fillRect(left - 2, top + 12, 43, 4, 0xff000a32);
        // Each tenth is a 3-unit block on a 4-unit step, so ten of them span 39 units inside the
        // 43-unit backing.
        for (int j = 0; j < std::min(member.lifeTenths, 10); ++j)
        {
            canvas.fillRect(left + 4 * static_cast<float>(j), top + 13, 3, 2, 0xff000afa);
        }
        // Not found wins over marked: the mark of a member without a found link is not shown.
        if (!found)
        {
            canvas.fillRect(left - 3, top, 50, kCompactStep, 0x8000004d);
        }
        else if (member.marked != 0)
        {
            canvas.fillRect(left - 3, top, 50, kCompactStep, 0x3333ff33);
        }
        canvas.drawText(left, top + 2, codePageToUtf8(member.name), kWhite, 0);
    }
    const float bottom = 5 + kCompactStep * static_cast<float>(memberCount);
    drawImage(canvas, edgeTexture, left - 5, 2, 54, 3, 0, 0, 0.83203125f, 0.625f, kWhite, 1);
    drawImage(canvas, edgeTexture, left - 5, bottom, 54, 3, 0, 0, 0.83203125f, 0.625f, kWhite, 1);
    const float height = kCompactStep * static_cast<float>(memberCount);
    canvas.fillRect(left - 4, 5, 1, height, 0x806197b8);
    canvas.fillRect(left + 47, 5, 1, height, 0x806197b8);
}

// Rounds in screen pixels and converts back, so the scales must not be zero. With a scale of 1.6,
// x = 100.3 becomes 160.48, then 160, then 100, and the bar starts at 81. The shift of 19 is half
// the 38-unit inner bar, which centres it on the point.
UiRect PartyWindow::hpBarRect(const UiCanvas& canvas, float x, float y)
{
    return {std::round(x * canvas.scaleX) / canvas.scaleX - 19, std::round(y * canvas.scaleY) / canvas.scaleY, 43, 6};
}

void PartyWindow::drawHpBar(UiCanvas& canvas, const Texture* texture, float x, float y, std::int32_t tenths,
                            const UiMouse& mouse)
{
    const UiRect bar = hpBarRect(canvas, x, y);
    const float left = bar.x;
    const float top = bar.y;
    if (mouse.withinFloored(left, top - 2, 38, 8))
    {
        canvas.drawText(left, top - 6, "HP : " + std::to_string(tenths * 10) + "%", kWhite, 0);
    }
    // The shadow goes first, one unit right and down, which is why `hpBarRect` reports 43 by 6 for
    // a 42 by 5 bar.
    canvas.fillRect(left + 1, top + 1, 42, 5, 0x80000000);
    drawImage(canvas, texture, left, top, 42, 5, 0, 0, 0, 0, 0xff000033, 2);
    drawImage(canvas, texture, left + 2, top + 2, 38, 1, 0, 0, 0, 0, 0xff000a32, 2);
    // The tenth block ends at 2 + 36 + 3 = 41 units, still inside the 42-unit frame; zero or
    // negative tenths draw none.
    for (int j = 0; j < std::min(tenths, 10); ++j)
    {
        drawImage(canvas, texture, left + 2 + 4 * static_cast<float>(j), top + 2, 3, 2, 0, 0, 0, 0, 0xff000afa, 2);
    }
}

} // namespace zq

// The skill list's session events, the skill bar at the bottom of the screen with its open row of icons,
// the digit hot keys and their Ctrl bindings, the skill tooltip, and saving the option block.
#include "scenes/world/WorldSceneSkillBar.hpp"

#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "data/SkillNumbers.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "scenes/SceneSounds.hpp"
#include "scenes/world/SkillTooltip.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneAttack.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"

#include <array>
#include <optional>
#include <span>
#include <utility>

namespace zq
{

namespace
{

// The bar button, in interface units (right and bottom edges excluded).
constexpr float kButtonLeft = 304.0f;
constexpr float kButtonTop = 444.0f;
constexpr float kButtonRight = 336.0f;
constexpr float kButtonBottom = 480.0f;
// The open row of icons above the bar.
constexpr float kRowTop = 370.0f;
constexpr float kRowBottom = 412.0f;
constexpr float kSkillCell = 32.0f;
constexpr float kIconHeight = 36.0f;
// The icon atlas: eight icons a row, each 32 x 35 in cells of 32 x 36.
constexpr int kAtlasColumns = 8;
constexpr float kAtlasCellHeight = 36.0f;
constexpr float kAtlasIconHeight = 35.0f;
constexpr float kDigitWidth = 9.0f;
constexpr float kDigitHeight = 10.0f;

constexpr std::uint32_t kCurrentColour = 0xFFCCE6FF;
constexpr std::uint32_t kOtherColour = 0xFFCCB399;
constexpr std::uint32_t kTintColour = 0xFF8080FF;

// The HUD bar's pictures end with its digit strip, which the hot-key digits share.
constexpr std::size_t kHudDigitStrip = HudBar::kTextureCount - 1;

bool inRect(const UiMouse& mouse, float left, float top, float right, float bottom)
{
    return mouse.x >= left && mouse.x < right && mouse.y >= top && mouse.y < bottom;
}

float rowLeft(int count)
{
    return 320.0f - static_cast<float>(count) * 16.0f;
}

} // namespace

// Kinds 33 and 34, the skill uses the server announces, belong to the skill events' part of this handler.
void WorldScene::handleSkillEvent(const SessionEvent& event)
{
    if (event.kind == SessionEventKind::SkillList)
    {
        skillList.apply(SkillListUpdate{event.skillListMode, event.skills});
    }
    else if (event.kind == SessionEventKind::SkillBar)
    {
        // Back in the world after a reconnect: the player's keys, the quick-use items and the chat view stand
        // over the server's old copy, and go to the server as the menu's logout would send them.
        if (std::exchange(skillBar->resendOptionBlock, false))
        {
            saveSkillBar();
            return;
        }
        const std::array<std::uint8_t, SkillList::kOptionBlockBytes>& bytes = event.skillBar.bytes;
        inventory.setHotkeyItems(std::span<const std::uint8_t, 3>(bytes.data() + 11, 3));
        skillList.setOptionBlock(bytes);
        chatWindow.log.setViewByte(bytes[14]);
        skillBar->serverOptionBlock = bytes;
    }
    else if (event.kind == SessionEventKind::SkillCast || event.kind == SessionEventKind::AreaSkillCast)
    {
        handleSkillUse(event);
    }
}

bool WorldScene::skillBarInput(UiMouse& mouse, const Input& input)
{
    const int n = skillList.count();
    // A hidden bar leaves the mouse to the world; the digit keys still choose the skill.
    if (n == 0 || hudHidden())
    {
        skillHotkeys(input);
        return false;
    }
    bool overBar = false;
    if (inRect(mouse, kButtonLeft, kButtonTop, kButtonRight, kButtonBottom))
    {
        overBar = true;
        if (mouse.clicked)
        {
            mouse.clicked = false;
            skillBar->open = !skillBar->open;
            services.audio.play(kClickSound, 1.0f);
        }
    }
    if (skillBar->open)
    {
        const std::vector<int> used = skillList.usedSlots();
        const float x0 = rowLeft(n);
        for (std::size_t i = 0; i < used.size(); ++i)
        {
            const float x = x0 + kSkillCell * static_cast<float>(i);
            if (!inRect(mouse, x, kRowTop, x + kSkillCell, kRowBottom))
            {
                continue;
            }
            overBar = true;
            if (mouse.clicked)
            {
                mouse.clicked = false;
                skillList.select(used[i]);
                skillBar->open = false;
                services.audio.play(kClickSound, 1.0f);
            }
            for (int key = 0; key < SkillList::kHotkeyCount; ++key)
            {
                const int digit = keys::digit(key);
                if ((ctrlHeld && input.held[static_cast<std::size_t>(digit)]) || input.pressedWith(digit, Input::kCtrl))
                {
                    skillList.assignHotkey(used[i], key);
                }
            }
        }
    }
    skillHotkeys(input);
    return overBar;
}

void WorldScene::skillHotkeys(const Input& input)
{
    // A digit typed into a text field is text.
    if (keyboardTyping() || chatLineHadKeys)
    {
        return;
    }
    for (int key = 0; key < SkillList::kHotkeyCount; ++key)
    {
        // Alt with a digit fires a chat macro instead, also when Alt was let go within the frame.
        const int digit = keys::digit(key);
        if (!input.pressed[static_cast<std::size_t>(digit)] || input.altHeld() || input.pressedWith(digit, Input::kAlt))
        {
            continue;
        }
        skillList.selectByHotkey(key);
        const int skill = skillList.currentSkill();
        if (autoAttackEnabled() && (skill == SkillTeleport || skill == SkillTeleportAlly))
        {
            characterSelected = false;
            heroAttack->mode = 0;
        }
    }
}

void WorldScene::prepareSkillBar(const UiMouse& mouse)
{
    const int n = skillList.count();
    if (n == 0)
    {
        return;
    }
    UiCanvas& canvas = services.uiCanvas;
    const Texture* digits = hudBar.textures[kHudDigitStrip];
    const bool riding = heroLook.helperType == 418 || heroLook.helperType == 419;
    const auto drawIcon = [&](int skill, float x, float y, std::uint32_t colour, int key)
    {
        if (skill == SkillRidingSpear && !riding)
        {
            colour = kTintColour;
        }
        UiRect source{static_cast<float>((skill - 1) % kAtlasColumns) * kSkillCell,
                      static_cast<float>((skill - 1) / kAtlasColumns) * kAtlasCellHeight, kSkillCell, kAtlasIconHeight};
        canvas.drawImage(skillBarTexture, x, y, kSkillCell, kIconHeight, colour, source, 0);
        if (key >= 0)
        {
            // The digit strip centres a number on x; a single digit starts 4 units inside the icon.
            drawDigits(canvas, digits, x + 4.0f + kDigitWidth / 2.0f, y + 26.0f, key, kDigitWidth, kDigitHeight,
                       colour);
        }
    };

    const int current = skillList.currentSkill();
    if (current != 0)
    {
        drawIcon(current, kButtonLeft, kButtonTop, kCurrentColour, skillList.hotkeyOfSlot(skillList.selectedSlot));
    }

    struct Tooltip
    {
        int skill = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    std::optional<Tooltip> tooltip;
    if (current != 0 && inRect(mouse, kButtonLeft, kButtonTop, kButtonRight, kButtonBottom))
    {
        tooltip = Tooltip{current, 320.0f, kButtonTop};
    }
    if (skillBar->open)
    {
        const std::vector<int> used = skillList.usedSlots();
        const float x0 = rowLeft(n);
        for (std::size_t i = 0; i < used.size(); ++i)
        {
            const int slot = used[i];
            const float x = x0 + kSkillCell * static_cast<float>(i);
            drawIcon(skillList.skillAt(slot), x, kRowTop,
                     slot == skillList.selectedSlot ? kCurrentColour : kOtherColour, skillList.hotkeyOfSlot(slot));
            if (inRect(mouse, x, kRowTop, x + kSkillCell, kRowBottom))
            {
                tooltip = Tooltip{skillList.skillAt(slot), x + kSkillCell / 2.0f, kRowTop};
            }
        }
    }
    if (tooltip && hero)
    {
        drawSkillTooltip(canvas, services.gameData, tooltip->skill, heroBodyKind(), &services.session.heroStats(),
                         tooltip->x, tooltip->y);
    }
}

std::int32_t WorldScene::currentSkill() const
{
    return skillList.currentSkill();
}

// The block counts as the server's only once the server sent it, so the byte goes in without that mark.
void WorldScene::storeOptionByte(std::uint8_t byte)
{
    skillList.optionBlock[SkillList::kOptionBitsByte] = byte;
}

std::array<std::uint8_t, SkillList::kOptionBlockBytes> WorldScene::optionBlockToSave() const
{
    std::array<std::uint8_t, SkillList::kOptionBlockBytes> block = skillList.optionBlock;
    const std::array<std::uint8_t, 3> quickUse = inventory.hotkeyBytes();
    std::copy(quickUse.begin(), quickUse.end(), block.begin() + 11);
    block[14] = chatWindow.log.viewByte();
    return block;
}

void WorldScene::saveSkillBar()
{
    if (!skillList.optionsReceived)
    {
        return;
    }
    const std::array<std::uint8_t, SkillList::kOptionBlockBytes> block = optionBlockToSave();
    services.session.saveSkillBar(block);
    skillBar->serverOptionBlock = block;
}

void WorldScene::markReentryOptionBlock()
{
    if (skillBar->resendOptionBlock)
    {
        skillBar->reentryBlockTicks = kReentryBlockTicks;
    }
}

void WorldScene::keepOptionBlockOverLoss()
{
    skillBar->resendOptionBlock = skillBar->resendOptionBlock || skillList.optionsReceived;
    skillBar->reentryBlockTicks = 0;
}

void WorldScene::tickReentryBlock()
{
    if (skillBar->reentryBlockTicks > 0 && --skillBar->reentryBlockTicks == 0)
    {
        skillBar->resendOptionBlock = false;
    }
}

bool WorldScene::skillBarRowShown() const
{
    return skillBar->open && !hudHidden() && skillList.count() > 0;
}

void WorldScene::closeSkillBarRow()
{
    skillBar->open = false;
}

void WorldScene::finishGame()
{
    // Only a connection that is back in the world takes the save: a reconnect's new one is not yet.
    if (services.session.reconnect().running() || !skillList.optionsReceived ||
        skillBar->serverOptionBlock == optionBlockToSave())
    {
        return;
    }
    saveSkillBar();
}

} // namespace zq

// How the world scene shows the social state: the guild tag, mark and speaker test of the chat balloons, the
// guild marks over the heads, the life bars over the party members and the social windows' drawing.
#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "data/TextIds.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneSocial.hpp"
#include "scenes/world/WorldSceneTradeWindow.hpp"

namespace zq
{

namespace
{

constexpr std::size_t kMarkBone = 26;
/// Worn as the armour part, this item stands tall around the head: the mark sits lower on it.
constexpr int kTallArmourType = 276;
constexpr std::uint8_t kTransparentMark = 1;
constexpr std::uint16_t kHighlightState = 0x0008;
constexpr std::int32_t kLinkFound = 1 << 16;
/// A guild mark beside a balloon: left of the balloon's corner, 16 units square.
constexpr UiRect kBalloonMark{-21.0f, 0.0f, 16.0f, 16.0f};

bool validSlot(int slot)
{
    return slot >= 0 && slot < GuildRegistry::kSlotCount;
}

} // namespace

void WorldScene::setUpSocial()
{
    balloons.guildTagOf = [this](std::uint16_t id) { return guildTagOf(id); };
    balloons.drawMark = [this](UiCanvas& canvas, std::uint16_t id, float x, float y)
    { drawBalloonGuildMark(canvas, id, x, y); };
    balloons.markArea = [this](std::uint16_t id) -> std::optional<UiRect>
    {
        if (socialFlows->guildMarks.get(guildRegistry, guildRegistry.slotOfCharacter(id), kTransparentMark) == nullptr)
        {
            return std::nullopt;
        }
        return kBalloonMark;
    };
    balloons.mayShow = [this](std::uint16_t id) { return socialFlagOf(id); };
    // Only a player's balloon (in a monster's shape too) names someone a whisper reaches.
    balloons.whisperable = [this](std::uint16_t id)
    {
        const WorldCharacter* speaker = characters.find(id);
        return speaker != nullptr && (speaker->kind == CharacterPlayer || speaker->kind == CharacterTransformed);
    };
    // Balloons and names stay in the view the side windows leave, not under them.
    balloons.viewRight = [this] { return viewWidth(); };
    noticeBoard.textWidth = [this](std::string_view text) { return boldTextWidthUi(text); };
}

std::optional<ChatBalloons::GuildTag> WorldScene::guildTagOf(std::uint16_t id) const
{
    const int slot = guildRegistry.slotOfCharacter(id);
    if (slot == -1)
    {
        return std::nullopt;
    }
    const std::string name = validSlot(slot) ? guildRegistry.slot(slot).displayName : std::string();
    return ChatBalloons::GuildTag{"[" + name + "] ", guildRegistry.relationOf(id)};
}

void WorldScene::drawBalloonGuildMark(UiCanvas& canvas, std::uint16_t id, float x, float y)
{
    const Texture* mark =
        socialFlows->guildMarks.get(guildRegistry, guildRegistry.slotOfCharacter(id), kTransparentMark);
    if (mark != nullptr)
    {
        UiRect whole;
        canvas.drawImage(mark, x + kBalloonMark.x, y + kBalloonMark.y, kBalloonMark.width, kBalloonMark.height,
                         0xffffffffu, whole, 1);
    }
}

bool WorldScene::socialFlagOf(std::uint16_t id) const
{
    if (id == services.session.objectIndex())
    {
        return hero != nullptr;
    }
    const WorldCharacter* other = characters.find(id);
    return other != nullptr && other->visible;
}

void WorldScene::prepareGuildMarks()
{
    if (hero)
    {
        prepareGuildMark(services.session.objectIndex(), *hero, hero->alpha);
    }
    for (const std::unique_ptr<WorldCharacter>& other : characters.characters)
    {
        if (other->body && other->visible && other->kind == CharacterPlayer)
        {
            prepareGuildMark(other->id, *other->body, other->alpha);
        }
    }
}

void WorldScene::prepareGuildMark(std::uint16_t id, const Hero& body, float alpha)
{
    const int slot = guildRegistry.slotOfCharacter(id);
    // The pose this frame drew (it stays after the draw), else the last tick's.
    const std::vector<Matrix3x4>& pose = !body.drawPose().empty() ? body.drawPose() : body.tickPose();
    if (slot == -1 || alpha == 0.0f || pose.size() <= kMarkBone)
    {
        return;
    }
    const Texture* mark = socialFlows->guildMarks.get(guildRegistry, slot, kTransparentMark);
    if (mark == nullptr)
    {
        return;
    }
    const std::array<Vec3, 4> corners = guildMarkCorners(pose[kMarkBone], body.angles, body.mountedPosition(),
                                                         body.equipment.armor.type == kTallArmourType);
    constexpr std::array<std::array<float, 2>, 4> kUv{{{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}}};
    SpriteQuad quad;
    quad.texture = mark;
    quad.blend = 3;
    quad.samplerKind = 1;
    quad.alphaTest = true;
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        quad.vertices[i] = SpriteVertex{corners[i].x, corners[i].y, corners[i].z, kUv[i][0], kUv[i][1], 0xffffffffu};
    }
    services.effects.add(quad);
}

void WorldScene::preparePartyHpBars(const RenderView& view, float alpha, const UiMouse& mouse)
{
    // The balloons drawn after the bars keep off them: a name or a line of a member standing beside another sat on
    // the other's bar.
    balloons.keepAbove.clear();
    const int count = std::min(partyWindow.memberCount, PartyWindow::kMaxMembers);
    if (count <= 0)
    {
        return;
    }
    const std::uint16_t own = services.session.objectIndex();

    // 1. Link each member to the character that stands for it in view.
    for (int i = 0; i < count; ++i)
    {
        const PartyMember& member = partyWindow.members[static_cast<std::size_t>(i)];
        std::optional<std::uint16_t> link;
        if (member.name != character.name)
        {
            if (const std::optional<NameMatch> match = characters.findByName(member.name))
            {
                const WorldCharacter* other = characters.find(match->id);
                if (other != nullptr && other->visible && other->dying == 0)
                {
                    link = match->id;
                }
            }
        }
        else if (heroDeathState == 0 && heroFade > 0.0f)
        {
            link = own;
        }
        bool highlight = false;
        if (link)
        {
            const auto state = stateEffects.find(*link);
            highlight = state != stateEffects.end() && (state->second & kHighlightState) != 0;
        }
        partyWindow.linkMember(i, link ? kLinkFound | *link : 0, highlight);
    }

    // 2. A bar over each linked member's head.
    UiCanvas& canvas = services.uiCanvas;
    const Matrix4x4 m = multiply(view.projection, view.view);
    canvas.clip = true;
    for (int i = 0; i < count; ++i)
    {
        const PartyMember& member = partyWindow.members[static_cast<std::size_t>(i)];
        if ((member.worldLink & kLinkFound) == 0)
        {
            continue;
        }
        const auto id = static_cast<std::uint16_t>(member.worldLink & 0xffff);
        std::optional<Vec3> point = headPoint(id, alpha);
        if (!point)
        {
            continue;
        }
        point->z += 100.0f;
        const std::optional<Vec2> at = interfacePoint(*point, m, view);
        if (!at)
        {
            continue;
        }
        PartyWindow::drawHpBar(canvas, &services.textureCache.white(), at->x, at->y, member.lifeTenths, mouse);
        balloons.keepAbove.push_back(PartyWindow::hpBarRect(canvas, at->x, at->y));
    }
    canvas.clip = false;
}

void WorldScene::prepareSocialWindows(const UiMouse& mouse, const FrameInfo& /*frame*/)
{
    UiCanvas& canvas = services.uiCanvas;
    const GameData& data = services.gameData;
    guildWindow.prepare(canvas, data, mouse, guildRegistry, socialFlows->guildMarks,
                        guildRegistry.slotOfCharacter(services.session.objectIndex()), character.name, sceneTime);
    // The compact list stands at the right edge of the 3D view: every side window that narrows the view counts,
    // or the list lies on the headers of the quest dialog, the character window and the NPC windows.
    partyWindow.prepare(canvas, data, mouse, character.name, viewWidth(),
                        [this](std::int32_t map) { return mapNameOf(map); });
}

void WorldScene::prepareTradeWindow(const UiMouse& mouse, const FrameInfo& frame)
{
    const auto timeMs = static_cast<float>((sceneTime + static_cast<double>(frame.alpha * frame.step)) * 1000.0);
    tradeWindow->window.prepare(services.uiCanvas, mouse, guildRegistry, socialFlows->guildMarks, character.name,
                                inventory.money, inventory, timeMs);
}

void WorldScene::prepareTradeItems(const UiMouse& mouse, float clockMs)
{
    tradeWindow->window.prepareItems(services.modelRenderer, services.bodyRenderer, inventory, mouse, clockMs);
}

void WorldScene::prepareTradeOverlay(const UiMouse& mouse, float clockMs)
{
    tradeWindow->window.prepareOverlay(services.uiCanvas, mouse, inventory, clockMs);
}

void WorldScene::prepareSocialBoxes(const UiMouse& mouse)
{
    socialFlows->boxes.prepare(services.uiCanvas, mouse, sceneTime);
}

std::string WorldScene::mapNameOf(std::int32_t map) const
{
    return mapName(services.gameData, map);
}

} // namespace zq

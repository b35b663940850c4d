// The character scene's camera and picking, its prepare (platform, bodies, selection rings, particles, labels,
// the creation dialog and its preview, panels, frame art, boxes, cursor) and render.
#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "core/Text.hpp"
#include "core/Window.hpp"
#include "data/GameData.hpp"
#include "data/TextIds.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "scenes/SceneHelpers.hpp"
#include "scenes/SceneInterface.hpp"
#include "scenes/SilentServer.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "ui/UiMouse.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace zq
{

namespace
{

// Builds the character scene's frame in two stages. prepare refills the model renderer, the
// effects and the interface canvas and uploads them; render then draws what was queued, so it must
// follow prepare with the same FrameInfo, from which both rebuild one camera through cameraView.
// Layer numbers tie the stages together: the creation preview's model is queued in layer 1 and
// drawn between the canvas's two layers. The free functions at the top do the geometry, turning a
// mouse position into a ray against the slots' boxes and a world point into interface units.
constexpr float kNear = 20.0f;
constexpr float kFar = 2800.0f;
constexpr float kPreviewFieldOfView = 0.174533f; // 10 degrees
// Scales only the z row of the preview's projection, so its depths shrink to a thousandth: a depth
// of 0.5 becomes 0.0005, close to zero whatever the main scene left there.
constexpr float kPreviewDepthScale = 0.001f;
// The preview looks along +y from 800 units away, well between kNear and kFar. At 10 degrees the
// view spans about 140 units of height there (2 * 800 * tan 5), so heights from about 9 to 149
// around z = 79 are in frame.
constexpr Vec3 kPreviewEye{-8.0f, -800.0f, 79.0f};
constexpr Vec3 kPreviewAngles{-90.0f, 0.0f, 0.0f};
constexpr float kLabelHeight = 190.0f;
constexpr std::uint32_t kLabelShade = 0x80000000;
constexpr std::uint32_t kRingOuter = 0xff000000;
constexpr float kRingInner = 35.0f;
constexpr float kRingOuterRadius = 55.0f;
constexpr float kRingHeight = 150.0f;
// prepareRings steps 30 degrees per quad, so 12 quads close the circle; a different count needs a
// different step.
constexpr int kRingQuads = 12;
constexpr float kParallel = 1e-6f;

// Indices into interfaceTextures, the array that PanelTexture in the panels' code indexes too: 0
// to 3 are the frame pieces, 4 to 9 the panels, 10 and 11 the cursors. The two enums must stay
// disjoint.
enum InterfaceTexture : std::size_t
{
    kFrame1 = 0,
    kCursor = 10,
    kCursorPushed = 11,
};

// One piece of the frame for the right half of the 640 by 480 interface, with the place of its
// mirrored twin on the left. mirrorX is 640 - x - width, so the piece at 320 with width 256 has
// its twin at 64.
struct FramePiece
{
    float x;
    float y;
    float mirrorX;
    float mirrorY;
    float width;
    float height;
};

constexpr std::array<FramePiece, 4> kFramePieces{{
    {320.0f, 0.0f, 64.0f, 0.0f, 256.0f, 86.0f},
    {576.0f, 0.0f, 0.0f, 0.0f, 64.0f, 256.0f},
    {576.0f, 256.0f, 0.0f, 256.0f, 64.0f, 224.0f},
    {320.0f, 448.0f, 64.0f, 448.0f, 256.0f, 32.0f},
}};

using scenes::axisRotation;
using scenes::radians;

// The first three entries of a view matrix row. For rows 0, 1 and 2 they are the camera's right,
// up and backward axes in world space, which is how pickSlotAt uses them.
Vec3 row(const Matrix4x4& m, int r)
{
    return {m.at(r, 0), m.at(r, 1), m.at(r, 2)};
}

// The entry distance of a ray into an axis-aligned box, clamped at 0; none when it misses.
std::optional<float> slabEntry(Vec3 origin, Vec3 direction, Vec3 low, Vec3 high)
{
    // Starting at 0 rather than at minus infinity gives 0 for an origin inside the box and makes a
    // box behind the origin miss, since leave then goes negative.
    float enter = 0.0f;
    float leave = std::numeric_limits<float>::infinity();
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {low.x, low.y, low.z};
    const float hi[3] = {high.x, high.y, high.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        // A ray parallel to this pair of planes never crosses them, and dividing by its component
        // would blow up. It misses if the origin lies outside the pair; otherwise the other axes
        // decide.
        if (std::abs(d[axis]) < kParallel)
        {
            if (o[axis] < lo[axis] || o[axis] > hi[axis])
            {
                return std::nullopt;
            }
            continue;
        }
        const float t1 = (lo[axis] - o[axis]) / d[axis];
        const float t2 = (hi[axis] - o[axis]) / d[axis];
        // min and max sort the two crossings, as a negative direction meets the high plane first.
        // From 0 with direction 1, a slab from 10 to 30 narrows the interval to 10..30; with
        // direction -1 the crossings are -10 and -30, and leave ends below enter.
        enter = std::max(enter, std::min(t1, t2));
        leave = std::min(leave, std::max(t1, t2));
    }
    if (enter > leave)
    {
        return std::nullopt;
    }
    return enter;
}

// Where a world point lands in interface units, none behind the camera.
std::optional<Vec2> projectToInterface(Vec3 point, const RenderView& view, float scaleX, float scaleY)
{
    const Matrix4x4 m = multiply(view.projection, view.view);
    float clip[4] = {};
    for (int r = 0; r < 4; ++r)
    {
        clip[r] = m.at(r, 0) * point.x + m.at(r, 1) * point.y + m.at(r, 2) * point.z + m.at(r, 3);
    }
    // Dividing by a w of zero or less would mirror points from behind the camera onto the screen,
    // so they are rejected before the divide.
    if (clip[3] <= 0.0f)
    {
        return std::nullopt;
    }
    const float px =
        static_cast<float>(view.viewportX) + (clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(view.viewportWidth);
    // Clip space has y upwards and the interface has it downwards, hence the subtraction: y/w = 1
    // lands on the viewport's top edge and -1 on its bottom edge.
    const float py = static_cast<float>(view.viewportY) +
                     (0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(view.viewportHeight);
    return Vec2{px / scaleX, py / scaleY};
}

} // namespace

// Moves the eye to the origin, then turns about z, then about x. angles.y is not used, so a roll
// given there has no effect.
Matrix4x4 sceneViewMatrix(Vec3 angles, Vec3 eye)
{
    return multiply(multiply(axisRotation({1, 0, 0}, angles.x), axisRotation({0, 0, 1}, angles.z)),
                    translationMatrix(-eye));
}

// Casts a ray through a pixel and returns the index of the nearest body box it enters, or -1. px
// and py count from the viewport's corner, not the window's, and fieldOfViewDegrees must be the
// one behind view.projection, or the ray drifts from the picture towards the edges.
int pickSlotAt(const std::array<std::optional<Vec3>, 5>& bodies, float px, float py, const RenderView& view,
               float fieldOfViewDegrees)
{
    const auto width = static_cast<float>(view.viewportWidth);
    const auto height = static_cast<float>(view.viewportHeight);
    if (width < 1.0f || height < 1.0f || px < 0.0f || py < 0.0f || px >= width || py >= height)
    {
        return -1;
    }
    const float t = std::tan(radians(fieldOfViewDegrees) / 2.0f);
    // Turns the pixel into an offset on a plane one unit in front of the camera. The centre of a
    // 640 by 480 view, (320, 240), gives 0 and 0; the left edge gives -t * 4/3.
    const float nx = (px / width * 2.0f - 1.0f) * t * (width / height);
    const float ny = (1.0f - py / height * 2.0f) * t;
    const Vec3 right = row(view.view, 0);
    const Vec3 up = row(view.view, 1);
    const Vec3 back = row(view.view, 2);
    // The direction is left unnormalised. All boxes are tested with the same ray, so their entry
    // distances still compare correctly.
    const Vec3 direction = nx * right + ny * up - back;
    const Vec3 shift{view.view.at(0, 3), view.view.at(1, 3), view.view.at(2, 3)};
    // The matrix's last column is the eye moved and turned into view space with its sign reversed;
    // multiplying by the axes again and negating gives the eye's world position back.
    const Vec3 eye = -(shift.x * right + shift.y * up + shift.z * back);

    int best = -1;
    float bestEntry = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < bodies.size(); ++i)
    {
        if (!bodies[i])
        {
            continue;
        }
        const Vec3 b = *bodies[i];
        // The box stands on the body's position, 100 units wide and 120 high, and is off centre by
        // 10 units in x and y.
        const std::optional<float> entry =
            slabEntry(eye, direction, {b.x - 60.0f, b.y - 60.0f, b.z}, {b.x + 40.0f, b.y + 40.0f, b.z + 120.0f});
        // The strict comparison lets the lower slot win when two boxes are entered at the same
        // distance, as when the eye is inside both and each gives 0.
        if (entry && *entry < bestEntry)
        {
            bestEntry = *entry;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Picks the colour of the first matching test, so the order is a priority: 0x21 carries both 0x01
// and 0x20 and gets the 0x01 colour. The 0x01 bit also makes enterSelected refuse entry, and
// either bit of 0x12 makes handleSelectionInput refuse deletion.
std::uint32_t CharacterScene::nameColour(std::uint8_t controlCode)
{
    if ((controlCode & 0x01) != 0)
    {
        return 0xff00dcff;
    }
    if ((controlCode & 0x12) != 0)
    {
        return 0xffe6e600;
    }
    if ((controlCode & 0x20) != 0)
    {
        return 0xff5050ff;
    }
    if ((controlCode & 0x08) != 0)
    {
        return 0xffff8c46;
    }
    return 0xffffc8b4;
}

// >>camera

RenderView CharacterScene::cameraView(const FrameInfo& frame) const
{
    const float sx = services.uiCanvas.scaleX;
    RenderView view;
    view.viewportX = static_cast<std::int32_t>(std::lround(0.0f * sx));
    view.viewportY = 0;
    view.viewportWidth =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(640.0f * sx)) - view.viewportX);
    view.viewportHeight = std::max<std::int32_t>(1, static_cast<std::int32_t>(frame.height));
    view.view = sceneViewMatrix(camera.angles(frame.alpha), camera.eyePosition(frame.alpha));
    const float aspect = static_cast<float>(view.viewportWidth) / static_cast<float>(view.viewportHeight);
    view.projection = perspective(radians(SceneCamera::fieldOfView()), aspect, kNear, kFar);
    return view;
}

// Undoes the interface scale and the viewport's offset, which is the form pickSlotAt expects.
// Empty slots stay empty in the array, so the index returned is the slot number. view must come
// from cameraView, whose field of view is repeated here.
int CharacterScene::pickSlot(const UiMouse& mouse, const RenderView& view) const
{
    std::array<std::optional<Vec3>, kSlotCount> bodies;
    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        if (slots[i])
        {
            bodies[i] = slots[i]->body->position;
        }
    }
    const UiCanvas& canvas = services.uiCanvas;
    const float px = mouse.x * canvas.scaleX - static_cast<float>(view.viewportX);
    const float py = mouse.y * canvas.scaleY - static_cast<float>(view.viewportY);
    return pickSlotAt(bodies, px, py, view, SceneCamera::fieldOfView());
}

RenderView CharacterScene::previewCamera(float dialogY) const
{
    const UiCanvas& canvas = services.uiCanvas;
    const UiRect r = NewCharacterBox::previewRect(dialogY);
    RenderView view;
    view.viewportX = static_cast<std::int32_t>(r.x * canvas.scaleX);
    // The right edge is scaled and truncated first and the left edge subtracted, so the viewport
    // ends on the pixel where the scaled rectangle ends. With x 10.5, width 20 and scale 1.5 the
    // edges are 15 and 45, so the width is 30.
    view.viewportWidth =
        std::max<std::int32_t>(1, static_cast<std::int32_t>((r.x + r.width) * canvas.scaleX) - view.viewportX);
    view.viewportY = static_cast<std::int32_t>(r.y * canvas.scaleY);
    view.viewportHeight =
        std::max<std::int32_t>(1, static_cast<std::int32_t>((r.y + r.height) * canvas.scaleY) - view.viewportY);
    view.view = sceneViewMatrix(kPreviewAngles, kPreviewEye);
    Matrix4x4 depth;
    depth.at(2, 2) = kPreviewDepthScale;
    const float aspect = static_cast<float>(view.viewportWidth) / static_cast<float>(view.viewportHeight);
    view.projection = multiply(depth, perspective(kPreviewFieldOfView, aspect, kNear, kFar));
    return view;
}

// >>prepare

void CharacterScene::prepare(const FrameInfo& frame)
{
    services.modelRenderer.beginFrame();
    services.effects.clear();
    UiCanvas& canvas = services.uiCanvas;
    canvas.beginFrame(static_cast<std::int32_t>(frame.width), static_cast<std::int32_t>(frame.height));
    // elapsed plus the part of the step already shown, so pulses and ring turns run smoothly
    // between steps.
    const double t = static_cast<double>(frame.alpha) * static_cast<double>(frame.step) + elapsed;
    const auto timeMs = static_cast<float>(t * 1000.0);
    const RenderView view = cameraView(frame);
    UiMouse mouse = UiMouse::fromFrame(frame, canvas.scaleX, canvas.scaleY);
    // Drawing gets the mouse for highlights alone; the clicks are cleared so that a widget's draw
    // cannot see one.
    mouse.clicked = false;
    mouse.doubleClicked = false;
    // What takes no click (under a box, the menu or the options window, or while a way back or the quit waits) is
    // drawn as if the mouse were elsewhere: it lights up under none.
    UiMouse under = mouse;
    if (!selectionTakesInput())
    {
        under.x = -1.0f;
        under.y = -1.0f;
    }
    // Cleared each frame and set again by drawPreview once it has queued a model; otherwise render
    // would repeat a preview that is gone.
    previewActive = false;

    if (listReceived)
    {
        prepareBodies(frame, timeMs, view);
        prepareRings(timeMs);
        // The share of the current 40 ms particle tick that has passed. With 0.01 s in the
        // accumulator and half of a 0.02 s step on top, that is 0.02 / 0.04 = 0.5. The clamp holds
        // the particles at the tick's end if the sum runs past it.
        const double factor = (static_cast<double>(tickAccumulator) / static_cast<double>(kUnitsPerSecond) +
                               static_cast<double>(frame.alpha) * static_cast<double>(frame.step)) /
                              0.04;
        particles.draw(particleTextures, static_cast<float>(std::clamp(factor, 0.0, 1.0)), sprites);
        // The bodies and the particles have both put their sprites in by now. They are turned into
        // quads for this view, and the list is emptied so that the next frame does not draw them
        // again.
        addSpriteBillboards(services.effects, sprites, view);
        sprites.clear();
        if (createSlot == -1)
        {
            prepareLabels(view);
        }
        if (anyBlocked)
        {
            const GameData& data = services.gameData;
            for (const auto& [id, y] : {std::pair{436, 330.0f}, std::pair{437, 348.0f}})
            {
                const std::string& line = data.text(id);
                canvas.drawText(320.0f - canvas.textWidth(line) / 2.0f, y, line, 0xff000000, 0x80ffff00);
            }
        }
        if (panelPhase == kDialogIn || panelPhase == kDialogOut)
        {
            // The dialog's top between the last two steps. While it is above the screen's upper
            // edge (negative, on the way from or to -402) neither the dialog nor its preview is
            // drawn.
            const float dialogY = panelPrevY + (panelY - panelPrevY) * frame.alpha;
            if (dialogY >= 0.0f)
            {
                drawPreview(under, dialogY, frame, timeMs);
            }
        }
    }
    // Closes the canvas's first layer. The panels, frame art, menu, windows, message box and
    // cursor that follow are drawn after the preview's model and cover it.
    canvas.batch.markLayer();
    if (listReceived)
    {
        drawPanels(under, frame.alpha);
    }
    drawFrameArt();

    const GameData& data = services.gameData;
    if (waitSaid())
    {
        // Where the login says it while its request waits.
        const std::string& line = data.text(kWaitText);
        canvas.drawText(320.0f - canvas.textWidth(line) / 2.0f, 208.0f, line, kWhite, kLabelShade);
    }
    menu.draw(canvas, mouse, data);
    optionsWindow.draw(canvas, mouse, data, services.settings, services.audio, optionSwitches.data(),
                       services.window.displayRefreshRate());
    chatWindow.drawPinnedLines(canvas, ChatBalloons::Hero{});
    // Over everything: while it shows it takes all the input.
    messageBox.draw(canvas, mouse, frame.time);

    // Drawn last so that it lies over everything else, the message box included.
    const Texture* cursor = interfaceTextures[mouse.held ? kCursorPushed : kCursor];
    UiRect whole{};
    canvas.drawImage(cursor, mouse.x - 2.0f, mouse.y - 2.0f, 24.0f, 24.0f, kWhite, whole, 1);

    // All queues must be complete here: render only draws, and adds nothing of its own.
    services.modelRenderer.upload();
    services.effects.upload();
    canvas.upload();
}

// Queues the platform and the occupied slots' bodies. boneScratch is a shared work buffer, resized
// for each skeleton and overwritten by the next draw, so its contents must not be relied on
// afterwards.
void CharacterScene::prepareBodies(const FrameInfo& frame, float timeMs, const RenderView& /*view*/)
{
    ModelRenderer& renderer = services.modelRenderer;
    BodyRenderer& bodyRenderer = services.bodyRenderer;
    // Swings between 0.7 and 1.1 about every 3.1 seconds, and stays at a dim 0.2 while a character
    // is being created.
    const float pulse = createSlot >= 0 ? 0.2f : 0.9f + 0.2f * std::sin(timeMs * 0.002f);

    if (platformModel != nullptr)
    {
        const Skeleton& skeleton = platformModel->skeleton;
        boneScratch.resize(skeleton.boneCount());
        PoseOptions pose;
        // A running blend mixes the old pose into the new one; without one, blendFrom is not
        // touched.
        if (platformAnimation.blendDuration > 0.0f)
        {
            pose.blendFrom = &platformAnimation.blendFrom;
            pose.blendWeight = platformAnimation.blendWeight(frame.alpha, frame.step);
        }
        skeleton.evaluate(platformAnimation.frameAt(skeleton, frame.alpha), pose, boneScratch);
        ModelDraw draw;
        draw.model = platformModel;
        draw.paletteBase = renderer.addBonePalette(boneScratch);
        draw.colour = {pulse, pulse, pulse};
        ModelDrawOptions options;
        options.flags = DrawTextured;
        bodyRenderer.draw(draw, options, timeMs);
    }

    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        if (!slots[i])
        {
            continue;
        }
        Hero& body = *slots[i]->body;
        const int slot = static_cast<int>(i);
        // The chosen and the hovered body stand at full brightness. The others get half the pulse:
        // 0.35 to 0.55 normally, 0.1 during creation.
        const float brightness = slot == selectedSlot || slot == hoveredSlot ? 1.0f : pulse * 0.5f;
        body.colour = {brightness, brightness, brightness};
        body.draw(renderer, bodyRenderer, frame.alpha, frame.step, timeMs, 1, boneScratch, &sprites, nullptr);
        body.drawCloth(services.effects);
    }
}

// Draws two bands that turn against each other around the selected body. Each flares from radius
// 35 at the feet to radius 55 at height 150, and the texture wraps once around it, a twelfth per
// quad.
void CharacterScene::prepareRings(float timeMs)
{
    // The occupancy test comes first because selectedSlot may be -1, which must not reach the
    // array index below.
    if (!slotOccupied(selectedSlot) || magicCircleTexture == nullptr)
    {
        return;
    }
    const Vec3 centre = slots[static_cast<std::size_t>(selectedSlot)]->body->position;
    // A full turn takes 3600 ms: at 900 ms the angle is 90 degrees. The remainder is taken on an
    // integer, so the angle stays below 360 however long the scene runs.
    const float turn = static_cast<float>(static_cast<std::int64_t>(timeMs) % 3600) * 0.1f;
    for (const float rotation : {turn, -turn})
    {
        for (int k = 0; k < kRingQuads; ++k)
        {
            const float a0 = radians(rotation + 30.0f * static_cast<float>(k));
            const float a1 = radians(rotation + 30.0f * static_cast<float>(k + 1));
            const float u0 = static_cast<float>(k) / static_cast<float>(kRingQuads);
            const float u1 = static_cast<float>(k + 1) / static_cast<float>(kRingQuads);
            const auto corner = [&](float angle, float radius, float height, float u, float v, std::uint32_t colour)
            {
                SpriteVertex vertex;
                vertex.x = centre.x + radius * std::cos(angle);
                vertex.y = centre.y + radius * std::sin(angle);
                vertex.z = centre.z + height;
                vertex.u = u;
                vertex.v = v;
                vertex.colour = colour;
                return vertex;
            };
            SpriteQuad quad;
            quad.texture = magicCircleTexture;
            quad.samplerKind = static_cast<std::int32_t>(SamplerKind::World);
            quad.blend = 2;
            quad.vertices = {corner(a0, kRingOuterRadius, kRingHeight, u0, 0.0f, kRingOuter),
                             corner(a1, kRingOuterRadius, kRingHeight, u1, 0.0f, kRingOuter),
                             corner(a1, kRingInner, 0.0f, u1, 1.0f, kWhite),
                             corner(a0, kRingInner, 0.0f, u0, 1.0f, kWhite)};
            services.effects.add(quad);
        }
    }
}

// Writes two centred lines over each character, the name above the projected point and the class
// and level below it. A character whose point is behind the camera gets none.
void CharacterScene::prepareLabels(const RenderView& view)
{
    UiCanvas& canvas = services.uiCanvas;
    const GameData& data = services.gameData;
    for (const std::optional<CharacterSlot>& slot : slots)
    {
        if (!slot)
        {
            continue;
        }
        const std::optional<Vec2> at = projectToInterface(slot->body->position + Vec3{0.0f, 0.0f, kLabelHeight}, view,
                                                          canvas.scaleX, canvas.scaleY);
        if (!at)
        {
            continue;
        }
        const CharacterListEntry& entry = slot->entry;
        const std::string name = codePageToUtf8(entry.name);
        canvas.drawBoldText(at->x - canvas.boldTextWidth(name) / 2.0f, at->y - canvas.lineHeight() - 3.0f, name,
                            nameColour(entry.controlCode), kLabelShade);
        // The low three bits hold the class and the rest go in as the second argument: a classCode
        // of 10 splits into 2 and 1.
        const int classText = classNameText(entry.classCode & 7, entry.classCode >> 3);
        const std::string line = data.text(classText) + " " + std::to_string(entry.level);
        canvas.drawText(at->x - canvas.textWidth(line) / 2.0f, at->y, line, kWhite, kLabelShade);
    }
}

// Draws the dialog on the canvas and queues the chosen class's model for the second model pass.
// previewView is kept for render, which draws that model with its own camera and viewport.
void CharacterScene::drawPreview(const UiMouse& mouse, float dialogY, const FrameInfo& frame, float timeMs)
{
    UiCanvas& canvas = services.uiCanvas;
    newCharacterBox.draw(canvas, mouse, dialogY, maxClass(), createSlot >= 0, frame.time);
    previewView = previewCamera(dialogY);
    const Model* face = previewClass >= 0 && previewClass < static_cast<int>(faceModels.size())
                            ? faceModels[static_cast<std::size_t>(previewClass)]
                            : nullptr;
    // The dialog is already drawn at this point; without a model, previewActive stays false and
    // render leaves the preview pass out.
    if (face == nullptr)
    {
        return;
    }
    ModelRenderer& renderer = services.modelRenderer;
    const Skeleton& skeleton = face->skeleton;
    boneScratch.resize(skeleton.boneCount());
    PoseOptions pose;
    pose.angles = {0.0f, 5.0f, 0.0f};
    if (previewAnimation.blendDuration > 0.0f)
    {
        pose.blendFrom = &previewAnimation.blendFrom;
        pose.blendWeight = previewAnimation.blendWeight(frame.alpha, frame.step);
    }
    skeleton.evaluate(previewAnimation.frameAt(skeleton, frame.alpha), pose, boneScratch);
    ModelDraw draw;
    draw.model = face;
    draw.colour = {0.8f, 0.8f, 0.8f};
    ModelDrawOptions options;
    options.flags = DrawTextured;
    // Both the bone palette and the draw go into layer 1, which render draws with previewView. The
    // old layer is put back, or later models would land in the preview's pass.
    const std::int32_t layer = renderer.layer;
    renderer.layer = 1;
    draw.paletteBase = renderer.addBonePalette(boneScratch);
    services.bodyRenderer.draw(draw, options, timeMs);
    renderer.layer = layer;
    previewActive = true;
}

void CharacterScene::drawFrameArt()
{
    UiCanvas& canvas = services.uiCanvas;
    for (std::size_t i = 0; i < kFramePieces.size(); ++i)
    {
        const FramePiece& piece = kFramePieces[i];
        const Texture* texture = interfaceTextures[kFrame1 + i];
        UiRect source{0.0f, 0.0f, piece.width, piece.height};
        canvas.drawImage(texture, piece.x, piece.y, piece.width, piece.height, kWhite, source, 1);
        // Starting at the right edge with a negative width reads the texture backwards, so one
        // picture serves both halves of the frame.
        UiRect mirrored{piece.width, 0.0f, -piece.width, piece.height};
        canvas.drawImage(texture, piece.mirrorX, piece.mirrorY, piece.width, piece.height, kWhite, mirrored, 1);
    }
}

// >>render

void CharacterScene::render(const FrameInfo& frame)
{
    const RenderView view = cameraView(frame);
    const Texture& white = services.textureCache.white();
    services.modelRenderer.render(view, services.samplers, white, 0);
    services.effects.render(multiply(view.projection, view.view), view.viewportX, view.viewportY, view.viewportWidth,
                            view.viewportHeight, services.samplers, white, -1);
    services.uiCanvas.render(services.samplers, white, 0);
    if (previewActive)
    {
        services.modelRenderer.render(previewView, services.samplers, white, 1);
    }
    services.uiCanvas.render(services.samplers, white, 1);
}

} // namespace zq

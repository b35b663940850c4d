// The demo's logo and login screens: the logo pictures, the login interface's pictures, the title models
// with their lights, the title sound, and the character scene's assets that the login scene warms up.
#include "tools/demodata/DemoArt.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitObjects.hpp"
#include "tools/testkit/KitProps.hpp"
#include "tools/testkit/SoundWriters.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace zq::demodata
{

namespace
{

using namespace art;

// The creation dialog's class pictures: a portrait on a quad that stands upright facing the preview's camera (which
// looks along +y from 800 units away at height 79 and sees about 140 units high), so it fills the dialog's box.
// Two idle actions, as the preview switches between them: a slow turn one way and the other.
constexpr float kFaceHalfWidth = 50.0f;
constexpr float kFaceBottom = 12.0f;
constexpr float kFaceTop = 148.0f;

testkit::BmdSpec faceModel(const std::string& texture)
{
    testkit::BmdSpec spec;
    spec.name = "DemoFace";
    spec.meshes = {testkit::twoSidedQuad(0, texture,
                                         {Vec3{-kFaceHalfWidth, 0, kFaceTop}, Vec3{kFaceHalfWidth, 0, kFaceTop},
                                          Vec3{kFaceHalfWidth, 0, kFaceBottom}, Vec3{-kFaceHalfWidth, 0, kFaceBottom}},
                                         {0, -1, 0})};
    testkit::BmdSpecBone root;
    root.name = "Root";
    root.parent = -1;
    constexpr int kKeys = 8;
    for (const float side : {1.0f, -1.0f})
    {
        spec.actions.push_back({static_cast<std::int16_t>(kKeys), false, {}});
        testkit::BmdSpecBoneAction track;
        for (int k = 0; k < kKeys; ++k)
        {
            const float phase = static_cast<float>(k) / static_cast<float>(kKeys) * 2.0f * std::numbers::pi_v<float>;
            track.positions.push_back({});
            track.rotations.push_back({0, 0, side * 0.08f * std::sin(phase)});
        }
        root.actions.push_back(std::move(track));
    }
    spec.bones = {root};
    return spec;
}

// One class's bust on a clear ground: robe or armour in its colours, and what it carries over the shoulder.
struct FaceLook
{
    Rgba body;
    Rgba trim;
    Rgba head; // a hood, a helm or hair
    bool helm;
    Rgba carried;
};

Picture facePicture(const FaceLook& look)
{
    Picture p(128, 256);
    const Rgba skin{222, 178, 140, 255};
    // What it carries, behind the shoulder: a staff, a sword or a bow's stave.
    p.line({96, 40}, {108, 250}, 7, shade(look.carried, 0.7f));
    p.line({95, 40}, {107, 250}, 4, look.carried);
    // Shoulders and chest.
    const std::array<Point, 6> chest{{{14, 256}, {20, 176}, {44, 150}, {84, 150}, {108, 176}, {114, 256}}};
    p.polygon(chest, look.body);
    p.line({64, 158}, {64, 256}, 5, look.trim);
    p.line({22, 178}, {106, 178}, 4, look.trim);
    // Neck and face.
    p.fillRect(54, 126, 20, 28, shade(skin, 0.85f));
    p.ellipse(64, 104, 27, 33, skin);
    p.ellipse(53, 100, 3.5f, 4, Rgba{40, 30, 30, 255});
    p.ellipse(75, 100, 3.5f, 4, Rgba{40, 30, 30, 255});
    p.line({57, 122}, {71, 122}, 2.5f, Rgba{150, 80, 70, 255});
    if (look.helm)
    {
        p.ellipse(64, 84, 31, 22, look.head);
        p.fillRect(33, 82, 62, 8, shade(look.head, 0.8f));
        p.line({64, 62}, {64, 112}, 5, shade(look.head, 0.75f));
    }
    else
    {
        // A hood falling to the shoulders.
        const std::array<Point, 7> hood{{{28, 150}, {30, 90}, {48, 64}, {64, 60}, {80, 64}, {98, 90}, {100, 150}}};
        p.polygon(hood, look.head);
        p.ellipse(64, 106, 24, 30, skin);
        p.ellipse(54, 102, 3.5f, 4, Rgba{40, 30, 30, 255});
        p.ellipse(74, 102, 3.5f, 4, Rgba{40, 30, 30, 255});
        p.line({58, 123}, {70, 123}, 2.5f, Rgba{150, 80, 70, 255});
    }
    return p;
}

using LoginArt = TableArt<DemoLoginPicture>;

// A shield with two crossed swords behind it, centred on (cx, cy), `size` high.
void emblem(Picture& p, float cx, float cy, float size)
{
    const float s = size / 100.0f;
    for (const float side : {-1.0f, 1.0f})
    {
        p.line({cx - side * 42 * s, cy + 40 * s}, {cx + side * 40 * s, cy - 46 * s}, 7 * s, Rgba{30, 24, 18, 255});
        p.line({cx - side * 40 * s, cy + 38 * s}, {cx + side * 38 * s, cy - 44 * s}, 4.5f * s,
               Rgba{215, 220, 230, 255});
        p.line({cx - side * 38 * s, cy + 24 * s}, {cx - side * 24 * s, cy + 38 * s}, 5 * s, kGold);
    }
    const std::array<Point, 6> shield{{{cx - 30 * s, cy - 36 * s},
                                       {cx + 30 * s, cy - 36 * s},
                                       {cx + 30 * s, cy + 2 * s},
                                       {cx, cy + 40 * s},
                                       {cx - 30 * s, cy + 2 * s},
                                       {cx - 30 * s, cy - 36 * s}}};
    p.polygon(shield, kGoldDark);
    const std::array<Point, 5> face{{{cx - 25 * s, cy - 31 * s},
                                     {cx + 25 * s, cy - 31 * s},
                                     {cx + 25 * s, cy},
                                     {cx, cy + 33 * s},
                                     {cx - 25 * s, cy}}};
    p.polygon(face, Rgba{120, 28, 30, 255});
    p.fillRect(cx - 3 * s, cy - 31 * s, 6 * s, 62 * s, kGold);
    p.fillRect(cx - 25 * s, cy - 14 * s, 50 * s, 6 * s, kGold);
}

// The logo (256 x 195, drawn in the middle of a black screen): the emblem over the game's name.
Picture logo(const DemoLoginPicture& d)
{
    Picture p(d.width, d.height, Rgba{0, 0, 0, 255});
    for (int r = 0; r < 60; ++r)
    {
        const float t = static_cast<float>(r) / 60.0f;
        p.ellipse(fw(d) / 2, 80, 120 * (1 - t), 70 * (1 - t), Rgba{60, 36, 16, static_cast<std::uint8_t>(10)});
    }
    emblem(p, fw(d) / 2, 70, 105);
    p.outlinedText(fw(d) / 2, 148, "DEMO REALM", 30, kGold, Rgba{40, 24, 8, 255}, Face::Title);
    p.centredText(fw(d) / 2, 176, "an online adventure", 12, Rgba{200, 180, 140, 255}, Face::Regular);
    return p;
}

// How rows of hills roll: the first row's ridge line, how much lower each next row stands, how high the ridge
// waves, its wave number and how much that grows a row, how far each row's wave is shifted, the step along x.
struct HillShape
{
    float top;
    float rowGap;
    float height;
    float wave;
    float waveGrowth;
    float shift;
    int step;
};

// Three rows of hills down to the bottom of the picture, each nearer row lower and darker than the one behind.
void hillRows(Picture& p, const HillShape& shape, Rgba colour, float light)
{
    const auto width = static_cast<float>(p.width());
    const auto bottom = static_cast<float>(p.height());
    for (int k = 0; k < 3; ++k)
    {
        const float f = static_cast<float>(k);
        std::vector<Point> ridge{{0, bottom}};
        for (int x = 0; x <= p.width(); x += shape.step)
        {
            const float fx = static_cast<float>(x);
            ridge.push_back(
                {fx, shape.top + shape.rowGap * f +
                         shape.height * std::sin(fx * (shape.wave + shape.waveGrowth * f) + f * shape.shift)});
        }
        ridge.push_back({width, bottom});
        p.polygon(ridge, shade(colour, light - 0.25f * f));
    }
}

// The loading banner of a map change (640 x 256, cut into 256, 128 and 256 wide pieces): dusk over hills, the
// emblem, the name and "Loading". The logo screen shows the first piece alone in its corner, so the words keep to
// the pieces after it.
Picture loadingBanner(Rgba horizon)
{
    Picture p(640, 256, Rgba{0, 0, 0, 255});
    p.verticalGradient(0, 0, 640, 170, Rgba{30, 34, 70, 255}, horizon);
    p.ellipse(575, 150, 40, 40, Rgba{255, 210, 120, 255});
    hillRows(p, {150, 25, 18, 0.012f, 0.004f, 2.0f, 16}, Rgba{50, 70, 50, 255}, 0.9f);
    p.verticalGradient(0, 0, 640, 30, Rgba{0, 0, 0, 255}, Rgba{0, 0, 0, 0});
    p.verticalGradient(0, 226, 640, 30, Rgba{0, 0, 0, 0}, Rgba{0, 0, 0, 255});
    emblem(p, 120, 110, 120);
    p.outlinedText(420, 100, "DEMO REALM", 40, kGold, Rgba{40, 24, 8, 255}, Face::Title);
    p.outlinedText(420, 150, "Loading...", 18, kInk, Rgba{20, 12, 6, 255}, Face::Bold);
    return p;
}

// A server group or server row (134 x 30, squeezed and tinted by the code, which writes the name over it).
Picture serverPlate(const DemoLoginPicture& d)
{
    Picture p(d.width, d.height, kShadow);
    p.verticalGradient(1, 1, fw(d) - 2, fh(d) - 2, shade(rgb(d.rgb), 1.4f), shade(rgb(d.rgb), 0.7f));
    p.bevel(1, 1, fw(d) - 2, fh(d) - 2, Rgba{230, 230, 230, 255}, Rgba{110, 110, 110, 255}, 2);
    return p;
}

Picture white(const DemoLoginPicture& d)
{
    return Picture(d.width, d.height, Rgba{255, 255, 255, 255});
}

// The waiting bar's groove and its fill (200 x 16 each, added to what is below).
Picture progressBack(const DemoLoginPicture& d)
{
    Picture p(d.width, d.height, Rgba{0, 0, 0, 255});
    p.frame(0, 0, fw(d), fh(d), Rgba{90, 80, 60, 255});
    p.fillRect(1, 1, fw(d) - 2, fh(d) - 2, Rgba{24, 22, 20, 255});
    return p;
}

Picture progressFill(const DemoLoginPicture& d)
{
    Picture p(d.width, d.height, Rgba{0, 0, 0, 255});
    p.verticalGradient(2, 2, fw(d) - 4, fh(d) - 4, Rgba{250, 220, 120, 255}, Rgba{150, 90, 20, 255});
    return p;
}

// The login form (250 x 216): a title, the account and password rows (the code writes their labels at
// (32, 50) and (32, 72) and the fields at (100, 50) and (100, 72)), the log-in button at (128, 95) and the quit
// button at (90, 180), both without labels (the code writes them).
Picture loginForm(const DemoLoginPicture& d)
{
    Picture p(d.width, d.height, kClear);
    const Rgba body = rgb(d.rgb);
    plate(p, body, 10, 71);
    p.fillRect(10, 10, fw(d) - 20, 24, shade(body, 0.6f));
    p.centredText(fw(d) / 2, 22, "Welcome, adventurer", 15, kGold, Face::Title);
    well(p, 96, 47, 136, 17, body);
    well(p, 96, 69, 136, 17, body);
    p.paste(button(70, 19, Rgba{46, 96, 60, 255}, State::Normal, ""), 128, 95);
    p.fillRect(20, 126, fw(d) - 40, 1, kGoldDark);
    p.centredText(fw(d) / 2, 142, "Demo account: demo", 10, Rgba{190, 200, 220, 255}, Face::Regular);
    p.centredText(fw(d) / 2, 156, "Enter to log in, Escape for the menu", 10, Rgba{190, 200, 220, 255}, Face::Regular);
    p.paste(button(70, 20, Rgba{120, 46, 40, 255}, State::Normal, ""), 90, 180);
    return p;
}

Picture loginButtonLit(const DemoLoginPicture& d)
{
    return button(d.width, d.height, rgb(d.rgb), State::Lit, "");
}

// A soft round glow, white in the middle (for added light).
Picture glow(const DemoLoginPicture& d)
{
    Picture p(d.width, d.height, Rgba{0, 0, 0, 255});
    const float r = fw(d) / 2;
    for (int y = 0; y < d.height; ++y)
    {
        for (int x = 0; x < d.width; ++x)
        {
            const float dx = (static_cast<float>(x) + 0.5f - r) / r;
            const float dy = (static_cast<float>(y) + 0.5f - r) / r;
            const float g = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            p.set(x, y, shade(rgb(d.rgb), g * g * 1.3f));
        }
    }
    return p;
}

Picture flat(const DemoLoginPicture& d)
{
    Picture p(d.width, d.height, rgb(d.rgb));
    p.grain(0, 0, fw(d), fh(d), 0.15f, 83);
    return p;
}

// The ring under a chosen character: a circle of runes (added light).
Picture magicCircle(const DemoLoginPicture& d)
{
    Picture p(d.width, d.height, Rgba{0, 0, 0, 255});
    const float c = fw(d) / 2;
    p.ellipse(c, c, c - 1, c - 1, rgb(d.rgb));
    p.ellipse(c, c, c - 4, c - 4, Rgba{0, 0, 0, 255});
    p.ellipse(c, c, c - 12, c - 12, shade(rgb(d.rgb), 0.8f));
    p.ellipse(c, c, c - 14, c - 14, Rgba{0, 0, 0, 255});
    for (int k = 0; k < 6; ++k)
    {
        const float a = static_cast<float>(k) * 1.0472f;
        const float b = a + 2.0944f;
        p.line({c + (c - 14) * std::cos(a), c + (c - 14) * std::sin(a)},
               {c + (c - 14) * std::cos(b), c + (c - 14) * std::sin(b)}, 1.5f, rgb(d.rgb));
    }
    return p;
}

// The character scene's panels: a plate with a heading and one button. The button is drawn in its normal look;
// its lit picture (below) lies over it under the mouse.
Picture panel(const DemoLoginPicture& d, std::string_view heading, float headingX, float headingY, float buttonX,
              float buttonY, int buttonW, int buttonH, std::string_view label)
{
    Picture p(d.width, d.height, kClear);
    plate(p, rgb(d.rgb), 8, 89);
    p.centredText(headingX, headingY, heading, 13, kGold, Face::Title);
    p.paste(button(buttonW, buttonH, Rgba{90, 62, 36, 255}, State::Normal, label), static_cast<int>(buttonX),
            static_cast<int>(buttonY));
    return p;
}

Picture createPanel(const DemoLoginPicture& d)
{
    // It slides in from under the screen's frame, whose band covers its top 22 units.
    Picture p = panel(d, "Your characters", fw(d) / 2, 34, 65, 75, 70, 25, "Create");
    p.centredText(fw(d) / 2, 50, "Click one to choose it,", 10, Rgba{200, 200, 190, 255}, Face::Regular);
    p.centredText(fw(d) / 2, 63, "or make a new one.", 10, Rgba{200, 200, 190, 255}, Face::Regular);
    return p;
}

Picture createLit(const DemoLoginPicture& d)
{
    return button(d.width, d.height, rgb(d.rgb), State::Lit, "Create");
}

Picture deletePanel(const DemoLoginPicture& d)
{
    // It slides in from the left, where the screen's frame covers its first 60 units.
    return panel(d, "Character", 163, 18, 128, 32, 70, 19, "Delete");
}

Picture deleteLit(const DemoLoginPicture& d)
{
    return button(d.width, d.height, rgb(d.rgb), State::Lit, "Delete");
}

Picture enterPanel(const DemoLoginPicture& d)
{
    // It slides in from the right, where the screen's frame covers its last 60 units.
    return panel(d, "Adventure", 42, 18, 7, 32, 70, 19, "Enter");
}

Picture enterLit(const DemoLoginPicture& d)
{
    return button(d.width, d.height, rgb(d.rgb), State::Lit, "Enter");
}

// The character scene's frame around the screen, in four pieces, each also drawn mirrored: the top band's right
// half (256 x 86 at x 320), the right side's upper and lower parts (64 x 256 and 64 x 224 at x 576) and the
// bottom band's right half (256 x 32 at x 320). Painted whole (640 x 480, symmetric about x 320) and cut.
Picture screenFrame(Rgba stone)
{
    Picture p(640, 480, kClear);
    // Pillars at the sides.
    for (const float x : {0.0f, 576.0f})
    {
        p.verticalGradient(x, 0, 64, 480, shade(stone, 1.15f), shade(stone, 0.75f));
        p.grain(x, 0, 64, 480, 0.08f, 97);
        for (float y = 40; y < 480; y += 48)
        {
            p.fillRect(x, y, 64, 2, shade(stone, 0.55f));
        }
        const float inner = x == 0.0f ? 60.0f : 576.0f;
        p.fillRect(inner, 0, 4, 480, kGoldDark);
        p.fillRect(inner + (x == 0.0f ? 1.0f : 1.0f), 0, 2, 480, kGold);
    }
    // The band along the top: deep at the sides, shallow in the middle where the create panel slides in below it.
    const auto edge = [](float x)
    {
        const float u = (x - 320.0f) / 256.0f;
        return 22.0f + 58.0f * u * u;
    };
    std::vector<Point> band{{64, 0}, {576, 0}};
    for (int x = 576; x >= 64; x -= 8)
    {
        band.push_back({static_cast<float>(x), edge(static_cast<float>(x))});
    }
    p.polygon(band, shade(stone, 0.9f));
    p.grain(64, 0, 512, 86, 0.08f, 101);
    for (int x = 64; x < 576; x += 8)
    {
        p.line({static_cast<float>(x), edge(static_cast<float>(x)) - 2.0f},
               {static_cast<float>(x + 8), edge(static_cast<float>(x + 8)) - 2.0f}, 3.0f, kGold);
    }
    for (const float x : {150.0f, 490.0f})
    {
        emblem(p, x, 26, 40);
    }
    // The bottom band.
    p.verticalGradient(64, 448, 512, 32, shade(stone, 0.9f), shade(stone, 0.7f));
    p.grain(64, 448, 512, 32, 0.08f, 103);
    p.fillRect(64, 448, 512, 2, kGold);
    for (float x = 96; x < 576; x += 64)
    {
        p.ellipse(x, 464, 4, 4, kGoldDark);
    }
    return p;
}

// Sizes as the code draws them; the colour is each picture's main colour.
const std::vector<LoginArt>& loginArt()
{
    static const std::vector<LoginArt> table{
        {{"Local/Korventlogo.OZJ", 256, 195, {214, 176, 98}}, logo},
        {{"Local/Loading01.OZJ", 256, 256, {200, 110, 60}}, cut<loadingBanner, 0, 0>},
        {{"Local/Loading02.OZJ", 128, 256, {200, 110, 60}}, cut<loadingBanner, 256, 0>},
        {{"Local/Loading03.OZJ", 256, 256, {200, 110, 60}}, cut<loadingBanner, 384, 0>},
        {{"Logo/0Box.OZJ", 134, 30, {60, 70, 96}}, serverPlate},
        {{"Interface/level01.OZJ", 4, 4, {255, 255, 255}}, white},
        {{"Interface/Progress_Back.OZJ", 200, 16, {24, 22, 20}}, progressBack},
        {{"Interface/Progress.OZJ", 200, 16, {220, 170, 70}}, progressFill},
        {{"Logo/0Account_new.OZT", 250, 216, {30, 34, 56}}, loginForm},
        {{"Logo/0On_Botton.OZJ", 70, 19, {46, 96, 60}}, loginButtonLit},
        {{"Logo/0On_Botton2.OZJ", 70, 20, {120, 46, 40}}, loginButtonLit},
        {{"Effect/flare01.OZJ", 32, 32, {255, 220, 160}}, glow},
        {{"Effect/Spark02.OZJ", 16, 16, {255, 240, 190}}, glow},
        {{"Logo/KitTitle.OZJ", 16, 16, {180, 150, 90}}, flat},
        {{"Object1/KitTitle.OZJ", 16, 16, {120, 110, 100}}, flat},
        {{"Effect/Magic_Circle1.OZJ", 64, 64, {120, 90, 230}}, magicCircle},
        {{"Logo/New_Character201.OZT", 199, 109, {34, 38, 58}}, createPanel},
        {{"Logo/New_Character202.OZJ", 70, 25, {90, 62, 36}}, createLit},
        {{"Logo/Delete01.OZT", 205, 88, {34, 38, 58}}, deletePanel},
        {{"Logo/Delete02.OZJ", 70, 19, {90, 62, 36}}, deleteLit},
        {{"Logo/Ok01.OZT", 205, 88, {34, 38, 58}}, enterPanel},
        {{"Logo/Ok02.OZJ", 70, 19, {90, 62, 36}}, enterLit},
        {{"Logo/Interface01.OZT", 256, 86, {92, 86, 80}}, cut<screenFrame, 320, 0>},
        {{"Logo/Interface02.OZT", 64, 256, {92, 86, 80}}, cut<screenFrame, 576, 0>},
        {{"Logo/Interface03.OZT", 64, 224, {92, 86, 80}}, cut<screenFrame, 576, 256>},
        {{"Logo/Interface04.OZT", 256, 32, {92, 86, 80}}, cut<screenFrame, 320, 448>},
    };
    return table;
}

} // namespace

namespace
{

using testkit::KitPropBox;

void writeLoginProp(const std::filesystem::path& folder, const std::string& relative, std::span<const KitPropBox> boxes,
                    std::span<const std::string> textures, int keys = 1, int boneCount = 1, Vec3 otherBones = {})
{
    writeDemoModel(folder, relative, testkit::kitProp(boxes, textures, 1, keys, boneCount, otherBones));
}

// The login scene's sea (at (0, -520, 0), drawn at 0.044), wide enough to reach the horizon: the water (mesh 0) and
// just above it the glints that the scene scrolls and adds to the frame (mesh 1), both pictures repeated across it.
std::vector<KitPropBox> sea()
{
    constexpr float kHalf = 90000.0f;
    return {{{-kHalf, -kHalf, -20}, {kHalf, kHalf, -10}, 0, {}, 0, true},
            {{-kHalf, -kHalf, -5}, {kHalf, kHalf, 0}, 0, {}, 1, true}};
}

// The model's pictures repeated `times` across each face: the sea's faces span far more than one picture should.
testkit::BmdSpec repeated(testkit::BmdSpec spec, float times)
{
    for (testkit::BmdSpecMesh& mesh : spec.meshes)
    {
        for (std::array<float, 2>& uv : mesh.texCoords)
        {
            uv = {uv[0] * times, uv[1] * times};
        }
    }
    return spec;
}

// A ship's hull (drawn dark at 0.8, turned about): a keel, two sides, a bow and a stern cabin; its lantern bones
// 8 and 9 above the stern.
std::vector<KitPropBox> hull()
{
    return {{{-40, -180, -30}, {40, 180, 10}, 0}, {{-50, -170, 0}, {-40, 170, 40}, 0},
            {{40, -170, 0}, {50, 170, 40}, 0},    {{-34, -250, -10}, {34, -160, 30}, 0, {0.2f, 0, 0.785f}},
            {{-40, 120, 30}, {40, 180, 80}, 2},   {{-44, 116, 80}, {44, 184, 86}, 3}};
}

// The sails over the hull (mesh 1): a mast and two sheets across the ship; and two lanterns (mesh 0, which the scene
// adds to the frame), at the masthead and the stern.
std::vector<KitPropBox> sails()
{
    return {{{-5, -5, 0}, {5, 5, 320}, 0, {}, 1},         {{-90, -3, 150}, {90, 3, 290}, 1, {}, 1},
            {{-70, -83, 120}, {70, -77, 230}, 1, {}, 1},  {{-5, -120, 40}, {5, -80, 130}, 0, {-0.9f, 0, 0}, 1},
            {{-3, -3, 320}, {3, 3, 345}, 0, {}, 0, true}, {{-6, 100, 150}, {6, 112, 162}, 0, {}, 0, true}};
}

// Far hills under a dusk sky, facing the camera (drawn at 3 at (-110, 1600, 50), half lit): the middle box is what a
// 4:3 window sees; a wide window sees further to the sides (to about x = +-3050 at the sea's edge at 16:9), where
// a box on either side carries the picture on, mirrored so that sky and hills run on across the seams. The scene
// also adds the picture through the back faces, where it runs the other way: a wider middle box would change the
// 4:3 look, so it keeps its size and picture.
testkit::BmdSpec skyline()
{
    const std::vector<KitPropBox> boxes{{{-900, 0, -40}, {900, 6, 1100}, 0, {}, 0, true},
                                        {{-2700, 0, -40}, {-900, 6, 1100}, 0, {}, 0, true},
                                        {{900, 0, -40}, {2700, 6, 1100}, 0, {}, 0, true}};
    const std::string textures[] = {"DemoSkyline.jpg"};
    // Without the faces at the seams: the scene draws them added to the frame, as bright lines.
    testkit::BmdSpec spec = testkit::kitProp(boxes, textures, 1, 4, 1, {}, testkit::KitPropFaces::Seen);
    // Four texture corners a box, in the boxes' order: the side boxes' run from right to left.
    auto& corners = spec.meshes[0].texCoords;
    for (std::size_t k = 4; k < corners.size(); ++k)
    {
        corners[k][0] = 1.0f - corners[k][0];
    }
    return spec;
}

// The character scene's stage: a stone floor under the five places, steps at its front, a wall with pillars and an
// arch behind, and a sky far behind that (mesh 1). A 4:3 window sees the sky only above about z = -480, the floor
// hiding the rest; a wide window sees past the floor's left end, down to about z = -700 at 16:9, where a box below
// carries the picture on, turned upside down so that the hills run on across the seam. The upper box keeps its size and
// picture, so 4:3 windows see what they saw.
testkit::BmdSpec stage()
{
    std::vector<KitPropBox> boxes{{{-260, -200, -20}, {660, 330, 0}, 0},
                                  {{-280, -240, -30}, {680, -200, -10}, 2},
                                  {{-300, -280, -40}, {700, -240, -20}, 2},
                                  {{-300, 380, 0}, {700, 420, 360}, 2},
                                  {{-2600, 1500, -600}, {2600, 1510, 2200}, 0, {}, 1, true},
                                  {{-2600, 1500, -3400}, {2600, 1510, -600}, 0, {}, 1, true}};
    for (float x = -250.0f; x <= 650.0f; x += 180.0f)
    {
        boxes.push_back({{x - 25, 330, 0}, {x + 25, 380, 400}, 2});
        boxes.push_back({{x - 32, 322, 400}, {x + 32, 388, 420}, 3});
    }
    boxes.push_back({{-300, 370, 420}, {700, 420, 450}, 3});
    const std::string textures[] = {"DemoStage.jpg", "DemoStageSky.jpg"};
    testkit::BmdSpec spec = testkit::kitProp(boxes, textures, 1, 4);
    // Four texture corners a box, in the sky boxes' order: the lower box's run from bottom to top.
    auto& corners = spec.meshes[1].texCoords;
    for (std::size_t k = 4; k < corners.size(); ++k)
    {
        corners[k][1] = 1.0f - corners[k][1];
    }
    return spec;
}

// The game's title in the sky (at (0, -600, 480), drawn at 0.6, 400 to 500 ahead of the gliding camera), facing
// the camera above the server list and the login form. The scene lights the model from black to 1.5 with the title
// sound, and adds its mesh 1 to the frame at that light again: the name is all in mesh 1 (mesh 0 is empty), so it
// comes out of the sky with the sound instead of standing there black. Drawn dim, as the glow multiplies it.
testkit::BmdSpec titleSign()
{
    const std::vector<KitPropBox> boxes{{{-184, -3, -27}, {184, 3, 86}, 0, {}, 1, true}};
    const std::string textures[] = {"DemoTitle.jpg", "DemoTitle.jpg"};
    return testkit::kitProp(boxes, textures, 1, 4);
}

// The title's picture, added to the sky: the name in gold in a thin gold frame, on black (which adds nothing).
Picture titlePlate()
{
    Picture p(256, 80, Rgba{0, 0, 0, 255});
    p.frame(1, 1, 254, 78, Rgba{60, 48, 24, 255}, 2);
    p.outlinedText(128, 38, "DEMO REALM", 30, Rgba{110, 88, 44, 255}, Rgba{0, 0, 0, 255}, Face::Title);
    return p;
}

// Four materials (stone, plank, dark stone, gold) for the hulls and the stage.
Picture loginMaterials(Rgba first, Rgba second, Rgba third, Rgba fourth, std::uint32_t seed)
{
    Picture p(64, 64);
    p.fillRect(0, 0, 32, 32, first);
    p.fillRect(32, 0, 32, 32, second);
    p.fillRect(0, 32, 32, 32, third);
    p.fillRect(32, 32, 32, 32, fourth);
    p.grain(0, 0, 64, 64, 0.15f, seed);
    for (float y = 4; y < 32; y += 8)
    {
        p.fillRect(0, y, 32, 1, shade(first, 0.75f));
    }
    return p;
}

// A sky from deep blue to an amber horizon over rows of hills (the lower third), a moon and a few stars.
Picture sky(Rgba top, Rgba horizon, Rgba hills, std::uint32_t seed)
{
    Picture p(128, 128);
    p.verticalGradient(0, 0, 128, 90, top, horizon);
    for (int k = 0; k < 24; ++k)
    {
        p.fillRect(static_cast<float>((k * 53) % 128), static_cast<float>((k * 29) % 50), 1, 1,
                   Rgba{230, 230, 255, 200});
    }
    p.ellipse(96, 30, 8, 8, Rgba{250, 244, 220, 255});
    hillRows(p, {78, 10, 6, 0.07f, 0.03f, 1.0f, 4}, hills, 1.0f);
    p.grain(0, 0, 128, 128, 0.03f, seed);
    return p;
}

// The sea under a dusk sky: deep blue-green with darker troughs and lighter crests.
Picture water()
{
    Picture p(64, 64, Rgba{18, 44, 70, 255});
    for (int k = 0; k < 40; ++k)
    {
        const float x = static_cast<float>((k * 37) % 64);
        const float y = static_cast<float>((k * 23) % 64);
        p.fillRect(x, y, 8, 1, Rgba{36, 74, 104, 255});
        p.fillRect(x + 3, y + 2, 6, 1, Rgba{10, 28, 48, 255});
    }
    p.grain(0, 0, 64, 64, 0.1f, 131);
    return p;
}

// What the scrolling glint layer adds: black with a few short soft glints of the low sun.
Picture glints()
{
    Picture p(64, 64, Rgba{0, 0, 0, 255});
    for (int k = 0; k < 10; ++k)
    {
        const float x = static_cast<float>((k * 41) % 60);
        const float y = static_cast<float>((k * 19) % 62);
        p.fillRect(x, y, 5, 1, Rgba{70, 60, 40, 255});
        p.fillRect(x + 1, y, 3, 1, Rgba{110, 96, 64, 255});
    }
    return p;
}

// A lantern's glow, added to the frame: warm in the middle, black at the edge.
Picture lantern()
{
    Picture p(16, 16, Rgba{0, 0, 0, 255});
    p.ellipse(8, 8, 7, 7, Rgba{90, 50, 10, 255});
    p.ellipse(8, 8, 4, 4, Rgba{255, 190, 90, 255});
    return p;
}

} // namespace

void writeDemoLogin(const std::filesystem::path& folder)
{
    writeTable(folder, loginArt(), [](const LoginArt& art) { return art.paint(art.picture); });
    // The login scene's backdrop: the sea, ships under sail, hills and sky far off, and the title sign.
    const std::string seaTextures[] = {"DemoWater.jpg", "DemoGlint.jpg"};
    writeDemoModel(folder, "Logo/Logo01.bmd", repeated(testkit::kitProp(sea(), seaTextures, 1, 4), 150.0f));
    const std::string sailTextures[] = {"DemoLantern.jpg", "DemoShip.jpg"};
    writeLoginProp(folder, "Logo/Logo02.bmd", sails(), sailTextures, 4);
    writeDemoModel(folder, "Logo/Logo04.bmd", skyline());
    writeDemoModel(folder, "Logo/Logo05.bmd", stage());
    writeDemoModel(folder, "Logo/Logo03.bmd", titleSign());
    // The creation dialog's four classes in order: mage, warrior, ranger, spellblade.
    const std::array<FaceLook, 4> looks{{
        {Rgba{50, 70, 150, 255}, Rgba{214, 176, 98, 255}, Rgba{40, 56, 130, 255}, false, Rgba{130, 90, 50, 255}},
        {Rgba{150, 40, 36, 255}, Rgba{190, 190, 200, 255}, Rgba{170, 175, 185, 255}, true, Rgba{200, 205, 215, 255}},
        {Rgba{60, 110, 50, 255}, Rgba{120, 84, 48, 255}, Rgba{50, 90, 40, 255}, false, Rgba{150, 105, 60, 255}},
        {Rgba{100, 50, 130, 255}, Rgba{214, 176, 98, 255}, Rgba{150, 155, 170, 255}, true, Rgba{180, 190, 230, 255}},
    }};
    for (std::size_t k = 0; k < looks.size(); ++k)
    {
        const std::string number = std::to_string(k + 1);
        writeDemoModel(folder, "Logo/Face0" + number + ".bmd", faceModel("DemoFace" + number + ".tga"));
        testkit::writeFile((folder / ("Logo/DemoFace" + number + ".OZT")).string(), oztOf(facePicture(looks[k])));
    }
    const std::string hullTextures[] = {"DemoShip.jpg"};
    writeLoginProp(folder, "Object1/Ship01.bmd", hull(), hullTextures, 4, 10, Vec3{0, 150, 110});

    const auto picture = [&](const char* relative, const Picture& p)
    { testkit::writeFile((folder / relative).string(), ozjOf(p)); };
    picture("Logo/DemoWater.OZJ", water());
    picture("Logo/DemoTitle.OZJ", titlePlate());
    picture("Logo/DemoGlint.OZJ", glints());
    picture("Logo/DemoLantern.OZJ", lantern());
    const Picture ship = loginMaterials(Rgba{120, 84, 48, 255}, Rgba{236, 230, 210, 255}, Rgba{80, 56, 34, 255},
                                        Rgba{214, 176, 98, 255}, 141);
    picture("Logo/DemoShip.OZJ", ship);
    picture("Object1/DemoShip.OZJ", ship);
    picture("Logo/DemoSkyline.OZJ", sky(Rgba{40, 60, 120, 255}, Rgba{250, 190, 120, 255}, Rgba{70, 80, 110, 255}, 151));
    picture("Logo/DemoStage.OZJ", loginMaterials(Rgba{150, 144, 132, 255}, Rgba{120, 84, 48, 255},
                                                 Rgba{110, 104, 96, 255}, Rgba{214, 176, 98, 255}, 161));
    picture("Logo/DemoStageSky.OZJ", sky(Rgba{20, 24, 60, 255}, Rgba{150, 90, 110, 255}, Rgba{40, 44, 70, 255}, 171));
    testkit::writeFile((folder / "Sound/iTitle.wav").string(), testkit::toneWav(440.0, 0.4, 9000, 2.0));
}

} // namespace zq::demodata

// The demo's logo and login screens: the logo pictures, the login interface's pictures, the title models
// with their lights, the title sound, and the character scene's assets that the login scene warms up.
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitHero.hpp"
#include "tools/testkit/SoundWriters.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zq::demodata
{

namespace
{

void writeModel(const std::filesystem::path& folder, const std::string& relative, const testkit::BmdSpec& spec)
{
    testkit::writeFile((folder / relative).string(), testkit::bmdFile(testkit::bmdBody(spec), 10));
}

void writePicture(const std::filesystem::path& folder, const DemoLoginPicture& picture)
{
    const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    if (std::string_view(picture.path).ends_with(".OZT"))
    {
        std::vector<std::uint8_t> rgba;
        rgba.reserve(count * 4);
        for (std::size_t i = 0; i < count; ++i)
        {
            rgba.insert(rgba.end(), {picture.rgb[0], picture.rgb[1], picture.rgb[2], 255});
        }
        testkit::writeFile((folder / picture.path).string(),
                           testkit::oztFromRgba(picture.width, picture.height, 32, rgba));
        return;
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i)
    {
        rgb.insert(rgb.end(), picture.rgb.begin(), picture.rgb.end());
    }
    testkit::writeFile((folder / picture.path).string(), testkit::ozjFromRgb(picture.width, picture.height, rgb, 95));
}

// A title model: one animated quad on a root bone, with `lights` extra bones (fixed points around the
// root) so that a ship's lights have their bones 8 and 9.
testkit::BmdSpec titleModel(const std::string& name, int lights)
{
    testkit::BmdSpec spec = testkit::kitAnimatedModel(name, 1, 4, "KitTitle.jpg");
    for (int b = 0; b < lights; ++b)
    {
        testkit::BmdSpecBone bone;
        bone.name = "Light" + std::to_string(b);
        bone.parent = 0;
        testkit::BmdSpecBoneAction track;
        for (int k = 0; k < 4; ++k)
        {
            const float side = (b % 2 == 0) ? 1.0f : -1.0f;
            track.positions.push_back({side * 20.0f, static_cast<float>(b) * 4.0f, 30.0f});
            track.rotations.push_back({});
        }
        bone.actions.push_back(std::move(track));
        spec.bones.push_back(std::move(bone));
    }
    return spec;
}

// Sizes as the game's art has them; colours chosen to be told apart on a captured frame.
constexpr DemoLoginPicture kLoginPictures[] = {
    {"Local/Korventlogo.OZJ", 256, 195, {240, 200, 64}},
    {"Local/Loading01.OZJ", 128, 64, {64, 160, 224}},
    {"Logo/0Box.OZJ", 134, 30, {40, 200, 120}},
    {"Interface/level01.OZJ", 4, 4, {255, 255, 255}},
    {"Interface/Progress_Back.OZJ", 200, 16, {40, 40, 40}},
    {"Interface/Progress.OZJ", 200, 16, {220, 180, 40}},
    {"Logo/0Account_new.OZT", 250, 216, {24, 32, 64}},
    {"Logo/0On_Botton.OZJ", 70, 19, {90, 110, 160}},
    {"Logo/0On_Botton2.OZJ", 70, 20, {160, 90, 90}},
    {"Interface/Cursor.OZT", 24, 24, {250, 250, 250}},
    {"Interface/CursorPush.OZT", 24, 24, {250, 200, 200}},
    {"Effect/flare01.OZJ", 32, 32, {200, 160, 100}},
    {"Effect/Spark02.OZJ", 16, 16, {220, 220, 160}},
    {"Logo/KitTitle.OZJ", 8, 8, {180, 150, 90}},
    {"Object1/KitTitle.OZJ", 8, 8, {120, 110, 100}},
    {"Effect/Magic_Circle1.OZJ", 64, 64, {100, 60, 200}},
    {"Logo/New_Character201.OZT", 64, 32, {60, 120, 60}},
    {"Logo/New_Character202.OZJ", 64, 32, {60, 140, 60}},
    {"Logo/Delete01.OZT", 64, 32, {140, 60, 60}},
    {"Logo/Delete02.OZJ", 64, 32, {160, 60, 60}},
    {"Logo/Ok01.OZT", 64, 32, {60, 60, 140}},
    {"Logo/Ok02.OZJ", 64, 32, {60, 60, 160}},
    {"Logo/Interface01.OZT", 128, 64, {50, 50, 70}},
    {"Logo/Interface02.OZT", 128, 64, {50, 70, 50}},
    {"Logo/Interface03.OZT", 128, 64, {70, 50, 50}},
    {"Logo/Interface04.OZT", 128, 64, {70, 70, 50}},
};

} // namespace

std::span<const DemoLoginPicture> demoLoginPictures()
{
    return kLoginPictures;
}

void writeDemoLogin(const std::filesystem::path& folder)
{
    for (const DemoLoginPicture& picture : kLoginPictures)
    {
        writePicture(folder, picture);
    }
    for (const char* model :
         {"Logo/Logo01.bmd", "Logo/Logo02.bmd", "Logo/Logo03.bmd", "Logo/Logo04.bmd", "Logo/Logo05.bmd",
          "Logo/Face01.bmd", "Logo/Face02.bmd", "Logo/Face03.bmd", "Logo/Face04.bmd"})
    {
        writeModel(folder, model, titleModel("KitTitle", 0));
    }
    writeModel(folder, "Object1/Ship01.bmd", titleModel("KitTitle", 9));
    testkit::writeFile((folder / "Sound/iTitle.wav").string(), testkit::toneWav(440.0, 0.4, 9000, 2.0));
}

} // namespace zq::demodata

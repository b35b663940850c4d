// The character window inside the world scene on the demo map: the sheet it draws comes from the session's
// hero, the class value, the equipment and the text table; it is made again only when one of them changed;
// its "+" buttons reach the session.
#include "scenes/world/WorldSceneCharacterInfo.hpp"

#include "core/Input.hpp"
#include "tests/scenes/WorldSceneSocialFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace zq::test
{
namespace
{

constexpr std::uint32_t kHighlight = 0xffff9664;
constexpr std::uint32_t kWhite = 0xffffffff;

/// The C1 F3 E1 message with the seventeen values `first`, `first + 1`, ...
std::vector<std::uint8_t> heroValuesMessage(std::uint32_t first)
{
    std::vector<std::uint8_t> frame{0xC1, 72, 0xF3, 0xE1};
    for (std::uint32_t i = 0; i < 17; ++i)
    {
        const std::uint32_t value = first + i;
        for (int shift = 0; shift < 32; shift += 8)
        {
            frame.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    return frame;
}

struct CharacterInfoScene : SocialScene
{
    CharacterInfoScene()
    {
        std::vector<std::string>& texts = kit->gameData.texts;
        texts[25] = "Blade Master";
        texts[200] = "Level %d";
        texts[201] = "Exp %d/%d";
        texts[202] = "Str %d";
        texts[203] = "Damage %d~%d (%d)";
        texts[211] = "Life %d / %d";
        texts[213] = "Mana %d / %d";
        texts[217] = "Points %d";
        scene->testState().character.classCode = 9; // class 1 at stage 1
        HeroStats stats;
        stats.level = 30;
        stats.experience = 500;
        stats.nextExperience = 900;
        stats.freePoints = 3;
        stats.strength = 25;
        SessionTestAccess::setHeroStats(kit->session, stats);
        const std::vector<std::uint8_t> values = heroValuesMessage(100);
        SessionTestAccess::dispatch(kit->session, values);
        // Two swords in the hands: the class's weapon pair.
        scene->testState().inventory.inventory.slots[0] = {{10, 0, 255, 0}, true};
        scene->testState().inventory.inventory.slots[1] = {{20, 0, 255, 0}, true};
        scene->testState().characterWindow.open = true;
        kit->canvas.recording = true;
    }

    void draw() { kit->drawFrame(*scene, kit->frame()); }

    const UiCall* textCall(const std::string& text) const
    {
        for (const UiCall& call : kit->canvas.calls)
        {
            if (call.kind == UiCall::Kind::Text && call.text == text)
            {
                return &call;
            }
        }
        return nullptr;
    }

    /// One input step with the left button pressed at an interface point.
    void click(float x, float y)
    {
        FrameInfo frame = kit->frame();
        frame.mouseX = x * kit->canvas.scaleX;
        frame.mouseY = y * kit->canvas.scaleY;
        frame.leftPressed = 1;
        frame.leftHeld = 1;
        scene->handleInput(Input{}, frame);
    }
};

TEST(CharacterInfoScene, theOpenWindowShowsTheSheetOfTheSessionsHero)
{
    CharacterInfoScene on;
    on.draw();
    // The hero-values message also carries life, mana and their maxima in its first four values.
    for (const char* shown : {"Tester", "(Blade Master)", "Level 30", "Exp 500/900", "Str 25", "Points 3",
                              "Life 100 / 101", "Mana 102 / 103"})
    {
        EXPECT_NE(on.textCall(shown), nullptr) << shown;
    }
    EXPECT_EQ(on.textCall("Resets: 0") != nullptr, !on.kit->gameData.clientInfo.hideResets);
    const UiCall* weapon = on.textCall("Damage 108~109 (113)");
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->colour, kHighlight);

    // Without the left sword the pair is gone.
    on.scene->testState().inventory.inventory.slots[1] = {};
    on.draw();
    weapon = on.textCall("Damage 108~109 (113)");
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->colour, kWhite);

    on.scene->testState().characterWindow.open = false;
    on.draw();
    EXPECT_EQ(on.textCall("Tester"), nullptr);
}

TEST(CharacterInfoScene, theSheetIsMadeAgainOnlyWhenTheHeroOrTheTextsChanged)
{
    CharacterInfoScene on;
    on.draw();
    on.draw();
    EXPECT_EQ(on.scene->testState().characterSheet->textCache.builds(), 1);

    on.setLevel(31);
    on.draw();
    EXPECT_EQ(on.scene->testState().characterSheet->textCache.builds(), 2);
    EXPECT_NE(on.textCall("Level 31"), nullptr);

    const std::vector<std::uint8_t> values = heroValuesMessage(200);
    SessionTestAccess::dispatch(on.kit->session, values);
    on.draw();
    EXPECT_EQ(on.scene->testState().characterSheet->textCache.builds(), 3);
    EXPECT_NE(on.textCall("Damage 208~209 (213)"), nullptr);
    EXPECT_NE(on.textCall("Life 200 / 201"), nullptr);

    // The life alone (C1 26 FF, life 150 at byte 8): the life line follows.
    const std::vector<std::uint8_t> lifeUpdate{0xC1, 12, 0x26, 0xFF, 0, 0, 0, 0, 150, 0, 0, 0};
    SessionTestAccess::dispatch(on.kit->session, lifeUpdate);
    on.draw();
    EXPECT_EQ(on.scene->testState().characterSheet->textCache.builds(), 4);
    EXPECT_NE(on.textCall("Life 150 / 201"), nullptr);

    // A language change replaces the table.
    std::vector<std::string> other = on.kit->gameData.texts;
    other[200] = "Lv %d";
    on.kit->gameData.texts = std::move(other);
    on.draw();
    EXPECT_EQ(on.scene->testState().characterSheet->textCache.builds(), 5);
    EXPECT_NE(on.textCall("Lv 31"), nullptr);
    on.draw();
    EXPECT_EQ(on.scene->testState().characterSheet->textCache.builds(), 5);
}

TEST(CharacterInfoScene, theStatChangeCountersFillTheirLineFromLevelSixOn)
{
    CharacterInfoScene on;
    on.kit->gameData.texts[199] = "Changes %d/%d";
    // The character data carries the two counters at bytes 46 to 49.
    std::vector<std::uint8_t> characterData(50, 0);
    characterData[0] = 0xC1;
    characterData[1] = 50;
    characterData[2] = 0xF3;
    characterData[3] = 0x03;
    characterData[46] = 7;
    characterData[48] = 20;
    SessionTestAccess::dispatch(on.kit->session, characterData);
    on.draw();
    EXPECT_NE(on.textCall("Changes 7/20"), nullptr);

    // A stat raised by 3 (type 0, stat 1) counts in the first.
    const std::vector<std::uint8_t> statChange{0xC1, 0x04, 0x2C, 0x13};
    SessionTestAccess::dispatch(on.kit->session, statChange);
    on.draw();
    EXPECT_NE(on.textCall("Changes 10/20"), nullptr);

    on.setLevel(5);
    on.draw();
    EXPECT_NE(on.textCall("Changes 0/0"), nullptr);
}

TEST(CharacterInfoScene, aPlusButtonClickIsTheWindowsAndNotTheWorlds)
{
    // The add-point request itself needs a game connection; the window's own tests check its bytes.
    CharacterInfoScene on;
    on.draw();
    on.kit->audio.takeRecorded();
    on.click(595.0f, 180.0f); // the second row's button
    EXPECT_FALSE(on.scene->testState().leftClickOnWorld);
    const std::vector<Audio::SoundRequest> sounds = on.kit->audio.takeRecorded();
    EXPECT_TRUE(std::any_of(sounds.begin(), sounds.end(),
                            [](const Audio::SoundRequest& s) { return s.path == "Sound/iButtonClick.wav"; }));

    // The same click with the window closed goes to the world.
    on.scene->testState().characterWindow.open = false;
    on.click(595.0f, 180.0f);
    EXPECT_TRUE(on.scene->testState().leftClickOnWorld);
}

} // namespace
} // namespace zq::test

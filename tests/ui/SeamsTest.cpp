// The seams interface tests stand on: the canvas's call record and font factor, flat textures in the texture
// cache, recorded sounds, recorded session requests, and the test kit's tables and item bytes.
#include "data/ClientInfo.hpp"
#include "data/GameTables.hpp"
#include "data/ItemStats.hpp"
#include "graphics/Texture.hpp"
#include "net/ItemRequests.hpp"
#include "net/ServerSession.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "tools/testkit/TableBuilders.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace
{

using zq::UiCall;
using zq::test::sameRect;

// Makes calls on the recording side of the canvas, the texture cache, the audio and an unconnected
// server session, then compares what was kept with values worked out by hand. The fixture supplies
// the canvas, textures and audio, while the session and the table builder are made inside their
// own tests. Canvas calls pile up until they are cleared or a new frame begins, whereas taking
// audio or session records also empties them. The last test checks that sparse tables answer for
// the gaps between their records and that packed item bytes read back to the fields they came
// from.
class SeamsTest : public zq::test::UiTest
{
};

TEST_F(SeamsTest, canvasRecordsEveryCallOnlyWhileSwitchedOn)
{
    const zq::Texture* flat = textures.addFlat("Interface/Flat.jpg", 32, 16, 1, 0xffffffff);
    canvas.drawText(10, 20, "Text", 0xff0000ff, 0x80000000);
    canvas.drawBoldText(10, 40, "Bold", 0xff00ff00);
    canvas.drawLargeText(10, 60, "Large", 0xffff0000);
    canvas.drawBrandText(10, 90, "Brand", 0xffffffff);
    canvas.fillRect(1, 2, 3, 4, 0x11223344);
    zq::UiRect source{0, 0, 16, 8};
    canvas.drawImage(flat, 5, 6, 7, 8, 0xfffefdfc, source, 2);
    canvas.drawRotatedImage(flat, 100, 100, 20, 10, 45, 0xff000000);
    canvas.drawQuad(nullptr, {zq::Vec2{10, 5}, zq::Vec2{30, 8}, zq::Vec2{25, 40}, zq::Vec2{4, 30}}, {}, 0xff00ffff, 1,
                    false);
    canvas.drawImageSkewed(flat, 1, 1, 2, 2, {0, 0, 1, 1}, 0xffffffff, 0);

    // The nine draws above must appear as nine records in call order, because the checks below
    // pick them out by index. One draw is therefore one record, however many glyphs or vertices it
    // needs.
    ASSERT_EQ(canvas.calls.size(), 9u);
    const UiCall& text = canvas.calls[0];
    EXPECT_EQ(text.kind, UiCall::Kind::Text);
    EXPECT_EQ(text.face, UiCall::Face::Text);
    EXPECT_EQ(text.text, "Text");
    EXPECT_TRUE(sameRect(text.rect, {10, 20, canvas.textWidth("Text"), canvas.lineHeight()}));
    EXPECT_EQ(text.colour, 0xff0000ffu);
    EXPECT_EQ(text.background, 0x80000000u);
    EXPECT_EQ(canvas.calls[1].face, UiCall::Face::Bold);
    EXPECT_FLOAT_EQ(canvas.calls[1].rect.width, canvas.boldTextWidth("Bold"));
    EXPECT_EQ(canvas.calls[2].face, UiCall::Face::Large);
    EXPECT_FLOAT_EQ(canvas.calls[2].rect.height, canvas.largeLineHeight());
    EXPECT_EQ(canvas.calls[3].face, UiCall::Face::Brand);
    EXPECT_EQ(canvas.calls[4].kind, UiCall::Kind::FillRect);
    EXPECT_TRUE(sameRect(canvas.calls[4].rect, {1, 2, 3, 4}));
    EXPECT_EQ(canvas.calls[4].colour, 0x11223344u);
    EXPECT_EQ(canvas.calls[4].face, UiCall::Face::None);
    const UiCall& image = canvas.calls[5];
    EXPECT_EQ(image.kind, UiCall::Kind::Image);
    EXPECT_TRUE(sameRect(image.rect, {5, 6, 7, 8}));
    EXPECT_TRUE(sameRect(image.source, {0, 0, 16, 8}));
    EXPECT_EQ(image.texture, flat);
    EXPECT_EQ(image.colour, 0xfffefdfcu);
    EXPECT_EQ(image.blend, 2);
    EXPECT_EQ(canvas.calls[6].kind, UiCall::Kind::RotatedImage);
    // A rotated image is placed by its centre but recorded as the box before rotation: centre
    // (100, 100) and size 20x10 give a corner at 100 - 10 = 90 and 100 - 5 = 95. The 45 degree
    // turn leaves no trace in the rectangle.
    EXPECT_TRUE(sameRect(canvas.calls[6].rect, {90, 95, 20, 10}));
    EXPECT_EQ(canvas.calls[7].kind, UiCall::Kind::Quad);
    // A quad is recorded by the bounding box of its corners. Here x runs from 4 to 30 and y from 5
    // to 40, hence a width of 26 and a height of 35.
    EXPECT_TRUE(sameRect(canvas.calls[7].rect, {4, 5, 26, 35}));
    EXPECT_EQ(canvas.calls[7].texture, nullptr);
    EXPECT_EQ(canvas.calls[8].kind, UiCall::Kind::SkewedImage);

    // Switching recording off only stops new entries, so the nine old ones stay readable.
    // Beginning a frame is what empties the list, and it does so even while recording is off.
    canvas.recording = false;
    canvas.fillRect(1, 2, 3, 4, 0xffffffff);
    EXPECT_EQ(canvas.calls.size(), 9u);
    canvas.beginFrame(640, 480);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(SeamsTest, fontFactorIsTheRegularSizeOverTheConfiguredHeight)
{
    EXPECT_FLOAT_EQ(canvas.fontFactor(), 1.0f);
    canvas.beginFrame(1536, 1536); // 2 x 12 pixels
    EXPECT_FLOAT_EQ(canvas.fontFactor(), 2.0f);

    // Both fallbacks must give a factor of 1, so that a caller can multiply or divide by it
    // without checking first: one canvas has no font at all, the other has a font whose configured
    // height of 0 could not serve as a divisor.
    zq::UiCanvas noFont({}, 12.0f);
    noFont.beginFrame(1536, 1536);
    EXPECT_FLOAT_EQ(noFont.fontFactor(), 1.0f);
    zq::UiCanvas noHeight(zq::embeddedFont(1), 12.0f);
    noHeight.setFont(zq::embeddedFont(1), 0.0f, false, false);
    noHeight.beginFrame(640, 480);
    EXPECT_FLOAT_EQ(noHeight.fontFactor(), 1.0f);
}

TEST_F(SeamsTest, flatTexturesAreRegisteredUnderDataPathsWithoutFiles)
{
    // A failed lookup yields the shared white texture and not null, so the pointer alone looks
    // like a usable picture. Comparing it with white() is how the failure shows.
    zq::Texture* missing = textures.get("Interface/Later.jpg", false);
    EXPECT_EQ(missing, &textures.white());

    // Backslashes and capitals are used on purpose: the name must be normalised to the same key as
    // the request above. The colour's top byte, 0x80, is below 0xff, which is why the texture
    // reports alpha.
    zq::Texture* flat = textures.addFlat("Interface\\Later.JPG", 380, 100, 2, 0x80ff0000);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->width, 380);
    EXPECT_EQ(flat->height, 100);
    EXPECT_EQ(flat->scale, 2);
    EXPECT_TRUE(flat->hasAlpha);
    // Every spelling of the name now gets it, including the request that failed before.
    EXPECT_EQ(textures.get("Interface/Later.jpg", false), flat);
    // The extension is normalised too, so a lookup by .ozj finds the texture registered as .JPG.
    EXPECT_EQ(textures.get("interface/later.ozj", true), flat);

    // Registering again replaces the texture in place: the pointer handed out stays valid.
    zq::Texture* again = textures.addFlat("Interface/Later.jpg", 24, 24, 0, 0xffffffff);
    EXPECT_EQ(again, flat);
    EXPECT_EQ(flat->width, 24);
    // A scale of 0 was passed in, and the texture keeps 1 as its lowest scale.
    EXPECT_EQ(flat->scale, 1);
    EXPECT_FALSE(flat->hasAlpha);

    // Kept for good: a purge after a map load leaves it.
    textures.tracking = true;
    textures.generation = 3;
    textures.purge();
    EXPECT_EQ(textures.get("Interface/Later.jpg", false), flat);
}

TEST_F(SeamsTest, audioRecordsRequestsWhetherOrNotADeviceRuns)
{
    audio.play("Sound/iButtonClick.wav", 0.5f);
    audio.playLoop("Sound/iDuskhold.wav");
    audio.stopLoop("Sound/iDuskhold.wav");
    audio.stop("Sound/pGetItem.wav");
    using Kind = zq::Audio::SoundRequest::Kind;
    // Order matters as much as content, since the whole list is compared. Requests that carry no
    // volume of their own, such as stopping or looping, are recorded with 1.0.
    const std::vector<zq::Audio::SoundRequest> expected{
        {Kind::Play, "Sound/iButtonClick.wav", 0.5f},
        {Kind::Loop, "Sound/iDuskhold.wav", 1.0f},
        {Kind::StopLoop, "Sound/iDuskhold.wav", 1.0f},
        {Kind::Stop, "Sound/pGetItem.wav", 1.0f},
    };
    EXPECT_EQ(audio.takeRecorded(), expected);
    // Taking the records hands them over and empties the list, so a second take shows only what
    // was requested in between.
    EXPECT_TRUE(audio.takeRecorded().empty());

    audio.setRecording(false);
    audio.play("Sound/iButtonClick.wav");
    EXPECT_TRUE(audio.takeRecorded().empty());
}

TEST(SessionRecordingTest, offlineRequestsAreRecordedOnlyWhenSwitchedOnAndChangeNoSerial)
{
    const zq::ClientInfo info = zq::test::testClientInfo();
    const zq::SimpleModulusKeys& keys = zq::test::testKeys(0);
    zq::ServerSession session(info, keys, keys, 0, "machine", zq::test::noPing);
    const std::array<std::uint8_t, 4> item{0x01, 0x08, 0x14, 0x00};

    session.moveItem(0, 12, item, 2, 5);
    EXPECT_TRUE(session.takeRecordedRequests().empty()); // off by default

    session.setRequestRecording(true);
    session.moveItem(0, 12, item, 2, 5);
    session.sendItemAction2B(20, 1);
    const std::vector<zq::ServerSession::RecordedRequest> recorded = session.takeRecordedRequests();
    ASSERT_EQ(recorded.size(), 2u);
    const zq::OutgoingPacket move = zq::buildMoveItem(0, 12, item, 2, 5);
    EXPECT_EQ(recorded[0].bytes, move.bytes);
    EXPECT_TRUE(recorded[0].encrypt);
    // The literal bytes pin the layout itself, since the comparison with buildMoveItem would still
    // pass if the builder changed. The second byte, 0x0B, equals the packet's eleven bytes: three
    // in front, two for the first two arguments, four for the item and two for the last two.
    EXPECT_EQ(recorded[0].bytes, (std::vector<std::uint8_t>{0xC1, 0x0B, 0x24, 0, 12, 0x01, 0x08, 0x14, 0x00, 2, 5}));
    EXPECT_FALSE(recorded[1].encrypt);
    // Recording must not use up a serial number: the bytes are kept as built, with encryption
    // noted only as a flag, and the counter stays at 0.
    EXPECT_EQ(session.nextSendSerial(), 0);
    EXPECT_FALSE(session.hasGameServer());
    EXPECT_TRUE(session.takeRecordedRequests().empty());

    session.moveItem(0, 12, item, 2, 5);
    session.setRequestRecording(false); // drops (and wipes) what was kept
    session.setRequestRecording(true);
    EXPECT_TRUE(session.takeRecordedRequests().empty());
}

TEST(TestKitTest, tablesKeepGapsAndItemBytesPackEveryField)
{
    zq::testkit::GameTablesBuilder builder;
    // The entries are added out of order to show that the index decides the place. The highest
    // index, 5, makes the table six long, and the unset places between read as empty strings, as
    // does index 6 beyond the end.
    builder.text(5, "five").text(2, "two");
    builder.item(40, zq::testkit::itemDefinition("Shield", 2, 2));
    zq::SkillDefinition skill;
    skill.name = "Strike";
    skill.manaCost = 9;
    builder.skill(3, skill).npcName(226, "Trainer");

    const zq::GameTables tables = builder.tables();
    ASSERT_NE(tables.texts, nullptr);
    EXPECT_EQ(tables.texts->size(), 6u);
    EXPECT_EQ(tables.text(5), "five");
    EXPECT_EQ(tables.text(2), "two");
    EXPECT_EQ(tables.text(3), "");
    EXPECT_EQ(tables.text(6), "");
    ASSERT_NE(tables.items.find(40), nullptr);
    EXPECT_EQ(tables.items.find(40)->name, "Shield");
    EXPECT_EQ(tables.items.size(40), (zq::ItemSize{2, 2}));
    EXPECT_EQ(tables.items.size(39), (zq::ItemSize{1, 1})); // a zero record in the gap
    EXPECT_EQ(tables.items.find(41), nullptr);
    ASSERT_NE(tables.skill(3), nullptr);
    EXPECT_EQ(tables.skill(3)->manaCost, 9);
    EXPECT_EQ(tables.skill(4), nullptr);
    EXPECT_EQ(tables.npcName(226), "Trainer");
    // Both views return the same address, so they share one record held by the builder's data and
    // do not each carry a copy.
    EXPECT_EQ(builder.gameData().item(40), tables.items.find(40));

    struct Case
    {
        zq::testkit::PackedItem item;
        zq::ItemBytes bytes;
    };
    // Type and option level are split over two bytes. Type 300 is 0x12C: 0x2C goes in byte 0 and
    // its ninth bit becomes 0x80 in byte 3. In byte 1, level 13 shifted left by three is 0x68, the
    // low two bits of option 7 add 0x03 and the two flags add 0x84, giving 0xEF. The option's
    // third bit is 0x40 in byte 3, which with 0x3F and 0x80 makes 0xFF.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, false, false}, {0x00, 0x00, 0x00, 0x00}},
        {{300, 13, 255, 0x3F, 7, true, true}, {0x2C, 0xEF, 0xFF, 0xFF}},
        {{255, 0, 0, 0, 0, false, false}, {0xFF, 0x00, 0x00, 0x00}},
        {{511, 2, 10, 1, 4, false, false}, {0xFF, 0x10, 0x0A, 0xC1}},
    };
    for (const Case& c : cases)
    {
        const zq::ItemBytes bytes = zq::testkit::packItem(c.item);
        EXPECT_EQ(bytes, c.bytes) << c.item.type;
        EXPECT_EQ(zq::itemTypeOf(bytes), c.item.type);
        EXPECT_EQ(zq::itemLevelOf(bytes), c.item.level);
        EXPECT_EQ(zq::optionLevelOf(bytes[1], bytes[3]), c.item.optionLevel);
        EXPECT_EQ(bytes[2], c.item.durability);
        // The mask is needed because the two upper bits of this byte belong to the type and the
        // option level.
        EXPECT_EQ(bytes[3] & 0x3F, c.item.excellent);
    }
    EXPECT_TRUE(zq::isNoItem(zq::testkit::kNoItemBytes));
    // The highest type that fits in nine bits, 511, must still count as an item when it is given
    // alone, so it cannot be confused with the empty marker.
    EXPECT_FALSE(zq::isNoItem(zq::testkit::packItem({511})));
}

} // namespace

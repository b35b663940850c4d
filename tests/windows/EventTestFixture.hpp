// The fixture of the event window tests: the recording canvas, flat art for the event boxes and the menu,
// game texts "T<id>" (with placeholders where the windows fill them), a bag and a session that records.
#pragma once

#include "data/ClientInfo.hpp"
#include "data/Inventory.hpp"
#include "net/ServerSession.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq::test
{

// Fills the textures, the game tables and a server session in its constructor, so that a test body
// can draw and click at once. GoogleTest builds a new fixture for each test, so these members
// carry nothing over. Windows draw on the inherited canvas, whose calls textCalls reads back;
// frames sent through session come back from requests. Art is recognised by comparing a call's
// texture pointer with the members set here.
class EventTest : public UiTest
{
protected:
    EventTest()
    {
        rowArt = textures.addFlat("Interface/Message_box1.jpg", 213, 40, 1, 0xff503020);
        edgeArt = textures.addFlat("Interface/Message_box2.jpg", 213, 5, 1, 0xff705040);
        ok = textures.addFlat("Interface/ok.jpg", 70, 21, 1, 0xff00a000);
        okLit = textures.addFlat("Interface/ok2.jpg", 70, 21, 1, 0xff00ff00);
        arrow = textures.addFlat("Interface/CursorSitDown.tga", 32, 32, 1, 0xffffffff);
        menuRow = textures.addFlat("Interface/Message_box.jpg", 213, 64, 1, 0xff402828);
        // Plain texts go in first and the ones with placeholders then replace them under the same
        // id. In the other order this loop would wipe the placeholders, and "T648 Hero" would be
        // drawn as "T648".
        for (int id = 0; id < 900; ++id)
        {
            builder.text(id, "T" + std::to_string(id));
        }
        for (int id : {645, 847})
        {
            builder.text(id, "T" + std::to_string(id) + " %d:%d-%d");
        }
        for (int id : {646, 848, 864, 866})
        {
            builder.text(id, "T" + std::to_string(id) + " %d:%d");
        }
        for (int id : {648, 861, 862, 863})
        {
            builder.text(id, "T" + std::to_string(id) + " %s");
        }
        for (int id = 640; id <= 646; ++id)
        {
            // 645 and 646 already have their longer patterns from the loops above; without this
            // test they would be cut down to a single %d.
            if (id != 645 && id != 646)
            {
                builder.text(id, "T" + std::to_string(id) + " %d");
            }
        }
        for (int id = 824; id <= 827; ++id)
        {
            builder.text(id, "T" + std::to_string(id) + " %d");
        }
        builder.item(434, testkit::itemDefinition("Ticket B", 1, 1));
        builder.item(467, testkit::itemDefinition("Ticket A", 1, 1));
        builder.item(469, testkit::itemDefinition("Arrow", 1, 1));
        // Switched on before the test body runs, so that requests also sees the first frame a test
        // causes.
        session.setRequestRecording(true);
    }

    const GameData& gameData() const { return builder.gameData(); }

    // The inventory is handed the address of the fixture's game data, so use it within the test
    // body.
    Inventory makeInventory() const { return Inventory(builder.tables().items, &builder.gameData()); }

    static void put(Inventory& inventory, int slot, int type, int level, int durability = 1)
    {
        // ASSERT_TRUE needs a void function and leaves just this helper: after a failed put the
        // test itself goes on, with the failure recorded.
        ASSERT_TRUE(inventory.put(slot, testkit::packItem({type, level, durability})));
    }

    std::vector<std::vector<std::uint8_t>> requests()
    {
        std::vector<std::vector<std::uint8_t>> frames;
        for (const ServerSession::RecordedRequest& request : session.takeRecordedRequests())
        {
            frames.push_back(request.bytes);
        }
        return frames;
    }

    /// Text calls whose text is exactly `text`.
    std::vector<UiCall> textCalls(const std::string& text) const
    {
        std::vector<UiCall> found;
        for (const UiCall& call : canvas.calls)
        {
            if (call.kind == UiCall::Kind::Text && call.text == text)
            {
                found.push_back(call);
            }
        }
        return found;
    }

    testkit::GameTablesBuilder builder;
    // Must stay declared above session: members are built in order of declaration and destroyed in
    // reverse, so this one exists before the session and outlives it.
    ClientInfo info = testClientInfo(); // the session keeps a reference
    ServerSession session{info, testKeys(0), testKeys(0), 0, "machine", noPing};
    const Texture* rowArt = nullptr;
    const Texture* edgeArt = nullptr;
    const Texture* ok = nullptr;
    const Texture* okLit = nullptr;
    const Texture* arrow = nullptr;
    const Texture* menuRow = nullptr;
};

// held keeps its default; a test that needs a pressed button sets it afterwards.
inline UiMouse mouseAt(float x, float y, bool clicked = false)
{
    UiMouse mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.clicked = clicked;
    return mouse;
}

} // namespace zq::test

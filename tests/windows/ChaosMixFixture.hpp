// The chaos mix window and the item message box over in-memory tables that know the mix items, with the
// inventory window as the hand, the chat window as the scene's message sink and the recording session.
#pragma once

#include "graphics/ModelLibrary.hpp"
#include "net/ServerSession.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "tests/windows/InventoryFixture.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"
#include "ui/chat/ChatWindow.hpp"
#include "windows/ChaosMixWindow.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/ItemMessageBox.hpp"
#include "world/PlayerModels.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zq::test
{

inline constexpr int kBlade = 10;    // 1 x 1, carries the option a level-4 item needs for the plain mix
inline constexpr int kLance = 0;     // 1 x 3
inline constexpr int kChaos = 399;   // 1 x 1
inline constexpr int kKeyA = 465;    // the two key items of a kind-2 mix
inline constexpr int kKeyB = 466;    //
inline constexpr int kFeather = 470; // with the chaos item: kind 6
inline constexpr int kTicket = 471;  // 471..474 never enter the box

inline testkit::GameTablesBuilder chaosMixTables()
{
    testkit::GameTablesBuilder builder;
    builder.item(kLance, testkit::itemDefinition("Lance", 1, 3));
    builder.item(kBlade, testkit::itemDefinition("Blade", 1, 1));
    for (const int type : {kChaos, 448, kKeyA, kKeyB, kFeather, kTicket, 472, 473, 474})
    {
        builder.item(type, testkit::itemDefinition("Item " + std::to_string(type), 1, 1));
    }
    builder.optionRule(ItemOptionRule{3, 60, 1, 0, 99, -1, -1, -1, -1});
    for (int id = 160; id < 900; ++id)
    {
        builder.text(id, "T" + std::to_string(id));
    }
    return builder;
}

class ChaosMixFixture : public UiTest
{
protected:
    ChaosMixFixture() { session.setRequestRecording(true); }

    static ItemBytes item(int type, int level = 0, int durability = 0)
    {
        return testkit::packItem({type, level, durability});
    }

    std::vector<std::vector<std::uint8_t>> sent()
    {
        std::vector<std::vector<std::uint8_t>> frames;
        for (ServerSession::RecordedRequest& request : session.takeRecordedRequests())
        {
            frames.push_back(std::move(request.bytes));
        }
        return frames;
    }

    static int bag(int column, int row) { return Inventory::kFirstBagSlot + row * 8 + column; }

    /// A fresh mouse at (x, y), clicked when asked.
    UiMouse mouseAt(float x, float y, bool clicked)
    {
        UiMouse m;
        m.x = x;
        m.y = y;
        m.clicked = clicked;
        return m;
    }

    /// Input with the keys pressed this frame.
    static Input keys(std::initializer_list<int> pressed)
    {
        Input in;
        for (const int key : pressed)
        {
            in.pressed[static_cast<std::size_t>(key)] = true;
        }
        return in;
    }

    /// The game texts of the chat lines, oldest first.
    std::vector<std::pair<std::string, zq::ChatKind>> chatLines() const
    {
        std::vector<std::pair<std::string, zq::ChatKind>> found;
        for (auto it = chat.log.lines.rbegin(); it != chat.log.lines.rend(); ++it)
        {
            found.emplace_back(it->text, it->kind);
        }
        return found;
    }

    testkit::GameTablesBuilder tables = chaosMixTables();
    ModelLibrary library{data, textures};
    PlayerModels players{&library, textures, &tables.gameData()};
    InventoryWindow inventory{textures, tables.gameData(), players, library};
    ClientInfo info = testClientInfo();
    ServerSession session{info, testKeys(0), testKeys(0), 0, "machine", noPing};
    ItemPrices prices;
    ChatWindow chat{textures, canvas, audio, tables.gameData()};
};

} // namespace zq::test

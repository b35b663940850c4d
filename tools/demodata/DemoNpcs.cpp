// What the town's NPCs and the companion need in the demo Data: the goods they deal in, their models, the NPCs'
// names and the archer's town chatter.
#include "tools/demodata/DemoGameData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitProps.hpp"

#include <array>
#include <string>

namespace zq::demodata
{

void addDemoNpcItems(std::vector<ItemDefinition>& items)
{
    const auto good = [&](int type, const char* name, std::uint32_t money)
    {
        ItemDefinition& d = items[static_cast<std::size_t>(type)];
        d.name = name;
        d.width = 1;
        d.height = 1;
        d.money = money;
        d.classRequirements = {1, 1, 1, 1};
    };
    good(12 * 32 + 15, "Chaos Stone", 150);
    good(14 * 32 + 19, "Event Ticket", 120);
    good(14 * 32 + 21, "Archer Token", 50);
    good(14 * 32 + 22, "Spirit Shard", 80);
}

void writeDemoNpcItemModels(const std::filesystem::path& folder)
{
    using testkit::KitPropBox;
    // A stone and a shard (turned blocks), a ticket (two crossed cards standing) and a token (a standing disc),
    // each in a colour of its own that reads in a bag cell. The stone and the shard stand on their origin; the
    // ticket and the token are placed by their middle in a cell, so they are built around it.
    const KitPropBox stone[] = {{{-12, -12, 0}, {12, 12, 24}, 0, {0.6f, 0.5f, 0}},
                                {{-8, -8, 4}, {8, 8, 20}, 0, {0, 0.8f, 0.8f}}};
    const KitPropBox shard[] = {{{-6, -6, 0}, {6, 6, 32}, 0, {0.3f, 0, 0.4f}}, {{-10, -4, 6}, {10, 4, 24}, 0}};
    const KitPropBox ticket[] = {{{-3, -16, -12}, {3, 16, 12}, 0}, {{-16, -3, -12}, {16, 3, 12}, 0}};
    const KitPropBox token[] = {
        {{-12, -3, -12}, {12, 3, 12}, 0}, {{-9, -3, -15}, {9, 3, 15}, 0}, {{-3, -12, -12}, {3, 12, 12}, 0}};
    struct Model
    {
        const char* path;
        std::span<const KitPropBox> boxes;
        const char* texture;
        std::array<std::uint8_t, 3> rgb;
    };
    const Model models[] = {{"Item/Jewel15.bmd", stone, "DemoChaosStone", {40, 200, 90}},
                            {"Item/Jewel22.bmd", shard, "DemoSpiritShard", {150, 220, 250}},
                            {"Item/Devil02.bmd", ticket, "DemoEventTicket", {240, 120, 30}},
                            {"Item/ConChip00.bmd", token, "DemoArcherToken", {230, 230, 90}}};
    for (const Model& m : models)
    {
        writeDemoModel(folder, m.path, testkit::kitProp(m.boxes, std::string(m.texture) + ".jpg"));
        testkit::writeFile((folder / "Item" / (std::string(m.texture) + ".OZJ")).string(),
                           testkit::solidOzj(8, m.rgb[0], m.rgb[1], m.rgb[2]));
    }
}

std::vector<NpcName> demoTownNpcNames()
{
    return {{235, "Herald Sevi"},
            {236, "Archer Vadi"},
            {238, "Alchemist Ysra"},
            {kDemoQuestGiverType, "Elder Maren"},
            {245, "Gatekeeper Orun"}};
}

void addDemoNpcTexts(std::vector<std::string>& texts)
{
    // What the archer says now and then while it stands in town.
    constexpr std::array<const char*, 5> kArcherChatter{
        "Archer tokens wanted! Bring them here.", "A steady hand wins the prize.", "Who will try the targets?",
        "Mind the goblins east of town.", "The herald has news of an event."};
    for (std::size_t i = 0; i < kArcherChatter.size(); ++i)
    {
        texts[700 + i] = kArcherChatter[i];
    }
    // The vault's fee line, the mixing window's words for an empty box and for the alchemist's ticket mix, and the
    // number pad's titles when the vault is locked and when its PIN is given.
    texts[266] = "Fee:";
    texts[601] = "Put in the items to mix.";
    texts[613] = "Stone and shard: a ticket.";
    texts[690] = "Enter the vault code";
    texts[693] = "Choose a vault code";
    texts[695] = "Four digits, then OK";
}

} // namespace zq::demodata

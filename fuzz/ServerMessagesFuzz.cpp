// Random frames through the item, NPC, trade/party/guild, event and notice message parsers, under a C1 and a
// C2 head with a true length: nothing may crash, read past the frame, or give a list longer than the frame
// can hold.
#include "net/EventMessages.hpp"
#include "net/ItemMessages.hpp"
#include "net/NoticeMessages.hpp"
#include "net/NpcMessages.hpp"
#include "net/SocialMessages.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace
{

void require(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// A list of `count` records of `recordSize` bytes from `first` must lie wholly inside the frame.
bool fits(std::size_t count, std::size_t first, std::size_t recordSize, std::size_t size)
{
    return count == 0 || first + count * recordSize <= size;
}

void parseAll(std::span<const std::uint8_t> frame)
{
    const std::size_t size = frame.size();
    if (const auto list = zq::parseInventory(frame))
    {
        require(fits(list->size(), 6, 5, size));
    }
    if (const auto list = zq::parseGroundItems(frame))
    {
        require(fits(list->size(), 5, 9, size));
    }
    if (const auto list = zq::parseGroundItemsVanish(frame))
    {
        require(fits(list->size(), 5, 2, size));
    }
    if (const auto list = zq::parseStackPrices(frame))
    {
        require(fits(list->size(), 6, 12, size));
    }
    zq::parseItemMoved(frame);
    zq::parsePickUp(frame);
    zq::parseDropAnswer(frame);
    zq::isItemUseDone(frame);
    zq::parseItemDeleted(frame);
    zq::parseDurability(frame);
    zq::parseItemPlaced(frame);
    if (const auto npc = zq::parseNpcEvent(frame))
    {
        require(fits(npc->items.size(), 6, 5, size) && fits(npc->prices.size(), 6, 16, size));
    }
    if (const auto social = zq::parseSocialEvent(frame))
    {
        require(social->partyMembers.size() <= zq::kPartyListCap && fits(social->partyMembers.size(), 5, 24, size));
        require(social->guildMembers.size() <= zq::kGuildMemberListCap &&
                fits(social->guildMembers.size(), 16, 12, size));
        require(fits(social->guilds.size(), 5, 40, size) && fits(social->idPairs.size(), 5, 4, size));
        require(social->bytes.size() <= size && social->name.size() <= 10);
    }
    if (const auto notice = zq::parseEventNotice(frame))
    {
        require(fits(notice->scores.size(), 5, 24, size) && fits(notice->ranking.size(), 6, 40, size));
        require(fits(notice->rectangles.size(), 7, 2, size) && fits(notice->names.size(), 12, 13, size));
        require(notice->text.size() <= 13);
    }
    if (const auto notice = zq::parseServerNotice(frame))
    {
        require(notice->text.size() <= 60 && notice->text2.size() <= 8);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    parseAll(input);
    // The same bytes as the body of a C1 frame (cut to what its length byte can say) and of a C2 frame.
    std::vector<std::uint8_t> c1{0xC1, 0};
    c1.insert(c1.end(), input.begin(), input.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(size, 253)));
    c1[1] = static_cast<std::uint8_t>(c1.size());
    parseAll(c1);
    std::vector<std::uint8_t> c2{0xC2, 0, 0};
    c2.insert(c2.end(), input.begin(), input.end());
    c2[1] = static_cast<std::uint8_t>(c2.size() >> 8);
    c2[2] = static_cast<std::uint8_t>(c2.size());
    parseAll(c2);
    return 0;
}

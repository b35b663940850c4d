// Random frames through the game-server dispatcher's whole chain: the input is cut into frames that the
// frame reader could have produced (C1 or C2 head with a true length) and a last one taken as it stands;
// nothing may crash, read past a frame, or give a list longer than its frame can hold.
#include "data/ClientInfo.hpp"
#include "net/ServerSession.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tools/testkit/CipherKeyGenerator.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

namespace
{

zq::ServerSession& session()
{
    static const zq::ClientInfo info = zq::test::testClientInfo();
    static const zq::SimpleModulusKeys keys = zq::testkit::generateKeySet(3);
    static zq::ServerSession instance(info, keys, keys, 0, "machine", zq::test::noPing);
    return instance;
}

void check(const std::vector<zq::SessionEvent>& events, std::size_t frameSize)
{
    for (const zq::SessionEvent& event : events)
    {
        // Every listed record took at least one byte of its frame.
        if (event.viewport.size() * 12 > frameSize || event.removedIds.size() * 2 > frameSize ||
            event.skills.size() * 3 > frameSize || event.moveList.size() * 48 > frameSize ||
            event.chatText.size() > frameSize || event.noticeText.size() > frameSize ||
            event.inventory.size() * 5 > frameSize || event.groundItems.size() * 9 > frameSize ||
            event.stackPrices.size() * 12 > frameSize || event.npc.items.size() * 5 > frameSize ||
            event.npc.prices.size() * 16 > frameSize || event.social.partyMembers.size() * 24 > frameSize ||
            event.social.guildMembers.size() * 12 > frameSize || event.social.guilds.size() * 42 > frameSize ||
            event.social.idPairs.size() * 4 > frameSize || event.social.bytes.size() > frameSize ||
            event.notice.scores.size() * 24 > frameSize || event.notice.ranking.size() * 40 > frameSize ||
            event.notice.rectangles.size() * 2 > frameSize || event.notice.names.size() * 13 > frameSize ||
            event.serverNotice.text.size() > frameSize)
        {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zq::ServerSession& s = session();
    std::size_t at = 0;
    // [form byte][body length][body...]: bit 0 of the form byte picks C2.
    while (size - at >= 2)
    {
        const bool c2 = (data[at] & 1) != 0;
        const std::size_t body = std::min<std::size_t>(data[at + 1], size - at - 2);
        std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(c2 ? 0xC2 : 0xC1)};
        const std::size_t total = body + (c2 ? 3 : 2);
        if (c2)
        {
            frame.push_back(static_cast<std::uint8_t>(total >> 8));
        }
        frame.push_back(static_cast<std::uint8_t>(total));
        frame.insert(frame.end(), data + at + 2, data + at + 2 + body);
        at += 2 + body;
        zq::SessionTestAccess::dispatch(s, frame);
        check(s.takeEvents(), frame.size());
    }
    zq::SessionTestAccess::dispatch(s, std::span<const std::uint8_t>(data, size));
    check(s.takeEvents(), size);
    return 0;
}

// Login road, server side.
#include "tools/testserver/LoginRoad.hpp"

#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/DataScrambler.hpp"
#include "tools/testserver/MessageFields.hpp"

#include <algorithm>

namespace zq::testserver
{

namespace
{

// Finishes a frame begun by start(): the length byte was left 0 there and can only be filled in
// once the whole message is written. The length counts the entire frame, header included. It is a
// single byte, so a message passed here must stay within 255 bytes; anything that can grow longer
// goes through c1OrC2.
Bytes loginC1(testkit::ByteWriter& w)
{
    Bytes frame = w.take();
    frame[1] = static_cast<std::uint8_t>(frame.size());
    return frame;
}

// A C1 frame, or a C2 frame (big-endian two-byte length) when the message does not fit in 255 bytes.
Bytes c1OrC2(testkit::ByteWriter& w)
{
    Bytes frame = w.take();
    if (frame.size() <= 0xFF)
    {
        frame[1] = static_cast<std::uint8_t>(frame.size());
        return frame;
    }
    // The C2 header is one byte longer, so a byte is inserted after the length byte and everything
    // from the opcode on moves up by one. The size is read after the insertion so that it counts
    // the new byte: a 257-byte C1 message becomes 258 bytes and starts C2 01 02, with the opcode
    // now at index 3.
    frame.insert(frame.begin() + 2, 0);
    frame[0] = 0xC2;
    frame[1] = static_cast<std::uint8_t>(frame.size() >> 8);
    frame[2] = static_cast<std::uint8_t>(frame.size());
    return frame;
}

testkit::ByteWriter start(std::uint8_t opcode)
{
    testkit::ByteWriter w;
    // The second byte is a placeholder for the length, which loginC1 or c1OrC2 overwrites; a frame
    // taken from the writer without one of them would carry length 0.
    w.u8(0xC1).u8(0).u8(opcode);
    return w;
}

testkit::ByteWriter start(std::uint8_t opcode, std::uint8_t subCode)
{
    testkit::ByteWriter w = start(opcode);
    w.u8(subCode);
    return w;
}

// Cuts a fixed-width field at its first zero byte. A field filled to the last byte has no zero;
// find then gives npos and substr keeps the whole field, so a ten-character name is read in full.
std::string fieldText(std::span<const std::uint8_t> field)
{
    std::string text(field.begin(), field.end());
    return text.substr(0, text.find('\0'));
}

// The size test comes first because it makes the four header bytes readable. The length byte is
// not compared, so callers that read further check the frame's size themselves.
bool is(std::span<const std::uint8_t> frame, std::uint8_t opcode, std::uint8_t subCode)
{
    return frame.size() >= 4 && frame[0] == 0xC1 && frame[2] == opcode && frame[3] == subCode;
}
} // namespace

std::optional<LoginRequest> readLoginRequest(std::span<const std::uint8_t> frame)
{
    // The layout is fixed: 4 header bytes, account 10, password 10, tick 4, version 5 and serial
    // 16 make 49. Requiring both the real size and the declared length to be 49 keeps every offset
    // below inside the frame.
    if (!is(frame, 0xF1, 0x01) || frame.size() != 49 || frame[1] != 49)
    {
        return std::nullopt;
    }
    std::array<std::uint8_t, kNameWidth> account{};
    std::array<std::uint8_t, kNameWidth> password{};
    std::copy_n(frame.begin() + 4, kNameWidth, account.begin());
    std::copy_n(frame.begin() + 14, kNameWidth, password.begin());
    // Both fields are unscrambled before fieldText sees them, because the zero that ends a short
    // name is scrambled along with the rest. Each field is passed separately, so neither depends
    // on the other's position in the frame.
    testkit::scrambleXor3(account);
    testkit::scrambleXor3(password);
    LoginRequest request;
    request.account = fieldText(account);
    request.password = fieldText(password);
    // The tick is little-endian: 78 56 34 12 reads as 0x12345678. The top byte is widened to
    // unsigned before its shift, since shifting an int by 24 could run into the sign bit.
    request.tick = static_cast<std::uint32_t>(frame[24] | frame[25] << 8 | frame[26] << 16) |
                   static_cast<std::uint32_t>(frame[27]) << 24;
    request.version = fieldText(frame.subspan(28, 5));
    request.serial = fieldText(frame.subspan(33, 16));
    return request;
}

Bytes helloFrame()
{
    testkit::ByteWriter w = start(0x00);
    w.u8(0x01);
    return loginC1(w);
}

Bytes serverListFrame(const std::vector<RoadServer>& servers)
{
    testkit::ByteWriter w = start(0xF4, 0x02);
    // The count is one byte, so the list can announce at most 255 servers. With 5 bytes of header
    // and 4 per server, 62 servers make 253 bytes and still fit a C1 frame; the 63rd turns it into
    // C2.
    w.u8(static_cast<std::uint8_t>(servers.size()));
    for (const RoadServer& server : servers)
    {
        w.u16(server.code).u8(server.load).u8(0xCC);
    }
    return c1OrC2(w);
}

Bytes serverNamesFrame(const std::vector<RoadServer>& servers)
{
    // Named servers are gathered first because the count is written ahead of the records and must
    // leave out the unnamed ones. Unlike the server list, this count takes two bytes, high byte
    // first.
    std::vector<const RoadServer*> named;
    for (const RoadServer& server : servers)
    {
        if (!server.name.empty())
        {
            named.push_back(&server);
        }
    }
    testkit::ByteWriter w = start(0xF4, 0x04);
    w.u8(static_cast<std::uint8_t>(named.size() >> 8)).u8(static_cast<std::uint8_t>(named.size()));
    for (const RoadServer* server : named)
    {
        w.u16(server->code).text(server->name, 32);
    }
    return c1OrC2(w);
}

Bytes addressFrame(const std::string& host, std::uint16_t port)
{
    testkit::ByteWriter w = start(0xF4, 0x03);
    w.text(host, 16).u16(port);
    return loginC1(w);
}

Bytes joinFrame(std::uint8_t result, std::uint16_t objectIndex, const std::string& version)
{
    testkit::ByteWriter w = start(0xF1, 0x00);
    w.u8(result).u8(static_cast<std::uint8_t>(objectIndex >> 8)).u8(static_cast<std::uint8_t>(objectIndex));
    w.text(version, 5);
    return loginC1(w);
}

Bytes loginResultFrame(std::uint8_t result)
{
    testkit::ByteWriter w = start(0xF1, 0x01);
    w.u8(result);
    return loginC1(w);
}

Bytes characterListFrame(const std::vector<RoadCharacter>& characters)
{
    testkit::ByteWriter w = start(0xF3, 0x00);
    // Each record takes 26 bytes after a 5-byte header, so five characters make 135 bytes. Nine
    // are the most that the one-byte length of loginC1 can describe (239 bytes).
    w.u8(static_cast<std::uint8_t>(characters.size()));
    for (const RoadCharacter& c : characters)
    {
        w.u8(c.slot).text(c.name, kNameWidth).u8(0xEE).u16(c.level).u8(c.controlCode).u8(c.classByte);
        w.bytes(c.appearance);
    }
    return loginC1(w);
}

Bytes createResultFrame(std::uint8_t result, const std::string& name, std::uint8_t slot)
{
    testkit::ByteWriter w = start(0xF3, 0x01);
    w.u8(result).text(name, kNameWidth).u8(slot);
    return loginC1(w);
}

Bytes deleteResultFrame(std::uint8_t result)
{
    testkit::ByteWriter w = start(0xF3, 0x02);
    w.u8(result);
    return loginC1(w);
}

Bytes deleteLevelLimitFrame(std::uint16_t level)
{
    testkit::ByteWriter w = start(0xDD, 0x00);
    w.u16(level);
    return loginC1(w);
}

Bytes classLimitFrame(std::uint8_t highestClass)
{
    testkit::ByteWriter w = start(0xDE);
    w.u8(highestClass);
    return loginC1(w);
}

Bytes logoutAnswerFrame(std::uint8_t result)
{
    testkit::ByteWriter w = start(0xF1, 0x02);
    w.u8(result);
    return loginC1(w);
}

std::uint8_t classOfCreateByte(std::uint8_t wire)
{
    // Class 2 arrives as 0x20 and gives 2; the low four bits are dropped.
    return static_cast<std::uint8_t>(wire >> 4);
}

std::uint8_t listClassByte(std::uint8_t classValue)
{
    // Value 9 is base class 1 plus 8: 1 << 5 is 0x20, and bit 4 adds 0x10, giving 0x30. Bits above
    // the low four are ignored.
    return static_cast<std::uint8_t>((classValue & 7) << 5 | ((classValue & 8) != 0 ? 0x10 : 0));
}

std::vector<Bytes> LoginRoad::answerConnect(std::span<const std::uint8_t> frame) const
{
    if (is(frame, 0xF4, 0x02) && frame.size() == 4)
    {
        // The names go out ahead of the list, as two separate frames in this order.
        return {serverNamesFrame(servers), serverListFrame(servers)};
    }
    if (is(frame, 0xF4, 0x03) && frame.size() == 6)
    {
        // The code is little-endian, so 01 00 asks for server 1. The first server with that code
        // answers; an unknown code falls through to the empty answer.
        const std::uint16_t code = static_cast<std::uint16_t>(frame[4] | frame[5] << 8);
        for (const RoadServer& server : servers)
        {
            if (server.code == code)
            {
                return {addressFrame(server.host, server.port)};
            }
        }
    }
    return {};
}

RoadAccount* LoginRoad::account()
{
    // The login is held as an index, so it stays right when the accounts vector reallocates. The
    // pointer made from it does not, and should be fetched anew for each request.
    return loggedIn ? &accounts[*loggedIn] : nullptr;
}

std::vector<Bytes> LoginRoad::answerGame(std::span<const std::uint8_t> frame)
{
    if (const std::optional<LoginRequest> login = readLoginRequest(frame))
    {
        // Every well-formed login is recorded, refused ones too, and drops the earlier login
        // first. A refusal therefore leaves nobody logged in, and the character requests below get
        // no answer.
        logins.push_back(*login);
        loggedIn.reset();
        // A scripted result skips the busy count as well as the checks, so busyLogins is not used
        // up by it.
        if (!scriptedLogins.empty())
        {
            const std::uint8_t result = scriptedLogins.front();
            scriptedLogins.pop_front();
            // The scripted code is sent whether or not the account exists. For an unknown name
            // loggedIn stays empty, so the client is told it is accepted but its list request gets
            // no answer.
            if (result == static_cast<std::uint8_t>(LoginAnswer::Accepted))
            {
                const auto known = std::find_if(accounts.begin(), accounts.end(),
                                                [&](const RoadAccount& a) { return a.account == login->account; });
                if (known != accounts.end())
                {
                    loggedIn = static_cast<std::size_t>(known - accounts.begin());
                }
            }
            return {loginResultFrame(result)};
        }
        if (busyLogins > 0)
        {
            --busyLogins;
            return {loginResultFrame(static_cast<std::uint8_t>(LoginAnswer::Busy))};
        }
        // Version and serial are checked before the account, so an outdated client hears
        // WrongVersion even when its name or password is wrong too.
        if (login->version != version || login->serial != serial)
        {
            return {loginResultFrame(static_cast<std::uint8_t>(LoginAnswer::WrongVersion))};
        }
        const auto found = std::find_if(accounts.begin(), accounts.end(),
                                        [&](const RoadAccount& a) { return a.account == login->account; });
        if (found == accounts.end())
        {
            return {loginResultFrame(static_cast<std::uint8_t>(LoginAnswer::NoSuchAccount))};
        }
        if (found->password != login->password)
        {
            return {loginResultFrame(static_cast<std::uint8_t>(LoginAnswer::WrongPassword))};
        }
        loggedIn = static_cast<std::size_t>(found - accounts.begin());
        return {loginResultFrame(static_cast<std::uint8_t>(LoginAnswer::Accepted))};
    }
    if (is(frame, 0xF1, 0x02) && frame.size() == 5)
    {
        logouts.push_back(frame[4]);
        return {logoutAnswerFrame(frame[4])};
    }
    // Null before a login. Each branch below tests it, so a character request that comes too early
    // ends at the empty answer.
    RoadAccount* const current = account();
    if (is(frame, 0xF3, 0x00) && current != nullptr)
    {
        std::vector<Bytes> answers{characterListFrame(current->characters)};
        if (deleteLevelLimit)
        {
            answers.push_back(deleteLevelLimitFrame(*deleteLevelLimit));
        }
        if (classLimit)
        {
            answers.push_back(classLimitFrame(*classLimit));
        }
        return answers;
    }
    if (is(frame, 0xF3, 0x01) && frame.size() == 15 && current != nullptr)
    {
        const std::string name = fieldText(frame.subspan(4, kNameWidth));
        std::vector<RoadCharacter>& characters = current->characters;
        const bool taken =
            std::any_of(characters.begin(), characters.end(), [&](const RoadCharacter& c) { return c.name == name; });
        // Finds the lowest free slot, so gaps left by deletions are filled first: with slots 0, 1
        // and 3 taken the new character gets 2.
        std::uint8_t slot = 0;
        while (
            std::any_of(characters.begin(), characters.end(), [&](const RoadCharacter& c) { return c.slot == slot; }))
        {
            ++slot;
        }
        if (!scriptedCreates.empty())
        {
            const std::uint8_t result = scriptedCreates.front();
            scriptedCreates.pop_front();
            // A scripted 1 goes on to the normal checks, so a taken name or a full account is
            // still refused.
            if (result != 1)
            {
                return {createResultFrame(result, name, 0)};
            }
        }
        // Slots 0 to 4 are open to new characters; a fifth taken slot pushes the search to 5 and
        // the creation is refused.
        if (name.empty() || taken || slot >= 5)
        {
            return {createResultFrame(0, name, 0)};
        }
        RoadCharacter created;
        created.slot = slot;
        created.name = name;
        created.classByte = listClassByte(classOfCreateByte(frame[14]));
        created.appearance = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0x00};
        characters.push_back(created);
        return {createResultFrame(1, name, slot)};
    }
    if (is(frame, 0xF3, 0x03) && frame.size() == 14 && current != nullptr)
    {
        const std::string name = fieldText(frame.subspan(4, kNameWidth));
        const std::vector<RoadCharacter>& characters = current->characters;
        // The name only has to belong to the account; the hero sent is the same one whichever
        // character is chosen.
        if (std::any_of(characters.begin(), characters.end(), [&](const RoadCharacter& c) { return c.name == name; }))
        {
            return {enterWorldFrame(hero)};
        }
        return {};
    }
    if (is(frame, 0xF3, 0x02) && frame.size() == 24 && current != nullptr)
    {
        const std::string name = fieldText(frame.subspan(4, kNameWidth));
        const std::string code = fieldText(frame.subspan(14, kNameWidth));
        std::vector<RoadCharacter>& characters = current->characters;
        // Looked up before the scripted result is read; nothing changes the vector until the
        // erase, so the iterator stays valid that long.
        const auto found =
            std::find_if(characters.begin(), characters.end(), [&](const RoadCharacter& c) { return c.name == name; });
        if (!scriptedDeletes.empty())
        {
            const std::uint8_t result = scriptedDeletes.front();
            scriptedDeletes.pop_front();
            if (result != 1)
            {
                return {deleteResultFrame(result)};
            }
        }
        const auto answer = [](DeleteAnswer a)
        { return std::vector<Bytes>{deleteResultFrame(static_cast<std::uint8_t>(a))}; };
        if (found == characters.end())
        {
            return answer(DeleteAnswer::NoSuchCharacter);
        }
        if (code != current->deleteCode)
        {
            return answer(DeleteAnswer::WrongCode);
        }
        // What the client refuses before it asks, the server refuses too.
        if ((found->controlCode & kBlockedControlBits) != 0 || (deleteLevelLimit && found->level >= *deleteLevelLimit))
        {
            // With a limit of 40 a level 39 character can go and a level 40 one is refused.
            // Without a limit only the control bits hold a character back.
            return answer(DeleteAnswer::Refused);
        }
        // The other characters keep their slot numbers, since the slot is stored and not derived
        // from the position.
        characters.erase(found);
        return answer(DeleteAnswer::Deleted);
    }
    return {};
}

std::optional<ReceivedFrame> LoginRoad::serveConnect(TestServer& server)
{
    std::optional<ReceivedFrame> received = server.receiveFrame();
    if (received)
    {
        for (const Bytes& answer : answerConnect(received->frame))
        {
            server.sendFrame(answer);
        }
    }
    return received;
}

std::optional<ReceivedFrame> LoginRoad::serveGame(TestServer& server)
{
    std::optional<ReceivedFrame> received = server.receiveFrame();
    if (received)
    {
        for (const Bytes& answer : answerGame(received->frame))
        {
            // The serial advances once per frame sent, not per request, and runs on across calls,
            // so a list with both limits uses three. As a byte it wraps from 255 to 0.
            server.sendFrame(answer, mServerSerial++);
        }
    }
    return received;
}

} // namespace zq::testserver

// The world's table of request handlers: which requests of an entered player it answers, the frame sizes
// each accepts, and the function that answers. Each area of the world adds its handlers from a file of its
// own (WorldMovement.cpp, WorldCombat.cpp, WorldItems.cpp, WorldChat.cpp); tools/testserver/README.md tells
// how to add one. Also the name of every request the client sends, for the log of those nobody answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq::testserver
{

class GameWorld;
struct WorldPlayer;

/// A request frame as a handler reads it (C1 form, the head at bytes 0-2).
class Request
{
public:
    explicit Request(std::span<const std::uint8_t> frame) : mFrame(frame) {}
    std::size_t size() const { return mFrame.size(); }
    std::uint8_t u8(std::size_t at) const { return mFrame[at]; }
    /// An object index: big-endian, the top bit masked off.
    std::uint16_t index(std::size_t at) const;
    /// A fixed-width text, up to its first zero byte.
    std::string text(std::size_t at, std::size_t width) const;
    /// The bytes from `at` to the first zero byte or the end.
    std::string textToEnd(std::size_t at) const;
    std::span<const std::uint8_t> bytes() const { return mFrame; }

private:
    std::span<const std::uint8_t> mFrame;
};

/// What a handler made of a request: answered (or ignored on purpose), or malformed, which closes the
/// connection.
enum class Handled
{
    Done,
    Malformed,
};

using RequestHandler = Handled (*)(GameWorld& world, WorldPlayer& player, const Request& request);

struct RequestEntry
{
    std::uint8_t opcode = 0;
    std::optional<std::uint8_t> subCode; ///< for the F1 and F3 families (byte 3)
    std::size_t minSize = 0;             ///< the frame's size, head included
    std::size_t maxSize = 0;
    RequestHandler handle = nullptr;
};

using RequestTable = std::vector<RequestEntry>;

// Each area adds its entries.
void addMovementRequests(RequestTable& table);
void addCombatRequests(RequestTable& table);
void addItemRequests(RequestTable& table);
void addChatRequests(RequestTable& table);
void addNpcRequests(RequestTable& table);
void addQuestRequests(RequestTable& table);
void addEventRequests(RequestTable& table);
void addSocialRequests(RequestTable& table);

/// Every area's entries.
const RequestTable& worldRequests();
/// The entry for a frame's opcode (and sub-code), or null.
const RequestEntry* findRequest(std::span<const std::uint8_t> frame);
/// What the client means by a frame ("walk", "talk to NPC", ...), or "request C1 XX" for an opcode the client
/// never sends.
std::string requestName(std::span<const std::uint8_t> frame);

} // namespace zq::testserver

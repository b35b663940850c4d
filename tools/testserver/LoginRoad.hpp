// The server side of the login road for the loopback servers: a server directory, accounts with their
// characters, the login check, and the frames of every answer, written from the byte layouts.
#pragma once

#include "tools/testserver/TestServer.hpp"
#include "tools/testserver/WorldMessages.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq::testserver
{

using Bytes = std::vector<std::uint8_t>;

struct RoadServer
{
    std::uint16_t code = 0;
    std::uint8_t load = 0;
    std::string name; ///< empty: left out of the name list
    std::string host; ///< where the address answer sends the client
    std::uint16_t port = 0;
};

struct RoadCharacter
{
    std::uint8_t slot = 0;
    std::string name;
    std::uint16_t level = 1;
    std::uint8_t controlCode = 0;
    std::uint8_t classByte = 0; ///< as on the wire: class in the top three bits, bit 4 adds 8
    std::array<std::uint8_t, 10> appearance{};
};

struct RoadAccount
{
    std::string account;
    std::string password;
    std::string deleteCode; ///< what a character deletion must quote
    std::vector<RoadCharacter> characters;
};

/// A login request as the server reads it: the scrambled fields undone.
struct LoginRequest
{
    std::string account;
    std::string password;
    std::uint32_t tick = 0;
    std::string version;
    std::string serial;
};
std::optional<LoginRequest> readLoginRequest(std::span<const std::uint8_t> frame);

// Answers, as plain C1 frames; the server list and the names become C2 frames when they exceed 255 bytes.
Bytes helloFrame();
Bytes serverListFrame(const std::vector<RoadServer>& servers);
Bytes serverNamesFrame(const std::vector<RoadServer>& servers);
Bytes addressFrame(const std::string& host, std::uint16_t port);
Bytes joinFrame(std::uint8_t result, std::uint16_t objectIndex, const std::string& version);
Bytes loginResultFrame(std::uint8_t result);
Bytes characterListFrame(const std::vector<RoadCharacter>& characters);
Bytes createResultFrame(std::uint8_t result, const std::string& name, std::uint8_t slot);
Bytes deleteResultFrame(std::uint8_t result);
/// C1 DD 00 [level u16]: from this level on characters may no longer be deleted.
Bytes deleteLevelLimitFrame(std::uint16_t level);
/// C1 DE [class u8]: the highest class index the creation dialog may offer.
Bytes classLimitFrame(std::uint8_t highestClass);
/// C1 F1 02 [result]: the answer to a logout.
Bytes logoutAnswerFrame(std::uint8_t result);

/// The class value a create request carries (the caller's class shifted left by 4 on the wire).
std::uint8_t classOfCreateByte(std::uint8_t wire);
/// The list's class byte for a class value: the base class in the top three bits, bit 4 for the second class.
std::uint8_t listClassByte(std::uint8_t classValue);

/// Login results this server gives.
enum class LoginAnswer : std::uint8_t
{
    WrongPassword = 0,
    Accepted = 1,
    NoSuchAccount = 2,
    Busy = 3, ///< the account is still in use; the client may try again later
    WrongVersion = 6,
};

/// Deletion results this server gives: each refusal its own, as the client words them apart (0, 3, and any
/// other code).
enum class DeleteAnswer : std::uint8_t
{
    Refused = 0, ///< the rules keep the character: blocked, or at the deletion level limit or above it
    Deleted = 1,
    NoSuchCharacter = 2, ///< the account has no character of that name
    WrongCode = 3,
};
/// The control code bits of a blocked character, which may not be deleted.
inline constexpr std::uint8_t kBlockedControlBits = 0x12;

/// The road's server-side state. The test thread receives a frame from a TestServer, asks the road for the
/// answers and sends them (`serve*` do the three steps). The road checks logins against its accounts, the
/// client's version and serial; serves the logged-in account's characters; creates and deletes them.
class LoginRoad
{
public:
    std::vector<RoadServer> servers;
    std::vector<RoadAccount> accounts;
    std::string version; ///< the five version digits the server speaks and expects
    std::string serial;  ///< the client serial it expects
    int busyLogins = 0;  ///< this many logins are answered Busy before the check runs
    /// Result codes given to the next logins in order, before busyLogins and the check; an answer of 1 logs
    /// the account in only when it exists.
    std::deque<std::uint8_t> scriptedLogins;
    std::uint16_t objectIndex = 0; ///< sent in the join answer
    WorldHero hero;                ///< sent in the enter-world answer to a character selection
    /// Result codes given to the next creations and deletions in order, in place of the checks; a refusal
    /// changes nothing, a 1 creates or deletes as the checks would.
    std::deque<std::uint8_t> scriptedCreates;
    std::deque<std::uint8_t> scriptedDeletes;
    /// Sent after every character list when set (events 11 and 12 of the client).
    std::optional<std::uint16_t> deleteLevelLimit;
    std::optional<std::uint8_t> classLimit;
    /// The logouts seen so far, by type, in order.
    std::vector<std::uint8_t> logouts;

    /// Connect server: the names and the list for F4 02, the address for F4 03 of a known code, else nothing.
    std::vector<Bytes> answerConnect(std::span<const std::uint8_t> frame) const;
    /// Game server: the login check for F1 01, the list (and the limits that are set) for F3 00, creation for
    /// F3 01, deletion for F3 02, the enter-world answer for F3 03 naming one of the account's characters, the
    /// answer to a logout F1 02 (its type back); nothing for every other request.
    std::vector<Bytes> answerGame(std::span<const std::uint8_t> frame);

    /// The logins seen so far, in order.
    std::vector<LoginRequest> logins;
    /// The account logged in on the current connection, when one is.
    std::optional<std::size_t> loggedIn;

    /// Receives one request, sends its answers (game answers enciphered with the road's serial counter).
    /// The received frame, or nothing on time-out or close.
    std::optional<ReceivedFrame> serveConnect(TestServer& server);
    std::optional<ReceivedFrame> serveGame(TestServer& server);

private:
    RoadAccount* account();
    std::uint8_t mServerSerial = 0;
};

} // namespace zq::testserver

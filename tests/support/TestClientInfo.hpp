// The client information, cipher keys and ping answer that the tests' sessions share.
#pragma once

#include "data/ClientInfo.hpp"
#include "data/SimpleModulusKeys.hpp"
#include "tools/testkit/CipherKeyGenerator.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace zq::test
{

/// The version a test gives where the join answer it checks carries one.
inline constexpr const char* kTestClientVersion = "1.02.05";

/// A loopback connect server, a stream key text and a serial of the stored widths; no version unless given,
/// since the session compares it with the one the join answer carries.
inline ClientInfo testClientInfo(std::string version = {})
{
    ClientInfo info;
    info.connectHost = "127.0.0.1";
    info.keyText = "a key text of thirty-two bytes..";
    info.serial = "k7Q2mZ9xW4bN1vR8";
    info.version = std::move(version);
    return info;
}

/// Generating a key set takes a while (longer under the sanitizers); the tests share the two: 0 for what the
/// client sends, 1 for what it receives.
inline const SimpleModulusKeys& testKeys(int which)
{
    static const SimpleModulusKeys toServer = testkit::generateKeySet(41);
    static const SimpleModulusKeys toClient = testkit::generateKeySet(42);
    return which == 0 ? toServer : toClient;
}

/// The prober of a session that must ping nobody: no host answers.
inline std::optional<std::uint32_t> noPing(const std::string& /*host*/, const std::atomic<bool>& /*stop*/)
{
    return std::nullopt;
}

} // namespace zq::test

// The loopback update server's threads: a long run keeps no thread per connection it ever had, and a connection
// the system refuses a thread for is closed while the server goes on.
#include "tools/updateserver/UpdateServer.hpp"

#include "tests/support/TestFolders.hpp"
#include "tests/support/ThreadsRefused.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

namespace
{

namespace fs = std::filesystem;
using zq::tools::UpdateServer;
using zq::tools::UpdateServerOptions;

constexpr const char* kBody = "twelve bytes";

// One GET on a connection of its own, read until the server closes it (a reset counts as a close). Gives what
// arrived, or nothing when the connection was still open after ten seconds.
std::optional<std::string> fetch(std::uint16_t port, const std::string& path)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const std::string request = "GET /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string received;
    for (int i = 0; i < 100; ++i)
    {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 100) > 0)
        {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
            {
                ::close(fd);
                return received;
            }
            received.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return std::nullopt;
}

bool answeredWithTheFile(const std::optional<std::string>& answer)
{
    return answer && answer->starts_with("HTTP/1.1 200 OK\r\n") && answer->ends_with(kBody);
}

fs::path servedFolder()
{
    const fs::path folder = zq::test::scratchFolder();
    std::ofstream(folder / "file.txt", std::ios::binary) << kBody;
    return folder;
}

// Each client reads its answer to the close before the next connects, so every earlier connection's thread is
// marked as ending when the next one is accepted: the server then holds the last connection's thread alone.
TEST(UpdateServerTest, theThreadsOfClosedConnectionsAreDroppedAsNewOnesCome)
{
    UpdateServer server{UpdateServerOptions(servedFolder())};
    constexpr int kConnections = 25;
    for (int i = 0; i < kConnections; ++i)
    {
        // A missing file ends its connection on another path than a served one.
        const std::optional<std::string> answer = fetch(server.port(), i % 5 == 4 ? "missing.txt" : "file.txt");
        ASSERT_TRUE(answer) << "connection " << i << " stayed open";
        EXPECT_TRUE(i % 5 == 4 ? answer->starts_with("HTTP/1.1 404") : answeredWithTheFile(answer)) << *answer;
    }
    EXPECT_EQ(server.requests().size(), std::size_t{kConnections});
    EXPECT_EQ(server.connectionThreads(), 1u);
}

// While every new thread asks for more stack than the address space holds, the system starts none: the
// connection that came is closed unanswered, and the server answers the next one once threads start again.
TEST(UpdateServerTest, aConnectionRefusedAThreadIsClosedAndTheServerGoesOn)
{
    UpdateServer server{UpdateServerOptions(servedFolder())};
    ASSERT_TRUE(answeredWithTheFile(fetch(server.port(), "file.txt")));

    zq::test::ThreadsRefused threadsRefused;
    ASSERT_TRUE(threadsRefused.inForce());
    const std::optional<std::string> refused = fetch(server.port(), "file.txt");
    EXPECT_TRUE(threadsRefused.lift());
    ASSERT_TRUE(refused) << "the refused connection stayed open";
    EXPECT_EQ(*refused, "");

    EXPECT_TRUE(answeredWithTheFile(fetch(server.port(), "file.txt")));
    EXPECT_EQ(server.requests().size(), 2u);
}

} // namespace

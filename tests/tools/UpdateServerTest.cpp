// The loopback update server's threads: a long run keeps no thread per connection it ever had, and a connection
// the system refuses a thread for is closed while the server goes on.
#include "tools/updateserver/UpdateServer.hpp"

#include "tests/support/TestFolders.hpp"
#include "tests/support/ThreadsRefused.hpp"
#include "tools/updateserver/UpdateServerCommand.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using zq::tools::UpdateServer;
using zq::tools::UpdateServerOptions;

constexpr const char* kBody = "twelve bytes";

// Sends one GET on a connection of its own, whose receive buffer holds `receiveBuffer` bytes when it is not 0;
// gives the socket.
int ask(std::uint16_t port, const std::string& path, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    if (receiveBuffer != 0)
    {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const std::string request = "GET /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    return fd;
}

// Reads what is waiting on the socket, at most `limit` bytes; false once the server has closed it.
bool take(int fd, std::string& received, std::size_t limit)
{
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, std::min(limit, sizeof buffer), MSG_DONTWAIT);
    if (n > 0)
    {
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return n != 0 && (n > 0 || errno == EAGAIN || errno == EWOULDBLOCK);
}

// Reads all that comes until the server closes the connection (or for at most a minute), then closes it too.
void readToTheClose(int fd, std::string& received)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool open = true;
    while (open && std::chrono::steady_clock::now() < deadline)
    {
        pollfd entry{fd, POLLIN, 0};
        ::poll(&entry, 1, 100);
        open = take(fd, received, std::size_t{1} << 20);
    }
    ::close(fd);
}

// One GET on a connection of its own, read until the server closes it (a reset counts as a close). Gives what
// arrived, or nothing when the connection was still open after ten seconds.
std::optional<std::string> fetch(std::uint16_t port, const std::string& path)
{
    const int fd = ask(port, path);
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

// A client on a slow line takes an answer a little at a time. A send that finds the system's buffer full is woken only
// once much of it is free again, at that pace far later than the stall time: while the client keeps taking bytes it is
// served to the end all the same. One that takes nothing for the stall time is given up.
TEST(UpdateServerTest, aSlowButMovingClientIsServedToTheEndAndAStoppedOneIsGivenUp)
{
    const fs::path folder = servedFolder();
    std::string big(384 << 10, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
    {
        big[i] = static_cast<char>(i * 7 + i / 4096);
    }
    std::ofstream(folder / "trickled.bin", std::ios::binary) << big;
    std::ofstream(folder / "big.bin", std::ios::binary) << big << big << big << big; // more than the buffers hold
    UpdateServerOptions options(folder);
    options.slowStep = std::chrono::milliseconds(0); // byte by byte as fast as the buffer takes them
    options.sendStall = std::chrono::milliseconds(1500);
    options.sendBuffer = 128 << 10; // not free again within the stall time at the client's pace
    UpdateServer server(options);
    server.setFault("trickled.bin", zq::tools::failWith(zq::tools::Fault::Slow));

    const int slow = ask(server.port(), "trickled.bin", 16384);
    std::string received;
    // About 40 KiB a second for a few stall times.
    const auto slowUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    bool open = true;
    while (open && std::chrono::steady_clock::now() < slowUntil)
    {
        open = take(slow, received, 2048);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(open) << "given up after " << received.size() << " bytes";
    readToTheClose(slow, received);
    EXPECT_TRUE(received.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(received.ends_with(big)) << received.size() << " bytes";

    const int stopped = ask(server.port(), "big.bin", 16384);
    ASSERT_TRUE(server.waitForRequests(2, std::chrono::seconds(10)));
    EXPECT_TRUE(server.waitForClosedConnections(std::chrono::seconds(10)));
    ::close(stopped);
}

// An answer that the system's buffers hold whole is not left to the system to deliver: a connection closed with bytes
// still on their way is given up by the system much sooner than an open one when the line loses packets. The server
// holds the connection until the client has taken everything, or nothing for the stall time.
TEST(UpdateServerTest, theConnectionStaysOpenUntilTheClientHasTheWholeAnswer)
{
    const fs::path folder = servedFolder();
    const std::string body(100000, 'x');
    std::ofstream(folder / "held.bin", std::ios::binary) << body;
    UpdateServerOptions options(folder);
    options.sendStall = std::chrono::seconds(20);
    options.sendBuffer = 1 << 20;
    UpdateServer server(options);

    const int fd = ask(server.port(), "held.bin", 16384);
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(10)));
    EXPECT_FALSE(server.waitForClosedConnections(std::chrono::milliseconds(500)));
    std::string received;
    readToTheClose(fd, received);
    EXPECT_TRUE(received.ends_with(body));
    EXPECT_TRUE(server.waitForClosedConnections(std::chrono::seconds(10)));
}

// The program's command line: --help (or -h) asks for the usage only, wherever it stands; an option is never taken
// for the folder; the rest is read whole or refused.
TEST(UpdateServerTest, theCommandLineGivesTheUsageOnHelpAndRefusesWhatMakesNoSense)
{
    using Arguments = std::vector<std::string>;
    for (const Arguments& help :
         {Arguments{"--help"}, Arguments{"-h"}, Arguments{"release", "--port", "8080", "--help"}})
    {
        const auto command = zq::tools::parseUpdateServerCommand(help);
        ASSERT_TRUE(command.has_value()) << help.front();
        EXPECT_TRUE(command->help) << help.front();
    }
    for (const Arguments& wrong :
         {Arguments{}, Arguments{"--port", "8080"}, Arguments{"-x"}, Arguments{"release", "--port"},
          Arguments{"release", "--port", "0"}, Arguments{"release", "--port", "65536"},
          Arguments{"release", "--port", "80x"}, Arguments{"release", "--fail", "a.txt=teapot"},
          Arguments{"release", "--fail", "a.txt=404:x"}, Arguments{"release", "--other", "a=b"}})
    {
        EXPECT_FALSE(zq::tools::parseUpdateServerCommand(wrong).has_value())
            << (wrong.empty() ? std::string("nothing") : wrong.front() + " " + wrong.back());
    }
    const auto command = zq::tools::parseUpdateServerCommand(Arguments{
        "release", "--port", "24480", "--fail", "patches/manifest.json=stall:2", "--redirect", "a=http://b/"});
    ASSERT_TRUE(command.has_value());
    EXPECT_FALSE(command->help);
    EXPECT_EQ(command->options.root, fs::path("release"));
    EXPECT_EQ(command->options.port, 24480);
    ASSERT_EQ(command->faults.size(), 2u);
    EXPECT_EQ(command->faults[0].first, "patches/manifest.json");
    EXPECT_EQ(command->faults[0].second.fault, zq::tools::Fault::Stall);
    EXPECT_EQ(command->faults[0].second.times, 2);
    EXPECT_EQ(command->faults[1].second.fault, zq::tools::Fault::Redirect);
    EXPECT_EQ(command->faults[1].second.location, "http://b/");
    EXPECT_TRUE(zq::tools::updateServerUsage().starts_with("usage: zq-updateserver FOLDER"));
}

} // namespace

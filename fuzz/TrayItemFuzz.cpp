// Calls the tray item's methods and properties with argument lists built from random bytes, over a direct peer
// connection: every call gets an answer, nothing crashes, and only a well-formed click asks for the window.
#include "platform/StatusNotifierItem.hpp"

#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <systemd/sd-id128.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{

// The item's connection (a server end, as the bus would be) and a caller's connection, in one process.
struct Peers
{
    sd_bus* server = nullptr;
    sd_bus* client = nullptr;
    sd_bus_slot* item = nullptr;
    bool restoreRequested = false;
    zq::platform::StatusNotifierItemState state;

    Peers()
    {
        int fds[2];
        sd_id128_t id;
        // The chain stops at the first failure. Each bus owns one end of the socket pair, and the
        // server role and its id must be set before sd_bus_start. Both ends are non-blocking
        // because a single thread drives them in turn.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0 ||
            sd_id128_randomize(&id) < 0 || sd_bus_new(&server) < 0 || sd_bus_set_fd(server, fds[0], fds[0]) < 0 ||
            sd_bus_set_server(server, 1, id) < 0 || sd_bus_start(server) < 0 || sd_bus_new(&client) < 0 ||
            sd_bus_set_fd(client, fds[1], fds[1]) < 0 || sd_bus_start(client) < 0)
        {
            __builtin_trap();
        }
        state.title = "VO Vovivi";
        // The state points at a member of this same object, so a copied or moved Peers would still
        // report into the old flag.
        state.restoreRequested = &restoreRequested;
        if (zq::platform::exportStatusNotifierItem(server, &item, state) < 0)
        {
            __builtin_trap();
        }
    }
};

// Reads the fuzz input front to back; past the end it gives zeros.
struct Input
{
    const std::uint8_t* data;
    std::size_t size;
    // The size drops before the read, and at zero the pointer stays put, so reading on is harmless
    // at the end.
    std::uint8_t byte() { return size ? (--size, *data++) : 0; }
    // The first byte is the highest: 01 02 03 04 gives 0x01020304, and an input that ends after 01
    // gives 0x01000000.
    std::uint32_t word()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            value = (value << 8) | byte();
        }
        return value;
    }
};

constexpr const char* kInterfaces[] = {"org.kde.StatusNotifierItem", "org.freedesktop.DBus.Properties",
                                       "org.freedesktop.DBus.Introspectable", "org.freedesktop.DBus.Peer",
                                       "org.example.Nothing"};
// Members are picked independently of the interface, so mismatched pairs such as Ping on the
// properties interface come up as well.
constexpr const char* kMembers[] = {"Activate", "SecondaryActivate", "ContextMenu", "Scroll", "Get", "GetAll",
                                    "Set",      "Introspect",        "Ping",        "Explode"};
constexpr const char* kPaths[] = {"/StatusNotifierItem", "/", "/StatusNotifierItem/x"};
constexpr const char* kWords[] = {
    "org.kde.StatusNotifierItem", "Title", "IconPixmap", "ToolTip", "Status", "ItemIsMenu", "", "vertical", "Nope"};

// A text: a known word or a few printable characters.
std::string text(Input& in)
{
    const std::uint8_t pick = in.byte();
    if (pick < 128)
    {
        // Half of the byte values choose a known word; 10 % 9 = 1 gives "Title".
        return kWords[pick % std::size(kWords)];
    }
    std::string out;
    for (std::uint8_t n = in.byte() % 12; n > 0; --n)
    {
        // The sum stays within 0x20 to 0x7E, so the string has no NUL and is valid UTF-8, which
        // D-Bus strings must be.
        out += static_cast<char>(0x20 + in.byte() % 0x5F);
    }
    return out;
}

// Appends one argument chosen by the input; its type goes into `signature`.
int appendArgument(sd_bus_message* m, Input& in, std::string& signature)
{
    switch (in.byte() % 10)
    {
    case 0:
        signature += 'i';
        return sd_bus_message_append(m, "i", static_cast<std::int32_t>(in.word()));
    case 1:
        signature += 'u';
        return sd_bus_message_append(m, "u", in.word());
    case 2:
        signature += 's';
        // The temporary string lives until the append returns, and by then the message holds its
        // own copy.
        return sd_bus_message_append(m, "s", text(in).c_str());
    case 3:
        signature += 'b';
        return sd_bus_message_append(m, "b", in.byte() & 1);
    case 4:
        signature += 'v';
        // A variant takes its content's type string as an extra argument ahead of the value.
        return in.byte() & 1 ? sd_bus_message_append(m, "v", "s", text(in).c_str())
                             : sd_bus_message_append(m, "v", "i", static_cast<std::int32_t>(in.word()));
    case 5:
        signature += "ai";
        // An array takes its element count first, here 2, then that many values.
        return sd_bus_message_append(m, "ai", 2, static_cast<std::int32_t>(in.word()),
                                     static_cast<std::int32_t>(in.word()));
    case 6:
        signature += 'y';
        return sd_bus_message_append(m, "y", in.byte());
    case 7:
        signature += 'd';
        return sd_bus_message_append(m, "d", static_cast<double>(in.word()) / 7.0);
    case 8:
        signature += 'o';
        // The path is fixed because an append with a malformed object path fails, and the caller
        // traps on failure.
        return sd_bus_message_append(m, "o", "/x");
    default:
        // A struct of two integers is recorded as "(ii)", not "ii", so it does not count as a
        // click.
        signature += "(ii)";
        return sd_bus_message_append(m, "(ii)", static_cast<std::int32_t>(in.word()),
                                     static_cast<std::int32_t>(in.word()));
    }
}

// An error reply also lands here, so a refused call counts as answered.
int answered(sd_bus_message*, void* userdata, sd_bus_error*)
{
    *static_cast<bool*>(userdata) = true;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The connection is made once and serves all later runs, so state left by one input has to be
    // reset before the next call.
    static Peers peers;
    Input in{data, size};
    const std::string interface = kInterfaces[in.byte() % std::size(kInterfaces)];
    const std::string member = kMembers[in.byte() % std::size(kMembers)];
    // One byte value in eight leaves the item's own path: 16 followed by 3 gives index 1 + 1 = 2,
    // the child path.
    const std::string path = kPaths[in.byte() % 8 == 0 ? 1 + in.byte() % 2 : 0];
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_method_call(peers.client, &m, nullptr, path.c_str(), interface.c_str(), member.c_str()) < 0)
    {
        __builtin_trap();
    }
    std::string signature;
    for (std::uint8_t count = in.byte() % 6; count > 0; --count)
    {
        if (appendArgument(m, in, signature) < 0)
        {
            __builtin_trap();
        }
    }
    peers.restoreRequested = false;
    bool answer = false;
    sd_bus_slot* slot = nullptr;
    // The call is asynchronous because the server end runs on this same thread; a blocking call
    // would wait for a reply nobody was producing.
    if (sd_bus_call_async(peers.client, &slot, m, answered, &answer, 0) < 0)
    {
        __builtin_trap();
    }
    sd_bus_message_unref(m);
    // The server goes first in each round so it can handle the call before the client looks for
    // the reply. The round limit turns a missing answer into a trap instead of a hang.
    for (int round = 0; round < 1000 && !answer; ++round)
    {
        if (sd_bus_process(peers.server, nullptr) < 0 || sd_bus_process(peers.client, nullptr) < 0)
        {
            __builtin_trap();
        }
    }
    // The slot holds the address of the local `answer`, so it must be released before this
    // function returns.
    sd_bus_slot_unref(slot);
    // Every call is answered, and only a click with two integers on the item asks for the window.
    const bool click = path == "/StatusNotifierItem" && interface == "org.kde.StatusNotifierItem" &&
                       (member == "Activate" || member == "SecondaryActivate") && signature == "ii";
    // The flag must equal the expectation both ways: a proper click that does not ask for the
    // window fails just like a stray request.
    if (!answer || peers.restoreRequested != click)
    {
        __builtin_trap();
    }
    return 0;
}

// Loopback update server for tests and the demo: serves a release folder over HTTP or HTTPS on 127.0.0.1,
// logs every request, and fails on request in the ways a real server or network can.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zq::tools
{

/// One request as the server saw it.
struct RequestRecord
{
    std::string method;
    std::string target;         ///< as sent: path and query
    std::string userAgent;      ///< empty when the header was missing
    std::size_t connection = 0; ///< which accepted connection carried it, counting from 1
};

/// A way to answer a path other than with its file.
enum class Fault
{
    NotFound,    ///< 404 with a short body
    ServerError, ///< 500 with a short body
    Slow,        ///< the file, one byte per slow step, for as long as the client keeps reading
    Stall,       ///< the status line and headers of the file, then silence until the server stops
    Truncated,   ///< headers announce the whole file, half of it is sent, then the connection closes
    WrongBytes,  ///< the file with its first byte changed
    Overlong,    ///< the file on a connection left open, one stray byte after it a slow step later, then a hang-up
    Redirect,    ///< `status` with a Location header of `location`
};

struct FaultRule
{
    Fault fault = Fault::NotFound;
    int times = -1;       ///< how many requests it answers before the file is served again; -1: all
    std::string location; ///< for Redirect
    int status = 302;     ///< for Redirect
};

/// A fault answering `times` requests (-1: all).
inline FaultRule failWith(Fault fault, int times = -1)
{
    FaultRule rule;
    rule.fault = fault;
    rule.times = times;
    return rule;
}

/// A redirect to `location` with the given status, for every request.
inline FaultRule redirectTo(std::string location, int status = 302)
{
    FaultRule rule;
    rule.fault = Fault::Redirect;
    rule.location = std::move(location);
    rule.status = status;
    return rule;
}

struct UpdateServerOptions
{
    explicit UpdateServerOptions(std::filesystem::path folder = {}) : root(std::move(folder)) {}

    std::filesystem::path root;                    ///< the folder served; targets map to files below it
    std::chrono::milliseconds slowStep{50};        ///< pause between the bytes of a Slow answer, and before an
                                                   ///< Overlong answer's stray byte
    std::string certificateFile;                   ///< PEM chain; with `keyFile` the server speaks HTTPS
    std::string keyFile;                           ///< PEM private key
    std::function<void(const RequestRecord&)> log; ///< called for every request, on the connection's thread
    bool keepAlive = false; ///< answer further requests on a connection after a plain file (benchmarks)
    /// A client that takes no byte of an answer for this long is given up; one that keeps taking bytes, however
    /// slowly, is served to the end. Longer than the launcher's own stall time: on a slow line shared by several
    /// downloads a connection's bytes come seconds apart, and it is the client that decides the line is dead.
    std::chrono::milliseconds sendStall{30000};
    int sendBuffer = 0;     ///< bytes the system may hold of a connection's answers (SO_SNDBUF); 0: its own choice
    std::uint16_t port = 0; ///< 0: a port the system picks
};

/// Listens on 127.0.0.1 at the given port or one the system picks, answering each connection on its own thread with
/// "Connection: close" (unless `keepAlive` is set, where plain files leave the connection open). A connection closes
/// once the client has acknowledged all it was sent, has hung up, or has taken nothing for `sendStall`. The destructor
/// stops listening, ends slow and stalled answers and joins every thread. The thread of a closed connection is joined
/// and dropped when the next connection comes. A connection the system refuses a thread for is closed unanswered.
/// Construction throws std::runtime_error when the socket, the TLS setup or the listening thread fails.
class UpdateServer
{
public:
    explicit UpdateServer(UpdateServerOptions options);
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    std::uint16_t port() const { return mPort; }
    /// "http://127.0.0.1:PORT/" or "https://127.0.0.1:PORT/".
    std::string baseUrl() const;

    /// Answers requests for `path` (relative, without query) with `rule` from now on.
    void setFault(const std::string& path, FaultRule rule);
    void clearFaults();

    std::vector<RequestRecord> requests() const;
    /// Waits until at least `count` requests were logged; false when `timeout` passed first.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    /// Waits until every connection accepted so far is closed, so that all the server sent on them has been sent;
    /// false when `timeout` passed first.
    bool waitForClosedConnections(std::chrono::milliseconds timeout) const;

    /// The connection threads held now: those still serving and those whose connection closed after the last
    /// one came.
    std::size_t connectionThreads() const;

private:
    struct Tls;
    struct Connection
    {
        std::thread thread;
        std::atomic<bool> closed{false}; ///< set just before the socket closes: joining then waits for little
    };
    void acceptLoop();
    void serve(int fd, std::atomic<bool>& closed, std::size_t number);
    void answerRequests(int fd, std::atomic<bool>& closed, std::size_t number);

    UpdateServerOptions mOptions;
    std::unique_ptr<Tls> mTls;
    int mListen = -1;
    std::uint16_t mPort = 0;
    std::atomic<bool> mStopping{false};
    mutable std::mutex mMutex;
    mutable std::condition_variable mLogged;
    std::vector<RequestRecord> mRequests;
    std::map<std::string, FaultRule> mFaults;
    std::list<Connection> mConnections; ///< a list: each thread holds its own entry's flag
    std::size_t mAccepted = 0;
    std::thread mAcceptor;
};

} // namespace zq::tools

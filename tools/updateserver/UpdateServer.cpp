// Sockets, the request reader, the answers and their faults; OpenSSL when the server speaks HTTPS.
#include "tools/updateserver/UpdateServer.hpp"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace zq::tools
{

struct UpdateServer::Tls
{
    SSL_CTX* context = nullptr;
    ~Tls() { SSL_CTX_free(context); }
};

namespace
{

// How long one send waits for room before the channel looks at the client's progress and at the server stopping.
constexpr std::chrono::milliseconds kSendSlice{250};

// One accepted connection, plain or TLS. `closed` is set just before the socket closes: a client that saw the
// close finds the connection's thread marked as ending. Sends wait at most kSendSlice at a time (SO_SNDTIMEO).
class Channel
{
public:
    Channel(int fd, SSL* ssl, std::atomic<bool>& closed, std::chrono::milliseconds stall,
            const std::atomic<bool>& stopping)
        : mFd(fd), mSsl(ssl), mClosed(closed), mStall(stall), mStopping(stopping)
    {
    }
    ~Channel()
    {
        if (mSsl != nullptr)
        {
            SSL_shutdown(mSsl);
            SSL_free(mSsl);
        }
        awaitDelivery();
        mClosed = true;
        ::close(mFd);
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    int fd() const { return mFd; }

    // Sends all of `bytes`, giving the client up only once it has taken nothing for the stall time or the server
    // stops. A send that finds the system's buffer full is woken only once much of it is free again, which at a
    // slow client's pace can take far longer than the stall time while the client keeps taking bytes: what it has
    // acknowledged meanwhile is the measure of its progress.
    bool sendAll(std::string_view bytes)
    {
        auto progressed = std::chrono::steady_clock::now();
        while (!bytes.empty())
        {
            if (mStopping)
            {
                return false;
            }
            long n = 0;
            bool waited = false;
            if (mSsl != nullptr)
            {
                // A write that waited is repeated with the same bytes, as TLS requires.
                n = SSL_write(mSsl, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)));
                waited = n <= 0 && SSL_get_error(mSsl, static_cast<int>(n)) == SSL_ERROR_WANT_WRITE;
            }
            else
            {
                n = ::send(mFd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                waited = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            }
            const auto now = std::chrono::steady_clock::now();
            if (n > 0)
            {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                progressed = now;
                mUnacknowledged += n; // at least: TLS adds its framing
                continue;
            }
            int left = 0;
            if (!waited || ::ioctl(mFd, SIOCOUTQ, &left) != 0)
            {
                return false;
            }
            if (left < mUnacknowledged)
            {
                progressed = now;
            }
            mUnacknowledged = left;
            if (now - progressed >= mStall)
            {
                mGivenUp = true;
                return false;
            }
        }
        return true;
    }

    // Waits until the client has acknowledged all that was sent, has hung up or has taken nothing for the stall
    // time, or until the server stops. A connection closed with bytes still on their way is left to the system,
    // which gives it up much sooner than an open one when the line loses packets.
    void awaitDelivery() const
    {
        auto progressed = std::chrono::steady_clock::now();
        long last = std::numeric_limits<long>::max();
        int left = 0;
        while (!mGivenUp && !mStopping && ::ioctl(mFd, SIOCOUTQ, &left) == 0 && left > 0)
        {
            const auto now = std::chrono::steady_clock::now();
            if (left < last)
            {
                progressed = now;
            }
            last = left;
            pollfd hangUp{mFd, POLLRDHUP, 0};
            if (now - progressed >= mStall || ::poll(&hangUp, 1, 50) != 0)
            {
                return;
            }
        }
    }

    // Waits up to `ms` for bytes; gives the count read, 0 when the peer closed, -1 on error or time-out.
    long receive(char* buffer, std::size_t size, int ms)
    {
        if (mSsl == nullptr || SSL_pending(mSsl) == 0)
        {
            pollfd p{mFd, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0)
            {
                return -1;
            }
        }
        if (mSsl != nullptr)
        {
            const int n = SSL_read(mSsl, buffer, static_cast<int>(size));
            return n > 0 ? n : (SSL_get_error(mSsl, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
        }
        const ssize_t n = ::recv(mFd, buffer, size, 0);
        return n >= 0 ? n : -1;
    }

private:
    int mFd;
    SSL* mSsl;
    std::atomic<bool>& mClosed;
    std::chrono::milliseconds mStall;
    const std::atomic<bool>& mStopping;
    long mUnacknowledged = 0; // bytes sent the client has not acknowledged, as last seen
    bool mGivenUp = false;    // the client took nothing for the stall time: the connection closes at once
};

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string reason(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 404:
        return "Not Found";
    default:
        return "Internal Server Error";
    }
}

std::string head(int status, std::size_t length, const std::string& extra = "", bool keepAlive = false)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
           "\r\nContent-Length: " + std::to_string(length) + "\r\nContent-Type: application/octet-stream\r\n" + extra +
           (keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n");
}

// The file under `root` for a request path, refusing anything that could leave the folder.
std::optional<std::filesystem::path> servedFile(const std::filesystem::path& root, const std::string& path)
{
    if (path.empty() || path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
    {
        return std::nullopt;
    }
    std::size_t start = 0;
    while (start <= path.size())
    {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string component = path.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..")
        {
            return std::nullopt;
        }
        start = slash + 1;
    }
    const auto file = root / path;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
    {
        return std::nullopt;
    }
    return file;
}

std::optional<std::string> readWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A plain answer of the whole file, read and sent a piece at a time so large files cost little memory.
bool sendFile(Channel& channel, const std::filesystem::path& file, bool keepAlive)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
    {
        const std::string body = "not found\n";
        channel.sendAll(head(404, body.size()) + body);
        return false;
    }
    const auto size = static_cast<std::size_t>(in.tellg());
    in.seekg(0);
    if (!channel.sendAll(head(200, size, "", keepAlive)))
    {
        return false;
    }
    std::vector<char> piece(std::min<std::size_t>(size, 1 << 20));
    for (std::size_t left = size; left > 0;)
    {
        const std::size_t n = std::min(left, piece.size());
        if (!in.read(piece.data(), static_cast<std::streamsize>(n)) ||
            !channel.sendAll(std::string_view(piece.data(), n)))
        {
            return false;
        }
        left -= n;
    }
    return true;
}

} // namespace

UpdateServer::UpdateServer(UpdateServerOptions options) : mOptions(std::move(options))
{
    // A client that hangs up mid-answer must not end the process; TLS writes cannot pass MSG_NOSIGNAL.
    std::signal(SIGPIPE, SIG_IGN);
    if (!mOptions.certificateFile.empty() || !mOptions.keyFile.empty())
    {
        mTls = std::make_unique<Tls>();
        mTls->context = SSL_CTX_new(TLS_server_method());
        if (mTls->context == nullptr ||
            SSL_CTX_use_certificate_chain_file(mTls->context, mOptions.certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(mTls->context, mOptions.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        {
            throw std::runtime_error("update server: cannot load the certificate " + mOptions.certificateFile +
                                     " and key " + mOptions.keyFile);
        }
    }
    mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(mOptions.port);
    socklen_t length = sizeof address;
    if (mListen >= 0 && mOptions.port != 0)
    {
        // A fixed port is taken again right after an earlier run; one that something listens on still fails.
        const int on = 1;
        ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    if (mListen < 0 || ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(mListen, 64) != 0 || ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        if (mListen >= 0)
        {
            ::close(mListen);
        }
        if (mOptions.port != 0)
        {
            throw std::runtime_error("update server: port " + std::to_string(mOptions.port) +
                                     " on 127.0.0.1 is not free");
        }
        throw std::runtime_error("update server: cannot listen on 127.0.0.1");
    }
    mPort = ntohs(address.sin_port);
    try
    {
        mAcceptor = std::thread([this] { acceptLoop(); });
    }
    catch (const std::system_error& error)
    {
        ::close(mListen);
        throw std::runtime_error(std::string("update server: cannot start its thread: ") + error.what());
    }
}

UpdateServer::~UpdateServer()
{
    mStopping = true;
    mAcceptor.join();
    ::close(mListen);
    std::list<Connection> connections;
    {
        const std::lock_guard lock(mMutex);
        connections.swap(mConnections);
    }
    for (Connection& connection : connections)
    {
        connection.thread.join();
    }
}

std::string UpdateServer::baseUrl() const
{
    return std::string(mTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(mPort) + "/";
}

void UpdateServer::setFault(const std::string& path, FaultRule rule)
{
    const std::lock_guard lock(mMutex);
    mFaults[path] = std::move(rule);
}

void UpdateServer::clearFaults()
{
    const std::lock_guard lock(mMutex);
    mFaults.clear();
}

std::vector<RequestRecord> UpdateServer::requests() const
{
    const std::lock_guard lock(mMutex);
    return mRequests;
}

bool UpdateServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mMutex);
    return mLogged.wait_for(lock, timeout, [&] { return mRequests.size() >= count; });
}

bool UpdateServer::waitForClosedConnections(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mMutex);
    return mLogged.wait_for(lock, timeout,
                            [&]
                            {
                                return std::all_of(mConnections.begin(), mConnections.end(),
                                                   [](const Connection& connection)
                                                   { return connection.closed.load(); });
                            });
}

std::size_t UpdateServer::connectionThreads() const
{
    const std::lock_guard lock(mMutex);
    return mConnections.size();
}

void UpdateServer::acceptLoop()
{
    while (!mStopping)
    {
        pollfd p{mListen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
        {
            continue;
        }
        const int fd = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
        {
            continue;
        }
        // The threads of closed connections are joined as new ones come, so a long run holds only those that
        // serve. Their sockets are closed already: the joins wait for nothing but the threads' return.
        std::list<Connection> ended;
        {
            const std::lock_guard lock(mMutex);
            for (auto it = mConnections.begin(); it != mConnections.end();)
            {
                const auto next = std::next(it);
                if (it->closed)
                {
                    ended.splice(ended.end(), mConnections, it);
                }
                it = next;
            }
        }
        for (Connection& connection : ended)
        {
            connection.thread.join();
        }
        const std::lock_guard lock(mMutex);
        Connection& connection = mConnections.emplace_back();
        const std::size_t number = ++mAccepted;
        try
        {
            connection.thread = std::thread([this, fd, number, &connection] { serve(fd, connection.closed, number); });
        }
        catch (const std::system_error&)
        {
            // Without a thread the connection is closed unanswered; the server goes on with the next one.
            mConnections.pop_back();
            ::close(fd);
        }
    }
}

void UpdateServer::serve(int fd, std::atomic<bool>& closed, std::size_t number)
{
    answerRequests(fd, closed, number);
    // The connection is closed now: wake those waiting for that.
    const std::lock_guard lock(mMutex);
    mLogged.notify_all();
}

void UpdateServer::answerRequests(int fd, std::atomic<bool>& closed, std::size_t number)
{
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const auto slice = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::max(std::chrono::milliseconds(1), std::min(kSendSlice, mOptions.sendStall)))
                           .count();
    timeval sendTimeout{static_cast<time_t>(slice / 1000000), static_cast<suseconds_t>(slice % 1000000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    if (mOptions.sendBuffer > 0)
    {
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &mOptions.sendBuffer, sizeof mOptions.sendBuffer);
    }
    if (mOptions.keepAlive)
    {
        // A short answer must not wait for the acknowledgement of the previous one.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    SSL* ssl = nullptr;
    if (mTls)
    {
        ssl = SSL_new(mTls->context);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1)
        {
            SSL_free(ssl);
            closed = true;
            ::close(fd);
            return;
        }
    }
    Channel channel(fd, ssl, closed, mOptions.sendStall, mStopping);
    std::string pending;
    // The pause of slow answers, cut short when the server stops.
    const auto slowStep = [this]
    {
        const auto next = std::chrono::steady_clock::now() + mOptions.slowStep;
        while (!mStopping && std::chrono::steady_clock::now() < next)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    // One request after another while the answers allow it; with keepAlive off, only the first.
    const auto answer = [&]() -> bool
    {
        char buffer[4096];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (pending.find("\r\n\r\n") == std::string::npos)
        {
            if (mStopping || pending.size() > 65536 || std::chrono::steady_clock::now() > deadline)
            {
                return false;
            }
            const long n = channel.receive(buffer, sizeof buffer, 50);
            if (n == 0)
            {
                return false;
            }
            if (n > 0)
            {
                pending.append(buffer, static_cast<std::size_t>(n));
            }
        }
        const std::size_t headerEnd = pending.find("\r\n\r\n") + 4;
        const std::string request = pending.substr(0, headerEnd);
        pending.erase(0, headerEnd);

        RequestRecord record;
        record.connection = number;
        const std::size_t lineEnd = request.find("\r\n");
        const std::string line = request.substr(0, lineEnd);
        const std::size_t space1 = line.find(' ');
        const std::size_t space2 = line.find(' ', space1 == std::string::npos ? 0 : space1 + 1);
        if (space1 == std::string::npos || space2 == std::string::npos)
        {
            channel.sendAll(head(404, 0));
            return false;
        }
        record.method = line.substr(0, space1);
        record.target = line.substr(space1 + 1, space2 - space1 - 1);
        std::size_t at = lineEnd + 2;
        while (at < request.size())
        {
            const std::size_t end = request.find("\r\n", at);
            const std::string header = request.substr(at, end - at);
            if (header.empty())
            {
                break;
            }
            const std::size_t colon = header.find(':');
            if (colon != std::string::npos && lower(header.substr(0, colon)) == "user-agent")
            {
                record.userAgent = header.substr(header.find_first_not_of(' ', colon + 1));
            }
            at = end + 2;
        }

        std::string path = record.target.substr(0, record.target.find('?'));
        if (!path.empty() && path.front() == '/')
        {
            path.erase(0, 1);
        }
        std::optional<FaultRule> fault;
        {
            const std::lock_guard lock(mMutex);
            mRequests.push_back(record);
            if (const auto it = mFaults.find(path); it != mFaults.end() && it->second.times != 0)
            {
                fault = it->second;
                if (it->second.times > 0)
                {
                    --it->second.times;
                }
            }
        }
        mLogged.notify_all();
        if (mOptions.log)
        {
            mOptions.log(record);
        }

        const auto served = servedFile(mOptions.root, path);
        if (record.method != "GET" || (!served && (!fault || fault->fault != Fault::Redirect)))
        {
            const std::string body = "not found\n";
            channel.sendAll(head(404, body.size()) + body);
            return false;
        }
        if (!fault)
        {
            return sendFile(channel, *served, mOptions.keepAlive) && mOptions.keepAlive;
        }
        const auto file = served ? readWhole(*served) : std::optional<std::string>(std::string());
        if (!file)
        {
            return false;
        }
        switch (fault->fault)
        {
        case Fault::NotFound:
        case Fault::ServerError:
        {
            const int status = fault->fault == Fault::NotFound ? 404 : 500;
            const std::string body = status == 404 ? "not found\n" : "server error\n";
            channel.sendAll(head(status, body.size()) + body);
            return false;
        }
        case Fault::Redirect:
        {
            // Real servers send a short page with a redirect; the client must follow without reading it.
            const std::string body = "moved to " + fault->location + "\n";
            channel.sendAll(head(fault->status, body.size(), "Location: " + fault->location + "\r\n") + body);
            return false;
        }
        case Fault::WrongBytes:
        {
            std::string body = *file;
            if (!body.empty())
            {
                body[0] = static_cast<char>(body[0] ^ 0x5A);
            }
            channel.sendAll(head(200, body.size()) + body);
            return false;
        }
        case Fault::Truncated:
            channel.sendAll(head(200, file->size()) + file->substr(0, file->size() / 2));
            return false;
        case Fault::Overlong:
        {
            // A server that writes past the length it announced and then hangs up without having said it would.
            // The stray byte comes a moment after the rest, so the client has taken the whole answer without it.
            if (!channel.sendAll(head(200, file->size(), "", true) + *file))
            {
                return false;
            }
            slowStep();
            channel.sendAll("\n");
            return false;
        }
        case Fault::Stall:
            if (!channel.sendAll(head(200, file->size())))
            {
                return false;
            }
            while (!mStopping && channel.receive(buffer, sizeof buffer, 50) != 0)
            {
            }
            return false;
        case Fault::Slow:
            if (!channel.sendAll(head(200, file->size())))
            {
                return false;
            }
            for (const char byte : *file)
            {
                if (mStopping || !channel.sendAll(std::string_view(&byte, 1)))
                {
                    return false;
                }
                slowStep();
            }
            return false;
        }
        return false;
    };
    while (answer())
    {
    }
}

} // namespace zq::tools

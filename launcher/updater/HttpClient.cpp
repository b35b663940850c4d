// libcurl behind zq::HttpClient: each request drives one easy handle through its own multi handle, so that
// cancel can wake a request blocked in a poll at once. The pairs are kept between requests: a pair's multi
// handle holds its open connections and the parsed certificate store, and a share handle gives every pair
// the client's name lookups and TLS sessions, so a run of requests to one server costs no new handshakes.
#include "launcher/updater/HttpClient.hpp"

#include <curl/curl.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <string_view>

namespace zq
{
namespace
{

constexpr int kMaxRedirects = 10;
constexpr std::size_t kMaxRedirectBody = 65536;

bool globalInit()
{
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

struct UrlCleanup
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using ParsedUrl = std::unique_ptr<CURLU, UrlCleanup>;

// Parses an absolute URL into `parsed` and gives its scheme, lower case; empty when the text is no absolute URL
// or names another scheme. The request hands libcurl the parsed form, which it takes as it stands: parsing the
// text a second time cost a tenth of a reused request's processor time.
std::string parseUrl(const std::string& url, ParsedUrl& parsed)
{
    parsed.reset(curl_url());
    if (parsed == nullptr)
    {
        return {};
    }
    std::string result;
    char* scheme = nullptr;
    // Without a guess flag a URL lacking a scheme is refused rather than read as http.
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK)
    {
        const std::string_view name(scheme);
        if (name == "http" || name == "https")
        {
            result = name;
        }
    }
    curl_free(scheme);
    return result;
}

bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether a kept connection may carry the next request: nothing may wait on it. Bytes there are what a server
// wrote past the length it announced, or its hang-up; a request sent after them would read them as its answer
// and fail without reaching the server. This libcurl reuses such a connection unchecked.
bool connectionIsQuiet(curl_socket_t socket)
{
    if (socket == CURL_SOCKET_BAD)
    {
        return true; // none kept: the next request connects anew
    }
    char byte = 0;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

} // namespace

struct HttpClient::Handles
{
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_socket_t kept = CURL_SOCKET_BAD; // the connection the last request left open
};

void HttpClient::HandlesDeleter::operator()(Handles* handles) const
{
    if (handles->multi != nullptr)
    {
        curl_multi_cleanup(handles->multi);
    }
    if (handles->easy != nullptr)
    {
        curl_easy_cleanup(handles->easy);
    }
    delete handles;
}

// The state of one hop, shared with libcurl's callbacks.
struct HttpTransfer
{
    std::string url;
    ParsedUrl parsedUrl; // the URL of the hop under way
    std::uint64_t maxBytes = 0;
    const std::function<bool(std::span<const std::uint8_t>)>* sink = nullptr; // else the body is kept
    std::vector<std::uint8_t> body;
    std::uint64_t received = 0; // bytes of the 200 body so far
    std::size_t skipped = 0;    // bytes of a redirect page read and dropped
    bool overLimit = false;
    long status = 0;
    CURLcode result = CURLE_OK;
    std::string redirect;
    CURL* easy = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
};

namespace
{

size_t onBody(char* data, size_t, size_t size, void* user)
{
    auto& transfer = *static_cast<HttpTransfer*>(user);
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    // Only a 200 body is kept. A redirect's short page is read and dropped, since breaking it off would
    // also lose the redirect target; any other answer is abandoned at once (returning less aborts).
    if (isRedirect(status))
    {
        transfer.skipped += size;
        return transfer.skipped <= kMaxRedirectBody ? size : 0;
    }
    if (status != 200)
    {
        return 0;
    }
    if (transfer.received == 0)
    {
        // A body announced over the limit is abandoned before its first byte is kept; one within it gets
        // its whole room at once.
        curl_off_t announced = -1;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0 && static_cast<std::uint64_t>(announced) > transfer.maxBytes)
        {
            transfer.overLimit = true;
            return 0;
        }
        if (announced > 0 && transfer.sink == nullptr)
        {
            transfer.body.reserve(static_cast<std::size_t>(announced));
        }
    }
    if (transfer.received + size > transfer.maxBytes)
    {
        transfer.overLimit = true;
        return 0;
    }
    transfer.received += size;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    if (transfer.sink != nullptr)
    {
        return (*transfer.sink)(std::span<const std::uint8_t>(bytes, size)) ? size : 0;
    }
    transfer.body.insert(transfer.body.end(), bytes, bytes + size);
    return size;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& transfer = *static_cast<HttpTransfer*>(user);
    return transfer.cancelled->load() ? 1 : 0;
}

void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* user)
{
    static_cast<std::mutex*>(user)[data].lock();
}

void unlockShare(CURL*, curl_lock_data data, void* user)
{
    static_cast<std::mutex*>(user)[data].unlock();
}

} // namespace

HttpClient::HttpClient(std::string userAgent, HttpClientOptions options)
    : mUserAgent(std::move(userAgent)), mOptions(std::move(options)), mSessionOk(globalInit())
{
    static_assert(CURL_LOCK_DATA_LAST <= 8, "one lock for each kind of shared data");
    if (!mSessionOk)
    {
        return;
    }
    CURLSH* share = curl_share_init();
    if (share != nullptr)
    {
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &lockShare);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &unlockShare);
        curl_share_setopt(share, CURLSHOPT_USERDATA, static_cast<void*>(mShareLocks));
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    mShare = share;
}

HttpClient::~HttpClient()
{
    cancel();
    // Every easy handle must leave the share before the share goes.
    mIdle.clear();
    if (mShare != nullptr)
    {
        curl_share_cleanup(static_cast<CURLSH*>(mShare));
    }
}

void HttpClient::cancel()
{
    const std::lock_guard lock(mMutex);
    mCancelled = true;
    for (void* multi : mOpen)
    {
        curl_multi_wakeup(static_cast<CURLM*>(multi));
    }
}

HttpClient::HandlesPtr HttpClient::takeHandles()
{
    std::vector<HandlesPtr> spoilt; // closed with their connections, after the lock
    {
        const std::lock_guard lock(mMutex);
        while (!mIdle.empty())
        {
            HandlesPtr handles = std::move(mIdle.back());
            mIdle.pop_back();
            if (connectionIsQuiet(handles->kept))
            {
                return handles;
            }
            spoilt.push_back(std::move(handles));
        }
    }
    HandlesPtr handles(new Handles);
    handles->easy = curl_easy_init();
    handles->multi = curl_multi_init();
    if (handles->easy == nullptr || handles->multi == nullptr)
    {
        return nullptr;
    }
    // The options every request of this client has in common; the URL and callbacks' data are per request.
    CURL* e = handles->easy;
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L); // followed here, to apply the scheme rules per hop
    curl_easy_setopt(e, CURLOPT_USERAGENT, mUserAgent.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(mOptions.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(mOptions.stallTimeout.count()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    if (!mOptions.certificateAuthorities.empty())
    {
        curl_easy_setopt(e, CURLOPT_CAINFO, mOptions.certificateAuthorities.c_str());
    }
    // The bundle file alone holds the system's authorities; without the hashed folder libcurl may keep the
    // parsed store between requests instead of reading every certificate again for each handshake.
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    if (mShare != nullptr)
    {
        curl_easy_setopt(e, CURLOPT_SHARE, static_cast<CURLSH*>(mShare));
    }
    return handles;
}

void HttpClient::giveBack(HandlesPtr handles)
{
    const std::lock_guard lock(mMutex);
    if (!mCancelled)
    {
        mIdle.push_back(std::move(handles));
    }
}

bool HttpClient::runHop(Handles& handles, HttpTransfer& transfer)
{
    CURL* e = handles.easy;
    CURLM* multi = handles.multi;
    transfer.easy = e;
    transfer.body.clear();
    transfer.received = 0;
    transfer.overLimit = false;
    transfer.skipped = 0;
    transfer.status = 0;
    transfer.redirect.clear();
    // Only while this hop runs: the handle must not keep pointing at a parsed URL that goes with the transfer.
    curl_easy_setopt(e, CURLOPT_CURLU, transfer.parsedUrl.get());
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);

    {
        const std::lock_guard lock(mMutex);
        if (mCancelled || curl_multi_add_handle(multi, e) != CURLM_OK)
        {
            curl_easy_setopt(e, CURLOPT_CURLU, nullptr);
            return false;
        }
        mOpen.insert(multi);
    }

    int running = 1;
    while (running > 0 && !mCancelled)
    {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
        {
            break;
        }
        if (running > 0)
        {
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }
    transfer.result = CURLE_ABORTED_BY_CALLBACK;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued))
    {
        if (message->msg == CURLMSG_DONE)
        {
            transfer.result = message->data.result;
        }
    }
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &transfer.status);
    // Only while the handle is in its multi handle does libcurl find the connection it kept.
    handles.kept = CURL_SOCKET_BAD;
    curl_easy_getinfo(e, CURLINFO_ACTIVESOCKET, &handles.kept);
    char* location = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
    {
        transfer.redirect = location;
    }

    {
        const std::lock_guard lock(mMutex);
        mOpen.erase(multi);
    }
    curl_multi_remove_handle(multi, e);
    curl_easy_setopt(e, CURLOPT_CURLU, nullptr);
    return !mCancelled;
}

std::optional<std::vector<std::uint8_t>> HttpClient::get(const std::string& url, std::uint64_t maxBytes, bool* answered)
{
    HttpTransfer transfer;
    transfer.url = url;
    transfer.maxBytes = maxBytes;
    if (!run(transfer, answered))
    {
        return std::nullopt;
    }
    return std::move(transfer.body);
}

bool HttpClient::getInto(const std::string& url, std::uint64_t maxBytes,
                         const std::function<bool(std::span<const std::uint8_t>)>& sink, bool* answered)
{
    HttpTransfer transfer;
    transfer.url = url;
    transfer.maxBytes = maxBytes;
    transfer.sink = &sink;
    return run(transfer, answered);
}

bool HttpClient::run(HttpTransfer& transfer, bool* answered)
{
    if (answered != nullptr)
    {
        *answered = false;
    }
    if (!mSessionOk)
    {
        return false;
    }
    transfer.cancelled = &mCancelled;
    std::string scheme = parseUrl(transfer.url, transfer.parsedUrl);
    if (scheme.empty())
    {
        return false;
    }
    HandlesPtr handles = takeHandles();
    if (!handles)
    {
        return false;
    }
    const bool ok = runHops(*handles, transfer, scheme, answered);
    giveBack(std::move(handles));
    return ok;
}

bool HttpClient::runHops(Handles& handles, HttpTransfer& transfer, std::string scheme, bool* answered)
{
    bool secureSoFar = false;
    for (int redirects = 0;; ++redirects)
    {
        if (scheme.empty())
        {
            return false;
        }
        // Once a hop was made over https, an http hop would hand the rest of the way to anyone in between.
        if (secureSoFar && scheme == "http")
        {
            return false;
        }
        secureSoFar = secureSoFar || scheme == "https";
        if (!runHop(handles, transfer))
        {
            return false;
        }
        if (transfer.status > 0 && answered != nullptr)
        {
            *answered = true;
        }
        if (isRedirect(transfer.status) && !transfer.redirect.empty())
        {
            if (redirects == kMaxRedirects)
            {
                return false;
            }
            transfer.url = transfer.redirect;
            scheme = parseUrl(transfer.url, transfer.parsedUrl);
            continue;
        }
        if (transfer.status == 200 && transfer.result == CURLE_OK && !transfer.overLimit)
        {
            return true;
        }
        return false;
    }
}

} // namespace zq

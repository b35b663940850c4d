// libcurl behind zq::HttpClient: one easy handle per hop driven by its own multi handle, so that cancel
// can wake a request blocked in a poll at once.
#include "launcher/updater/HttpClient.hpp"

#include <curl/curl.h>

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

// The scheme of an absolute URL, lower case; empty when the text is no absolute URL or names another one.
std::string schemeOf(const std::string& url)
{
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
    {
        return {};
    }
    std::string result;
    char* scheme = nullptr;
    // Without a guess flag a URL lacking a scheme is refused rather than read as http.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK)
    {
        const std::string_view name(scheme);
        if (name == "http" || name == "https")
        {
            result = name;
        }
    }
    curl_free(scheme);
    curl_url_cleanup(parsed);
    return result;
}

bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct EasyDeleter
{
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter
{
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

} // namespace

// The state of one hop, shared with libcurl's callbacks.
struct HttpTransfer
{
    std::string url;
    std::uint64_t maxBytes = 0;
    std::vector<std::uint8_t> body;
    std::size_t skipped = 0; // bytes of a redirect page read and dropped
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
    if (transfer.body.size() + size > transfer.maxBytes)
    {
        transfer.overLimit = true;
        return 0;
    }
    transfer.body.insert(transfer.body.end(), data, data + size);
    return size;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& transfer = *static_cast<HttpTransfer*>(user);
    return transfer.cancelled->load() ? 1 : 0;
}

} // namespace

HttpClient::HttpClient(std::string userAgent, HttpClientOptions options)
    : mUserAgent(std::move(userAgent)), mOptions(std::move(options)), mSessionOk(globalInit())
{
}

HttpClient::~HttpClient()
{
    cancel();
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

bool HttpClient::runHop(HttpTransfer& transfer)
{
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
    {
        return false;
    }
    transfer.easy = easy.get();
    transfer.body.clear();
    transfer.overLimit = false;
    transfer.skipped = 0;
    transfer.status = 0;
    transfer.redirect.clear();
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L); // followed here, to apply the scheme rules per hop
    curl_easy_setopt(e, CURLOPT_USERAGENT, mUserAgent.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(mOptions.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(mOptions.stallTimeout.count()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    if (!mOptions.certificateAuthorities.empty())
    {
        curl_easy_setopt(e, CURLOPT_CAINFO, mOptions.certificateAuthorities.c_str());
    }

    {
        const std::lock_guard lock(mMutex);
        if (mCancelled || curl_multi_add_handle(multi.get(), e) != CURLM_OK)
        {
            return false;
        }
        mOpen.insert(multi.get());
    }

    int running = 1;
    while (running > 0 && !mCancelled)
    {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
        {
            break;
        }
        if (running > 0)
        {
            curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        }
    }
    transfer.result = CURLE_ABORTED_BY_CALLBACK;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
    {
        if (message->msg == CURLMSG_DONE)
        {
            transfer.result = message->data.result;
        }
    }
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &transfer.status);
    char* location = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
    {
        transfer.redirect = location;
    }

    {
        const std::lock_guard lock(mMutex);
        mOpen.erase(multi.get());
    }
    curl_multi_remove_handle(multi.get(), e);
    return !mCancelled;
}

std::optional<std::vector<std::uint8_t>> HttpClient::get(const std::string& url, std::uint64_t maxBytes, bool* answered)
{
    if (answered != nullptr)
    {
        *answered = false;
    }
    if (!mSessionOk)
    {
        return std::nullopt;
    }
    HttpTransfer transfer;
    transfer.url = url;
    transfer.maxBytes = maxBytes;
    transfer.cancelled = &mCancelled;
    std::string scheme = schemeOf(url);
    bool secureSoFar = false;
    for (int redirects = 0;; ++redirects)
    {
        if (scheme.empty())
        {
            return std::nullopt;
        }
        // Once a hop was made over https, an http hop would hand the rest of the way to anyone in between.
        if (secureSoFar && scheme == "http")
        {
            return std::nullopt;
        }
        secureSoFar = secureSoFar || scheme == "https";
        if (!runHop(transfer))
        {
            return std::nullopt;
        }
        if (transfer.status > 0 && answered != nullptr)
        {
            *answered = true;
        }
        if (isRedirect(transfer.status) && !transfer.redirect.empty())
        {
            if (redirects == kMaxRedirects)
            {
                return std::nullopt;
            }
            transfer.url = transfer.redirect;
            scheme = schemeOf(transfer.url);
            continue;
        }
        if (transfer.status == 200 && transfer.result == CURLE_OK && !transfer.overLimit)
        {
            return std::move(transfer.body);
        }
        return std::nullopt;
    }
}

} // namespace zq

// Blocking HTTP(S) GET into memory or to a sink, with a size limit, connections kept between requests,
// and a cancel that breaks off every request at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace zq
{

struct HttpTransfer;

/// Settings of a client. The defaults are the launcher's; tests shorten the time-outs and hand in their
/// own certificate authority.
struct HttpClientOptions
{
    /// Name resolution and connection together must finish within this time.
    std::chrono::milliseconds connectTimeout{10000};
    /// A transfer that moves no byte for this long fails; there is no cap on a transfer that keeps moving.
    std::chrono::seconds stallTimeout{20};
    /// A PEM file of certificate authorities to trust in place of the system's; empty: the system's.
    /// Peer and host verification stay on either way.
    std::string certificateAuthorities;
};

/// The launcher's only way to the web. Any number of threads may call `get` at once; `cancel` may come
/// from any thread and is permanent. Always held through std::shared_ptr by its users.
class HttpClient
{
public:
    explicit HttpClient(std::string userAgent, HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// One GET of an absolute http or https URL. Gives the body only for status 200 and only when it is
    /// at most `maxBytes` long (checked before each piece is stored, so a large body is abandoned early).
    /// `answered`, when given, is set to false at once and to true as soon as a response status was read,
    /// whatever it was; so no result with answered true means the server answered without a usable body.
    /// Redirects are followed up to 10 times, to http or https only, and never from https to http.
    /// Content is not decompressed: the limit applies to the bytes on the wire. Never throws.
    std::optional<std::vector<std::uint8_t>> get(const std::string& url, std::uint64_t maxBytes,
                                                 bool* answered = nullptr);

    /// The same GET with the same rules, but the 200 body goes to `sink` piece by piece as it arrives
    /// instead of being held; a sink returning false breaks the transfer off. True when the whole body
    /// was handed over. On false the sink may already have seen part of a body, which the caller drops.
    bool getInto(const std::string& url, std::uint64_t maxBytes,
                 const std::function<bool(std::span<const std::uint8_t>)>& sink, bool* answered = nullptr);

    /// Breaks off every request in flight (each returns nothing promptly) and refuses all later ones
    /// without touching the network.
    void cancel();

private:
    struct Handles;
    struct HandlesDeleter
    {
        void operator()(Handles* handles) const;
    };
    using HandlesPtr = std::unique_ptr<Handles, HandlesDeleter>;

    // The whole GET with its redirects; the body goes to transfer's sink or into its vector.
    bool run(HttpTransfer& transfer, bool* answered);
    bool runHops(Handles& handles, HttpTransfer& transfer, std::string scheme, bool* answered);
    // One request to one URL; false when cancelled.
    bool runHop(Handles& handles, HttpTransfer& transfer);
    // An idle pair of handles with its open connections and cached certificate store, or a new one. A pair whose
    // kept connection has bytes or a hang-up waiting on it is closed instead of used.
    HandlesPtr takeHandles();
    void giveBack(HandlesPtr handles);

    std::string mUserAgent;
    HttpClientOptions mOptions;
    bool mSessionOk = false;
    void* mShare = nullptr;    // name lookups and TLS sessions shared by every request of this client
    std::mutex mShareLocks[8]; // by curl_lock_data
    std::atomic<bool> mCancelled{false};
    std::mutex mMutex;
    std::set<void*> mOpen;         // the multi handles of requests in flight, woken by cancel
    std::vector<HandlesPtr> mIdle; // handles of finished requests, kept for the next ones
};

} // namespace zq

// What the updater sees of its server: fetch a path under the update site, and cancel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class HttpClient;

/// The user agent the launcher's clients send.
inline constexpr std::string_view kLauncherUserAgent = "ZU-Dadedozu";

/// The body of a successful answer within the limit, and whether the server answered at all.
using SourceFetch = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& path,
                                                                           std::uint64_t maxBytes, bool* answered)>;

/// A fetch that can also hand a body over piece by piece as it arrives instead of holding it: `into` gives
/// it to `sink` (a sink returning false breaks the request off) and is true when the whole body was handed
/// over. Chunk downloads stream through `into` when a source's fetch is one of these, as httpUpdateSource
/// makes it; a fetch wrapped in some other callable is called as a plain fetch.
struct StreamingFetch
{
    SourceFetch whole;
    std::function<bool(const std::string& path, std::uint64_t maxBytes,
                       const std::function<bool(std::span<const std::uint8_t>)>& sink)>
        into;

    std::optional<std::vector<std::uint8_t>> operator()(const std::string& path, std::uint64_t maxBytes,
                                                        bool* answered) const
    {
        return whole(path, maxBytes, answered);
    }
};

/// The update server as two callables. `fetch` (path relative to the update site, largest body accepted,
/// optional answered flag) gives the body of a successful answer within the limit and sets the flag when
/// the server answered at all; `cancel` breaks off requests in flight for good. Both may be called from
/// several threads at once.
struct UpdateSource
{
    SourceFetch fetch;
    std::function<void()> cancel;
};

/// An update source over `client` for the files under `baseUrl` (ending in "/"); its fetch streams. Each
/// callable holds its own share of the client, so the client lives as long as either does.
UpdateSource httpUpdateSource(std::shared_ptr<HttpClient> client, std::string baseUrl);

/// The update site under the publisher's site address (which ends in "/"): its "patches/" folder.
std::string updateBaseUrl(std::string_view siteAddress);

} // namespace zq

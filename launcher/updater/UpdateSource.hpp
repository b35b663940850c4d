// What the updater sees of its server: fetch a path under the update site, and cancel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class HttpClient;

/// The user agent the launcher's clients send.
inline constexpr std::string_view kLauncherUserAgent = "ZU-Dadedozu";

/// The update server as two callables. `fetch` (path relative to the update site, largest body accepted,
/// optional answered flag) gives the body of a successful answer within the limit and sets the flag when
/// the server answered at all; `cancel` breaks off requests in flight for good. Both may be called from
/// several threads at once.
struct UpdateSource
{
    std::function<std::optional<std::vector<std::uint8_t>>(const std::string& path, std::uint64_t maxBytes,
                                                           bool* answered)>
        fetch;
    std::function<void()> cancel;
};

/// An update source over `client` for the files under `baseUrl` (ending in "/"). Each callable holds its
/// own share of the client, so the client lives as long as either does.
UpdateSource httpUpdateSource(std::shared_ptr<HttpClient> client, std::string baseUrl);

/// The update site of this build: the publisher's site address followed by "patches/".
std::string updateBaseUrl();

} // namespace zq

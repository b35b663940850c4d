// The HTTP-backed update source.
#include "launcher/updater/UpdateSource.hpp"

#include "launcher/updater/HttpClient.hpp"

namespace zq
{

// Binds a shared HTTP client and a base address into plain callables that take relative paths; the
// two are joined as bare strings, so the base must end in "/".
UpdateSource httpUpdateSource(std::shared_ptr<HttpClient> client, std::string baseUrl)
{
    UpdateSource source;
    StreamingFetch fetch;
    // Copies baseUrl, because the next lambda moves from it.
    fetch.whole = [client, baseUrl](const std::string& path, std::uint64_t maxBytes, bool* answered)
    { return client->get(baseUrl + path, maxBytes, answered); };
    fetch.into = [client, baseUrl = std::move(baseUrl)](const std::string& path, std::uint64_t maxBytes,
                                                        const std::function<bool(std::span<const std::uint8_t>)>& sink)
    { return client->getInto(baseUrl + path, maxBytes, sink); };
    // fetchChunk finds `into` again through target<StreamingFetch>(), so this exact type must be
    // stored.
    source.fetch = std::move(fetch);
    source.cancel = [client] { client->cancel(); };
    return source;
}

std::string updateBaseUrl(std::string_view siteAddress)
{
    return std::string(siteAddress) + "patches/";
}

} // namespace zq

// The HTTP-backed update source.
#include "launcher/updater/UpdateSource.hpp"

#include "launcher/updater/DeploymentSettings.hpp"
#include "launcher/updater/HttpClient.hpp"

namespace zq
{

UpdateSource httpUpdateSource(std::shared_ptr<HttpClient> client, std::string baseUrl)
{
    UpdateSource source;
    source.fetch =
        [client, baseUrl = std::move(baseUrl)](const std::string& path, std::uint64_t maxBytes, bool* answered)
    { return client->get(baseUrl + path, maxBytes, answered); };
    source.cancel = [client] { client->cancel(); };
    return source;
}

std::string updateBaseUrl()
{
    return std::string(siteAddress()) + "patches/";
}

} // namespace zq

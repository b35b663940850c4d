// The publisher's web feeds: the server-status and news documents and their strict readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// Path of the status document under the site address.
inline constexpr std::string_view kStatusFeedPath = "api/launcher/status";
/// Path of the news document under the site address.
inline constexpr std::string_view kNewsFeedPath = "api/launcher/news";
/// Largest feed body accepted; a longer one counts as no answer.
inline constexpr std::uint64_t kFeedBodyLimit = 262144;

struct ServerStatusEntry
{
    std::string name; ///< UTF-8
    bool online = false;
    int players = 0;

    friend bool operator==(const ServerStatusEntry&, const ServerStatusEntry&) = default;
};

struct ServerStatus
{
    int online = 0;
    int max = 0;
    std::vector<ServerStatusEntry> servers; ///< in the document's order

    friend bool operator==(const ServerStatus&, const ServerStatus&) = default;
};

/// One news entry; all UTF-8 as the document gives them.
struct NewsItem
{
    std::string date;
    std::string title;
    std::string author; ///< may be empty: then no byline is shown
    std::string url;

    friend bool operator==(const NewsItem&, const NewsItem&) = default;
};

/// The status document, or nothing when it is not JSON or not of the expected shape anywhere (a single bad
/// server rejects the whole document). Members not asked for are ignored. Never throws.
std::optional<ServerStatus> parseServerStatus(std::string_view text);

/// The news document, or nothing under the same rules. An empty list is a valid document. Never throws.
std::optional<std::vector<NewsItem>> parseNews(std::string_view text);

} // namespace zq

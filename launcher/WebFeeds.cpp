// Reading the server-status and news documents, and the JSON member helpers.
#include "launcher/WebFeeds.hpp"

#include "launcher/JsonFields.hpp"
#include "launcher/updater/JsonDocument.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace zq
{

namespace
{

using Json = nlohmann::json;

// Turns the text of two web documents into plain values, accepting a document whole or not at all.
// Each parser reads the text into a local JSON tree, takes typed members from it through the three
// helpers and copies them out, so the result doesn't depend on the tree. A missing member and one
// of the wrong type both end in an empty optional.
constexpr std::uint64_t kLargestInt = 2147483647;

} // namespace

// The pointer leads into `value` and must not outlive it. A member holding JSON null still gives a
// non-null pointer, so callers test the type as well.
const nlohmann::json* jsonMember(const nlohmann::json& value, std::string_view name)
{
    if (!value.is_object())
    {
        return nullptr;
    }
    const auto found = value.find(name);
    return found == value.end() ? nullptr : &*found;
}

std::optional<int> jsonInt(const nlohmann::json& value, std::string_view name)
{
    const Json* member = jsonMember(value, name);
    // is_number_integer is true for the signed and the unsigned kind alike, never for 12.0 or 1e3.
    if (member == nullptr || !member->is_number_integer())
    {
        return std::nullopt;
    }
    // A negative signed value read as unsigned is far above the limit, so it fails the same test.
    const std::uint64_t number = member->is_number_unsigned() ? member->get<std::uint64_t>()
                                                              : static_cast<std::uint64_t>(member->get<std::int64_t>());
    // With 2147483647 the number passes; 2147483648 is refused, and so is -1, which arrives here
    // as 18446744073709551615. The cast below therefore can't change the value.
    if (number > kLargestInt)
    {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

std::optional<std::string> jsonString(const nlohmann::json& value, std::string_view name)
{
    const Json* member = jsonMember(value, name);
    if (member == nullptr || !member->is_string())
    {
        return std::nullopt;
    }
    return member->get<std::string>();
}

std::optional<ServerStatus> parseServerStatus(std::string_view text)
{
    const Json document = parseJsonDocument(text);
    if (!document.is_object())
    {
        return std::nullopt;
    }
    const std::optional<int> online = jsonInt(document, "online");
    const std::optional<int> max = jsonInt(document, "max");
    const Json* servers = jsonMember(document, "servers");
    // Tests presence, not truth: an online count of 0 is accepted. An empty server array passes
    // too and gives a status without servers.
    if (!online || !max || servers == nullptr || !servers->is_array())
    {
        return std::nullopt;
    }
    ServerStatus status;
    status.online = *online;
    status.max = *max;
    for (const Json& element : *servers)
    {
        if (!element.is_object())
        {
            // One malformed entry discards the whole status, including servers already read.
            return std::nullopt;
        }
        std::optional<std::string> name = jsonString(element, "name");
        const Json* isOnline = jsonMember(element, "online");
        const std::optional<int> players = jsonInt(element, "players");
        if (!name || isOnline == nullptr || !isOnline->is_boolean() || !players)
        {
            return std::nullopt;
        }
        status.servers.push_back({std::move(*name), isOnline->get<bool>(), *players});
    }
    return status;
}

std::optional<std::vector<NewsItem>> parseNews(std::string_view text)
{
    // A document that is not an object needs no test of its own here, since jsonMember gives
    // nullptr for it.
    const Json document = parseJsonDocument(text);
    const Json* news = jsonMember(document, "news");
    if (news == nullptr || !news->is_array())
    {
        return std::nullopt;
    }
    std::vector<NewsItem> items;
    for (const Json& element : *news)
    {
        if (!element.is_object())
        {
            return std::nullopt;
        }
        std::optional<std::string> date = jsonString(element, "date");
        std::optional<std::string> title = jsonString(element, "title");
        std::optional<std::string> author = jsonString(element, "author");
        std::optional<std::string> url = jsonString(element, "url");
        // All four texts must be present, but each may be empty. Items keep the order of the
        // array.
        if (!date || !title || !author || !url)
        {
            return std::nullopt;
        }
        items.push_back({std::move(*date), std::move(*title), std::move(*author), std::move(*url)});
    }
    return items;
}

} // namespace zq

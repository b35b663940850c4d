// Random documents into the news reader: no crash, and an accepted list survives being written out and read
// again with the same number of items.
#include "launcher/WebFeeds.hpp"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto news = zq::parseNews(text);
    if (!news)
    {
        return 0;
    }
    nlohmann::json again = {{"news", nlohmann::json::array()}};
    for (const auto& item : *news)
    {
        again["news"].push_back(
            {{"date", item.date}, {"title", item.title}, {"author", item.author}, {"url", item.url}});
    }
    const std::string written = again.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const auto reread = zq::parseNews(written);
    if (!reread || reread->size() != news->size())
    {
        __builtin_trap();
    }
    return 0;
}

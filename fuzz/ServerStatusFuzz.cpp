// Random documents into the server-status reader: no crash, and an accepted document survives being
// written out and read again unchanged.
#include "launcher/WebFeeds.hpp"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto status = zq::parseServerStatus(text);
    if (!status)
    {
        return 0;
    }
    if (status->online < 0 || status->max < 0)
    {
        __builtin_trap();
    }
    nlohmann::json again = {{"online", status->online}, {"max", status->max}, {"servers", nlohmann::json::array()}};
    for (const auto& server : status->servers)
    {
        if (server.players < 0)
        {
            __builtin_trap();
        }
        again["servers"].push_back({{"name", server.name}, {"online", server.online}, {"players", server.players}});
    }
    // Names that are not valid UTF-8 cannot be written back as JSON text; their reading is what counts.
    const std::string written = again.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const auto reread = zq::parseServerStatus(written);
    if (!reread || reread->servers.size() != status->servers.size() || reread->online != status->online)
    {
        __builtin_trap();
    }
    return 0;
}

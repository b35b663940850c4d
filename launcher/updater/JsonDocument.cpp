// Strict whole-document JSON parsing.
#include "launcher/updater/JsonDocument.hpp"

#include <nlohmann/json.hpp>

namespace zq
{

// Refuses NUL bytes before parsing, so a NUL and a syntax error both reach the caller as a
// discarded value.
nlohmann::json parseJsonDocument(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
    {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false, false);
}

} // namespace zq
